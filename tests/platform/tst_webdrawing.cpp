/*
 * Checks, row by row, the choice between drawing with the processor alone and with a graphics
 * device; device names and the software setting are passed in as arguments, so the machine running
 * the test has no say.
 */
#include "platform/webdrawing.h"

#include "testenvironment.h"

#include <QtTest>

class TestWebDrawing : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // OpenGL where a graphics device draws it; the processor alone where
    // none does, or where Mesa is told to draw in software anyway.
    void drawsWithProcessor_data()
    {
        QTest::addColumn<QStringList>("nodes");
        QTest::addColumn<QByteArray>("alwaysSoftware");
        QTest::addColumn<bool>("processor");
        QTest::newRow("a device") << QStringList{"renderD128"} << QByteArray() << false;
        QTest::newRow("no device") << QStringList() << QByteArray() << true;
        QTest::newRow("software asked for") << QStringList{"renderD128"} << QByteArray("1") << true;
        // Blanks around the word and its letter case do not count: " True " asks for software just
        // as "1" does.
        QTest::newRow("software asked for, in words") << QStringList{"renderD128"} << QByteArray(" True ") << true;
        QTest::newRow("software declined") << QStringList{"renderD128"} << QByteArray("0") << false;
        QTest::newRow("software declined, in words") << QStringList{"renderD128"} << QByteArray("false") << false;
        // Declining software drawing cannot make up for a missing device, so "0" with an empty
        // list still gives true.
        QTest::newRow("declined without a device") << QStringList() << QByteArray("0") << true;
    }

    void drawsWithProcessor()
    {
        QFETCH(QStringList, nodes);
        QFETCH(QByteArray, alwaysSoftware);
        QFETCH(bool, processor);
        QCOMPARE(WebDrawing::drawsWithProcessor(nodes, alwaysSoftware), processor);
    }
};

MARVOLIN_TEST_MAIN(TestWebDrawing)
#include "tst_webdrawing.moc"
