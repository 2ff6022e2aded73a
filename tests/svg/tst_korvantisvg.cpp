/*
 * Tests the SVG service from outside: its start, rendering text into an image, the size rules and
 * drawing through a painter. Most tests use one picture with a red, a blue and an empty area, so
 * that a few probed pixels tell how it was placed and scaled. Start-up state belongs to the
 * process, so a test put before the start-up test would break its first check.
 */
#include "svg/korvantisvg.h"

#include "platform/runtimeexception.h"

#include "testenvironment.h"

#include <QPainter>
#include <QtTest>

namespace {

// The picture differs from left to right and from top to bottom, so swapped axes or a flip change
// at least one probed pixel.
const QString kWide = QStringLiteral(
    "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 640 512\">"
    "<rect x=\"0\" y=\"0\" width=\"320\" height=\"512\" fill=\"red\"/>"
    "<rect x=\"320\" y=\"0\" width=\"320\" height=\"256\" fill=\"blue\"/></svg>");

} // namespace

class TestKorvantiSVG : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs first: the service starts with the first use in the process.
    void initializeCallsBackOnceReady()
    {
        QVERIFY(!KorvantiSVG::IsInitialized());
        int first = 0;
        KorvantiSVG::Initialize([&] { ++first; });
        // The counter is read right after the call, so the callback must have run before
        // Initialize returns.
        QCOMPARE(first, 1);
        QVERIFY(KorvantiSVG::IsInitialized());
        int second = 0;
        KorvantiSVG::Initialize([&] { ++second; });
        QCOMPARE(second, 1);
        // A later call runs its own callback and does not repeat an earlier one.
        QCOMPARE(first, 1);
        KorvantiSVG::Initialize();
    }

    void renderStretchesTheViewBox()
    {
        const QImage picture = KorvantiSVG::Render(kWide, 16, 16);
        QCOMPARE(picture.size(), QSize(16, 16));
        // Each axis is scaled on its own: the left half red, the top right
        // quarter blue, the bottom right quarter empty.
        QCOMPARE(picture.pixelColor(3, 12), QColor(Qt::red));
        // The centre of pixel (12, 3) lies at 12.5 * 640 / 16 = 500 and 3.5 * 512 / 16 = 112,
        // inside the blue rectangle.
        QCOMPARE(picture.pixelColor(12, 3), QColor(Qt::blue));
        QCOMPARE(picture.pixelColor(12, 12).alpha(), 0);
    }

    void renderGivesNoPicture_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("empty text") << QString() << 16 << 16;
        QTest::newRow("zero width") << kWide << 0 << 16;
        QTest::newRow("negative height") << kWide << 16 << -5;
        // At four bytes a pixel this would take 40 billion bytes; the refusal must come back as a
        // null image.
        QTest::newRow("too large") << kWide << 100000 << 100000;
        QTest::newRow("malformed") << QStringLiteral("<svg viewBox=\"0 0 1 1\">") << 16 << 16;
    }

    void renderGivesNoPicture()
    {
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(int, height);
        QVERIFY(KorvantiSVG::Render(text, width, height).isNull());
    }

    void toPicture()
    {
        // Two negative sizes ask for the document's own size; one alone, as in the last check, is
        // an error.
        QCOMPARE(KorvantiSVG::ToPicture(kWide, -1, -1).size(), QSize(640, 512));
        QCOMPARE(KorvantiSVG::ToPicture(kWide, 32, 32).size(), QSize(32, 32));
        QVERIFY(KorvantiSVG::ToPicture(QStringLiteral("<svg/>"), 32, 32).isNull());
        QVERIFY(KorvantiSVG::ToPicture(QStringLiteral("<svg/>"), 0, 32).isNull());
        QVERIFY_THROWS_EXCEPTION(RuntimeException, KorvantiSVG::ToPicture(kWide, -1, 32));
    }

    void generatedNames()
    {
        const QString name = KorvantiSVG::GenerateUUID(50);
        QCOMPARE(name.size(), 50);
        for (const QChar c : name)
            QVERIFY2((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'), qPrintable(name));
        // Two random names of 50 letters practically never coincide, so this check is stable.
        QVERIFY(name != KorvantiSVG::GenerateUUID(50));
        QCOMPARE(KorvantiSVG::GenerateUUID(0), QString());
        QCOMPARE(KorvantiSVG::GenerateUUID(-3), QString());
    }

    void drawSvg()
    {
        QImage target(100, 100, QImage::Format_ARGB32_Premultiplied);
        target.fill(Qt::transparent);
        QPainter painter(&target);
        // Beyond the target's width: nothing.
        KorvantiSVG::DrawSVG(painter, kWide, 101, 0, 64, 64);
        // The target is 100 wide, so x = 101 starts past its last column.
        QCOMPARE(target.pixelColor(99, 0).alpha(), 0);
        // A negative size stands for the picture's own: drawn unscaled, its
        // red left half covers the whole target.
        KorvantiSVG::DrawSVG(painter, kWide, 0, 0, -1, -1);
        // The whole picture scaled into a small rectangle.
        KorvantiSVG::DrawSVG(painter, kWide, 60, 60, 40, 40);
        painter.end();
        QCOMPARE(target.pixelColor(50, 50), QColor(Qt::red));
        QCOMPARE(target.pixelColor(65, 90), QColor(Qt::red));
        // Across, 35.5 of 40 pixels is 568 in the view box; down, 5.5 of 40 is 70. That is blue in
        // the small drawing, while the unscaled one is red there.
        QCOMPARE(target.pixelColor(95, 65), QColor(Qt::blue));
    }
};

MARVOLIN_TEST_MAIN(TestKorvantiSVG)
#include "tst_korvantisvg.moc"
