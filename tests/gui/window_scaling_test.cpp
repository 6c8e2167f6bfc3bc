#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyleOptionButton>
#include <QTabWidget>
#include <QTest>
#include <cmath>

#include "PassportStyle.h"
#include "PassportTypes.h"
#include "PassportWindowFixture.h"
#include "TForm1.h"
#include "TSubjects.h"

namespace {

// A picture of a window at the display's scaling (QT_SCALE_FACTOR, which CTest sets to each scale
// that laptops use), with the device pixels that a child covers.
struct Shot {
    QImage image;
    qreal ratio = 1;
    const QWidget* window = nullptr;

    explicit Shot(QWidget* shown) : window(shown) {
        const QPixmap pixmap = shown->grab();
        image = pixmap.toImage();
        ratio = pixmap.devicePixelRatio();
        if (const QByteArray folder = qgetenv("VELMORA_TEST_SHOTS"); !folder.isEmpty()) {
            // A look at the pictures themselves: the window's name, its page and the scale.
            static int count = 0;
            image.save(QDir(QString::fromLocal8Bit(folder))
                           .filePath(QStringLiteral("%1-%2-%3.png")
                                         .arg(shown->objectName())
                                         .arg(++count)
                                         .arg(ratio)));
        }
    }

    // The device pixels covered by a logical span from its start to its end: those whose centres
    // lie inside it.
    int First(qreal logical) const { return qRound(logical * ratio); }
    int Last(qreal logicalEnd) const { return qRound(logicalEnd * ratio) - 1; }

    bool Dark(int x, int y, int background) const {
        return image.rect().contains(x, y) && qGray(image.pixel(x, y)) < background - 20;
    }

    // The width of the line that begins at a device pixel and runs in a direction, or -1 when a
    // dark pixel stands just outside it (a line not inside the control's own pixels).
    int LineWidth(QPoint start, QPoint inward, int background) const {
        if (Dark(start.x() - inward.x(), start.y() - inward.y(), background)) {
            return -1;
        }
        int width = 0;
        while (width < 8 &&
               Dark(start.x() + inward.x() * width, start.y() + inward.y() * width, background)) {
            ++width;
        }
        return width;
    }
};

// The widths of a frame's left, top, right and bottom edges; its top edge is at top within it.
QList<int> EdgeWidths(const Shot& shot, const QWidget* control, int top) {
    const QRect r(control->mapTo(shot.window, QPoint(0, 0)), control->size());
    const int background = qGray(control->palette().color(QPalette::Window).rgb());
    // Beside the middle of each edge; the top one near the right, clear of a group's title.
    const int middleY = shot.First(r.top() + top + (r.height() - top) / 2.0);
    const int middleX = shot.First(r.left() + r.width() / 2.0);
    const int rightX = shot.First(r.right() + 1 - 12);
    return {shot.LineWidth({shot.First(r.left()), middleY}, {1, 0}, background),
            shot.LineWidth({rightX, shot.First(r.top() + top)}, {0, 1}, background),
            shot.LineWidth({shot.Last(r.right() + 1), middleY}, {-1, 0}, background),
            shot.LineWidth({middleX, shot.Last(r.bottom() + 1)}, {0, -1}, background)};
}

bool Framed(const QWidget* control) {
    if (const auto* edit = qobject_cast<const QLineEdit*>(control)) {
        return edit->hasFrame();
    }
    if (const auto* frame = qobject_cast<const QFrame*>(control)) {
        return qobject_cast<const QAbstractScrollArea*>(control) &&
               frame->frameShape() != QFrame::NoFrame;
    }
    return qobject_cast<const QGroupBox*>(control) != nullptr;
}

QString Name(const QWidget* control) {
    return control->objectName().isEmpty() ? QString::fromLatin1(control->metaObject()->className())
                                           : control->objectName();
}

}  // namespace

// The window and both dialogs at the scale of the display: every group box and text field shows
// all four edges as crisp lines of one width, and no text is cut.
class WindowScalingTest : public QObject, protected PassportWindowFixture {
    Q_OBJECT

    // Each page of the window, then each dialog, shown.
    void ShownWindows(const std::function<void(QWidget*)>& look) {
        auto* pages = Control<QTabWidget>("SectionsTabs");
        for (int page = 0; page < pages->count(); ++page) {
            pages->setCurrentIndex(page);
            look(m_window.get());
        }
        TSubjects subjects;
        TForm1 form1;
        for (QWidget* dialog : std::initializer_list<QWidget*>{&subjects, &form1}) {
            dialog->show();
            if (!QTest::qWaitForWindowExposed(dialog)) {
                qWarning("a dialog was not shown");
            }
            look(dialog);
            dialog->hide();
        }
    }

private Q_SLOTS:
    void initTestCase() { ApplyPassportStyle(); }
    void init() {
        m_window = std::make_unique<TPasport>(m_platform);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }
    void cleanup() { m_window.reset(); }

    void framesAreWholeAndCrisp() {
        QStringList faults;
        int checked = 0;
        ShownWindows([&](QWidget* window) {
            const Shot shot(window);
            const int line = std::max(1, int(std::floor(shot.ratio)));
            for (QWidget* control : window->findChildren<QWidget*>()) {
                if (!control->isVisible() || !Framed(control)) {
                    continue;
                }
                const auto* group = qobject_cast<QGroupBox*>(control);
                const QList<int> widths =
                    EdgeWidths(shot, control, group ? group->fontMetrics().height() / 2 : 0);
                if (widths != QList<int>{line, line, line, line}) {
                    faults << QStringLiteral("%1: edges %2 %3 %4 %5 (left, top, right, bottom)")
                                  .arg(Name(control))
                                  .arg(widths[0])
                                  .arg(widths[1])
                                  .arg(widths[2])
                                  .arg(widths[3]);
                }
                ++checked;
            }
        });
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
        QVERIFY(checked >= 30);
    }

    // Labels, captions and titles fit their controls, and the help memos hold their whole texts.
    void noTextIsCut() {
        QStringList faults;
        ShownWindows([&](QWidget* window) {
            for (QWidget* control : window->findChildren<QWidget*>()) {
                if (!control->isVisible()) {
                    continue;
                }
                int wanted = 0;
                if (const auto* label = qobject_cast<QLabel*>(control)) {
                    wanted = label->text().isEmpty() || !label->pixmap().isNull()
                                 ? 0
                                 : label->sizeHint().width();
                } else if (const auto* box = qobject_cast<QCheckBox*>(control)) {
                    // Where the style puts the caption, and the caption's own width.
                    QStyleOptionButton option;
                    option.initFrom(box);
                    option.text = box->text();
                    wanted = box->style()
                                 ->subElementRect(QStyle::SE_CheckBoxContents, &option, box)
                                 .left() +
                             box->fontMetrics().horizontalAdvance(box->text());
                } else if (const auto* button = qobject_cast<QPushButton*>(control)) {
                    wanted = button->fontMetrics().horizontalAdvance(button->text()) + 6;
                } else if (const auto* group = qobject_cast<QGroupBox*>(control)) {
                    wanted = group->fontMetrics().horizontalAdvance(group->title()) + 12;
                } else if (const auto* memo = qobject_cast<QPlainTextEdit*>(control)) {
                    if (memo->isReadOnly() && memo->verticalScrollBar()->maximum() > 0) {
                        faults << Name(control) + QStringLiteral(": the help needs a scroll bar");
                    }
                }
                const QWidget* parent = control->parentWidget();
                if (wanted > control->width() ||
                    (wanted > 0 && control->x() + wanted > parent->width())) {
                    faults << QStringLiteral("%1: needs %2, has %3")
                                  .arg(Name(control))
                                  .arg(wanted)
                                  .arg(control->width());
                }
            }
        });
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    // Up to their most entries, the identifier lists show every identifier whole: no horizontal
    // bar, and a vertical one only when the entries are more than the list's height holds.
    void identifierListsShowWholeIdentifiers_data() {
        QTest::addColumn<QString>("list");
        QTest::addColumn<int>("entries");
        QTest::newRow("8 authors fit") << QStringLiteral("AuthorsListBox") << 8;
        QTest::newRow("10 authors") << QStringLiteral("AuthorsListBox") << kMaxAuthors;
        QTest::newRow("3 teachers") << QStringLiteral("TeachersListBox") << kMaxTeachers;
    }
    void identifierListsShowWholeIdentifiers() {
        QFETCH(QString, list);
        QFETCH(int, entries);
        Control<QTabWidget>("SectionsTabs")->setCurrentIndex(2);
        auto* box = m_window->findChild<QListWidget*>(list);
        // The widest identifiers in the font: digits are of one width, and 0 is as wide as any.
        for (int entry = 0; entry < entries; ++entry) {
            box->addItem(QStringLiteral("678-901-25%1").arg(entry % 10));
        }
        box->setCurrentRow(entries - 1);
        QApplication::processEvents();
        const Shot kept(
            m_window.get());  // a picture of the full list, where VELMORA_TEST_SHOTS asks
        Q_UNUSED(kept);
        QVERIFY(!box->horizontalScrollBar()->isVisible());
        QCOMPARE(box->verticalScrollBar()->isVisible(), entries * 13 > box->viewport()->height());
        const int margin =
            box->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, box) + 1;
        for (int row = 0; row < box->count(); ++row) {
            const QRect item = box->visualItemRect(box->item(row));
            const int text = box->fontMetrics().horizontalAdvance(box->item(row)->text());
            QVERIFY2(item.left() + margin + text + margin <= box->viewport()->width(),
                     qPrintable(QStringLiteral("row %1: %2 + %3 of %4")
                                    .arg(row)
                                    .arg(item.left())
                                    .arg(text)
                                    .arg(box->viewport()->width())));
        }
    }
};

QTEST_MAIN(WindowScalingTest)
#include "window_scaling_test.moc"
