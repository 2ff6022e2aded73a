/*
 * Draws a thousand ids in a tight loop, so that many share a millisecond, and checks their layout,
 * embedded time, order and uniqueness.
 */
#include "ui/foundation/korvantiuuid.h"

#include "testenvironment.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

class TestKorvantiUUID : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void formatAndOrderOverAThousandIds()
    {
        static const QRegularExpression format(
            QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-7[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-7][0-9a-f]{11}$"));
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        QStringList ids;
        for (int i = 0; i < 1000; ++i)
            ids << KorvantiUUID::Get();
        const qint64 after = QDateTime::currentMSecsSinceEpoch();

        for (int i = 0; i < ids.size(); ++i) {
            const QString &id = ids.at(i);
            QVERIFY2(format.match(id).hasMatch(), qPrintable(id));
            // Neither field after the time may be at its highest value: 7fff here, bfff below.
            QVERIFY2(!id.mid(14, 4).endsWith(QLatin1String("fff")), qPrintable(id));
            QVERIFY2(id.mid(19, 4) != QLatin1String("bfff"), qPrintable(id));
            // The first twelve hex digits, skipping the dash at index 8, are the time in
            // milliseconds.
            const qint64 time = (id.left(8) + id.mid(9, 4)).toLongLong(nullptr, 16);
            QVERIFY2(time >= before - 1 && time <= after + 1, qPrintable(id));
            // Fixed-width lowercase hex sorts as text just as it does as a number. Ids of one
            // millisecond share this prefix, hence >= and not >.
            if (i > 0)
                QVERIFY2(id.left(13) >= ids.at(i - 1).left(13), qPrintable(id)); // later ids sort after
        }
        QCOMPARE(QSet<QString>(ids.cbegin(), ids.cend()).size(), ids.size());
    }
};

MARVOLIN_TEST_MAIN(TestKorvantiUUID)
#include "tst_korvantiuuid.moc"
