#include <QApplication>
#include <QLabel>
#include <QTest>
#include <memory>

#include "PassportWindowFixture.h"

// The picture area on a display scaled to 200 %, where Windows runs at 192 DPI.
class ScaledPictureAreaTest : public QObject, protected PassportWindowFixture {
    Q_OBJECT

private Q_SLOTS:
    void init() { m_window = std::make_unique<TPasport>(m_platform); }
    void cleanup() { m_window.reset(); }

    // The hint is drawn in the display's own pixels, not drawn at 300 x 300 and enlarged, which
    // blurs its letters; the area keeps its 300 x 300 in the window's units.
    void placeholderIsDrawnAtTheDisplaysPixels() {
        QCOMPARE(m_window->devicePixelRatioF(), 2.0);
        auto* picture = Control<QLabel>("WorkImg");
        QCOMPARE(picture->size(), QSize(300, 300));
        const QPixmap surface = picture->pixmap();
        QCOMPARE(surface.devicePixelRatio(), 2.0);
        QCOMPARE(surface.size(), QSize(600, 600));
        QCOMPARE(surface.deviceIndependentSize().toSize(), QSize(300, 300));

        // The text stands where it does at 100 %.
        const QImage image = surface.toImage();
        bool ink = false;
        for (int y = 296; y < 324 && !ink; ++y) {
            for (int x = 260; x < 360 && !ink; ++x) {
                ink = qGray(image.pixel(x, y)) < 128;
            }
        }
        QVERIFY(ink);
        QCOMPARE(qGray(image.pixel(250, 300)), 255);  // left of the text
    }
};

int main(int argc, char* argv[]) {
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication application(argc, argv);
    ScaledPictureAreaTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "scaled_picture_area_test.moc"
