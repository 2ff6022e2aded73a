/*
 * Tests the title strip, a coloured band with a centred label in it. One test checks the colours,
 * font and geometry right after make, the other moves the strip with place and checks that the
 * label follows within its margins. No window is shown, since the widgets' properties and geometry
 * are read directly.
 */
#include "ui/foundation/korvanticolors.h"
#include "ui/foundation/titlestrip.h"

#include "testenvironment.h"

#include <QLabel>
#include <QtTest>

using namespace KorvantiColors;

class TestTitleStrip : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void look()
    {
        QWidget window;
        // The tags are there to show that a title is taken literally: the label's format must be
        // plain text.
        const TitleStrip strip = TitleStrip::make(&window, QStringLiteral("<b>Notes</b>"), 328);
        QCOMPARE(strip.rectTitlebar->parentWidget(), &window);
        QCOMPARE(strip.rectTitlebar->objectName(), QStringLiteral("rectTitlebar"));
        QCOMPARE(strip.labelTitle->objectName(), QStringLiteral("labelTitle"));
        QCOMPARE(strip.rectTitlebar->palette().color(QPalette::Window), Saturate(fromValue(DarkBlue), 10));
        // Without this a child widget would not paint its palette's window colour.
        QVERIFY(strip.rectTitlebar->autoFillBackground());
        QCOMPARE(strip.labelTitle->palette().color(QPalette::WindowText), fromValue(NearWhite));
        QVERIFY(strip.labelTitle->font().bold());
        QCOMPARE(strip.labelTitle->textFormat(), Qt::PlainText);
        QCOMPARE(strip.labelTitle->alignment(), Qt::AlignCenter);
        QCOMPARE(strip.rectTitlebar->geometry(), QRect(0, 0, 328, 34));
        // Margins of 20 leave 328 - 40 = 288, and (34 - 20) / 2 = 7 centres the label vertically.
        QCOMPARE(strip.labelTitle->geometry(), QRect(20, 7, 288, 20));
    }

    void place_data()
    {
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("titleLeft");
        QTest::addColumn<int>("titleRight");
        QTest::addColumn<QRect>("band");
        QTest::addColumn<QRect>("title");
        // The title's x stays 20 although the band starts at 200, so it is measured from the
        // band's left edge.
        QTest::newRow("beside a sidebar") << 200 << 600 << 20 << 20 << QRect(200, 0, 600, 34) << QRect(20, 7, 560, 20);
        QTest::newRow("clear of buttons") << 0 << 420 << 55 << 54 << QRect(0, 0, 420, 34) << QRect(55, 7, 311, 20);
        // 90 - 55 - 54 is -19, and the title's width stops at 0 instead of going negative.
        QTest::newRow("narrower than its margins") << 0 << 90 << 55 << 54 << QRect(0, 0, 90, 34) << QRect(55, 7, 0, 20);
    }

    void place()
    {
        QFETCH(int, left);
        QFETCH(int, width);
        QFETCH(int, titleLeft);
        QFETCH(int, titleRight);
        QFETCH(QRect, band);
        QFETCH(QRect, title);
        QWidget window;
        const TitleStrip strip = TitleStrip::make(&window, QStringLiteral("Marvolin"));
        strip.place(left, width, titleLeft, titleRight);
        QCOMPARE(strip.rectTitlebar->geometry(), band);
        QCOMPARE(strip.labelTitle->geometry(), title);
    }
};

MARVOLIN_TEST_MAIN(TestTitleStrip)
#include "tst_titlestrip.moc"
