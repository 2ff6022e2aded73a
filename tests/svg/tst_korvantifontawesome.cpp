#include "svg/korvantifontawesome.h"
#include "svg/korvantisvg.h"

#include "platform/runtimeexception.h"

#include "testenvironment.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QSvgRenderer>
#include <QtTest>

namespace {

using Types = KorvantiFontAwesome::IconTypes;

QJsonObject collection()
{
    QFile file(QStringLiteral(":/icons/fontawesome.json"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

QImage reference(const QString &svg, int width, int height)
{
    QSvgRenderer renderer(svg.toUtf8());
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
    return image;
}

// Intersection over union of the pixels at least half covered.
double coverageMatch(const QImage &a, const QImage &b)
{
    int intersection = 0;
    int unionCount = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const bool inA = qAlpha(a.pixel(x, y)) >= 128;
            const bool inB = qAlpha(b.pixel(x, y)) >= 128;
            intersection += inA && inB;
            unionCount += inA || inB;
        }
    }
    return unionCount == 0 ? 1.0 : double(intersection) / unionCount;
}

} // namespace

class TestKorvantiFontAwesome : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void collectionHoldsTheThreeStyles()
    {
        const QJsonObject icons = collection();
        QCOMPARE(icons.value(QStringLiteral("brands")).toObject().size(), 490);
        QCOMPARE(icons.value(QStringLiteral("solid")).toObject().size(), 1392);
        QCOMPARE(icons.value(QStringLiteral("regular")).toObject().size(), 163);
        QCOMPARE(KorvantiFontAwesome::Names(Types::Regular).size(), 163);
    }

    // Every icon renders at the sizes the program uses, and its shape matches
    // an independent renderer's.
    void everyIconMatchesTheReference()
    {
        const QJsonObject icons = collection();
        QStringList poor;
        for (const QString &style : icons.keys()) {
            const QJsonObject styleIcons = icons.value(style).toObject();
            for (auto it = styleIcons.constBegin(); it != styleIcons.constEnd(); ++it) {
                const QString svg = it.value().toString();
                const QImage small = KorvantiSVG::Render(svg, 16, 16);
                QVERIFY2(!small.isNull(), qPrintable(style + QLatin1Char('/') + it.key()));
                const QImage ours = KorvantiSVG::Render(svg, 64, 64);
                QVERIFY2(!ours.isNull(), qPrintable(style + QLatin1Char('/') + it.key()));
                const double match = coverageMatch(ours, reference(svg, 64, 64));
                if (match < 0.95)
                    poor.append(QStringLiteral("%1/%2 %3").arg(style, it.key()).arg(match));
            }
        }
        QVERIFY2(poor.isEmpty(), qPrintable(poor.join(QLatin1String(", "))));
    }
};

MARVOLIN_TEST_MAIN(TestKorvantiFontAwesome)
#include "tst_korvantifontawesome.moc"
