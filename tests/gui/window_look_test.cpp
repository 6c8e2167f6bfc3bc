#include <QApplication>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QTest>

#include "PassportStyle.h"
#include "PassportWindowFixture.h"

// How the window is drawn where the style would otherwise spoil its design.
class WindowLookTest : public QObject, protected PassportWindowFixture {
    Q_OBJECT

    // The first row from the top, in a column near the right edge, that is drawn darker than
    // the background above the group: the frame's top line.
    static int FrameTop(QGroupBox* group) {
        const QImage image = group->grab().toImage();
        const int x = image.width() - 12;
        const int background = qGray(image.pixel(x, 0));
        for (int y = 0; y < image.height() / 2; ++y) {
            if (qGray(image.pixel(x, y)) < background - 12) {
                return y;
            }
        }
        return -1;
    }

private Q_SLOTS:
    void initTestCase() { ApplyPassportStyle(); }
    void init() {
        m_window = std::make_unique<TPasport>(m_platform);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }
    void cleanup() { m_window.reset(); }

    void groupFramesRunThroughTheirTitles() {
        auto* pages = Control<QTabWidget>("SectionsTabs");
        int checked = 0;
        for (int page = 0; page < pages->count(); ++page) {
            pages->setCurrentIndex(page);
            for (QGroupBox* group : pages->widget(page)->findChildren<QGroupBox*>()) {
                const int top = FrameTop(group);
                const int titleHeight = group->fontMetrics().height();
                QVERIFY2(top >= titleHeight / 2 - 1 && top <= titleHeight / 2 + 1,
                         qPrintable(
                             QStringLiteral("%1: frame at %2").arg(group->objectName()).arg(top)));
                ++checked;
            }
        }
        QCOMPARE(checked, 10);
    }

    // The label right under the section group's title is the first to be crossed by a frame drawn
    // under the title line.
    void theSectionLabelStandsClearOfTheFrame() {
        auto* group = Control<QGroupBox>("Subject");
        auto* label = Control<QLabel>("Label5");
        QCOMPARE(label->pos(), QPoint(16, 16));
        QVERIFY2(FrameTop(group) < label->y(), qPrintable(QString::number(FrameTop(group))));
    }

    void listRowsAre13PixelsHigh() {
        Control<QTabWidget>("SectionsTabs")->setCurrentIndex(2);
        for (const char* name : {"AuthorsListBox", "TeachersListBox"}) {
            auto* list = Control<QListWidget>(name);
            QCOMPARE(list->geometry(), QRect(16, 43, 73, 113));
            list->addItems({QStringLiteral("123-456-789"), QStringLiteral("987-654-321")});
            for (int row = 0; row < list->count(); ++row) {
                QCOMPARE(list->visualItemRect(list->item(row)).height(), 13);
            }
            QCOMPARE(list->visualItemRect(list->item(1)).top(),
                     list->visualItemRect(list->item(0)).bottom() + 1);
        }
    }
};

QTEST_MAIN(WindowLookTest)
#include "window_look_test.moc"
