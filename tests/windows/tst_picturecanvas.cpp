#include "windows/picturecanvas.h"

#include "testenvironment.h"

#include <QtTest>

class TestPictureCanvas : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The picture is drawn fitted inside the inset, centred; its proportions
    // stay, and a canvas without a picture stays as the window paints it.
    void fitsThePicture()
    {
        QImage picture(40, 20, QImage::Format_ARGB32);
        picture.fill(Qt::red);
        QWidget window;
        window.setAutoFillBackground(true);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, Qt::white);
        window.setPalette(palette);
        window.resize(100, 100);
        auto *canvas = new PictureCanvas([&picture]() { return picture; }, 20, &window);
        canvas->setGeometry(0, 0, 100, 100);
        const auto isRed = [](const QImage &image, int x, int y) { return image.pixelColor(x, y) == QColor(Qt::red); };

        QImage shown = window.grab().toImage().convertToFormat(QImage::Format_ARGB32);
        // 80 wide by 40 high, from (10, 30).
        QVERIFY(isRed(shown, 11, 31) && isRed(shown, 88, 68) && isRed(shown, 50, 50));
        QVERIFY(!isRed(shown, 8, 50) && !isRed(shown, 91, 50) && !isRed(shown, 50, 28) && !isRed(shown, 50, 71));

        picture = QImage();
        shown = window.grab().toImage().convertToFormat(QImage::Format_ARGB32);
        QVERIFY(!isRed(shown, 50, 50));
    }
};

MARVOLIN_TEST_MAIN(TestPictureCanvas)
#include "tst_picturecanvas.moc"
