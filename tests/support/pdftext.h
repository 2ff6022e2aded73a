#pragma once

// The text of a PDF that Qt's PDF writer made: its content streams decoded
// through each font's ToUnicode map, with where each text object starts, its
// colour and the filled rectangles. Enough to check what a page says and
// marks; not a general PDF reader.
#include <QByteArray>
#include <QColor>
#include <QList>
#include <QRectF>
#include <QHash>
#include <QRegularExpression>
#include <QString>
#include <QtEndian>

#include <algorithm>

namespace PdfText {

inline QByteArray inflate(const QByteArray &data)
{
    // qUncompress wants a 4-byte size hint in front; 0 lets it find out.
    return qUncompress(QByteArray(4, '\0') + data);
}

// One text object of a page: its text, where it starts and its colour.
struct Run
{
    QString text;
    double x = 0;
    QColor colour;
};

// A filled rectangle of a page and its colour.
struct Fill
{
    QRectF rect;
    QColor colour;
};

struct Content
{
    QList<Run> runs;
    QList<Fill> fills;
};

// What the pages show, in page order: text objects and filled rectangles.
inline Content read(const QByteArray &pdf)
{
    struct Object
    {
        QByteArray dictionary;
        QByteArray stream;
    };
    QHash<int, Object> objects;
    static const QRegularExpression objectPattern(QStringLiteral("(\\d+) 0 obj(.*?)endobj"),
                                                  QRegularExpression::DotMatchesEverythingOption);
    const QString latin = QString::fromLatin1(pdf);
    for (auto it = objectPattern.globalMatch(latin); it.hasNext();) {
        const auto match = it.next();
        QByteArray body = match.captured(2).toLatin1();
        Object object;
        const qsizetype start = body.indexOf("stream");
        if (start >= 0) {
            qsizetype dataStart = start + 6;
            if (body.mid(dataStart, 2) == "\r\n")
                dataStart += 2;
            else if (body.at(dataStart) == '\n')
                ++dataStart;
            const qsizetype end = body.lastIndexOf("endstream");
            object.dictionary = body.left(start);
            object.stream = body.mid(dataStart, end - dataStart);
            if (object.dictionary.contains("/FlateDecode"))
                object.stream = inflate(object.stream);
        } else {
            object.dictionary = body;
        }
        objects.insert(match.captured(1).toInt(), object);
    }

    // Glyph codes to characters, per ToUnicode map object.
    const auto readMap = [](const QByteArray &cmap) {
        QHash<uint, QString> map;
        const auto unicode = [](const QByteArray &hex) {
            QString text;
            for (qsizetype k = 0; k + 4 <= hex.size(); k += 4)
                text += QChar(char16_t(hex.mid(k, 4).toUInt(nullptr, 16)));
            return text;
        };
        static const QRegularExpression range(QStringLiteral("<([0-9A-Fa-f]+)>\\s*<([0-9A-Fa-f]+)>\\s*(\\[[^\\]]*\\]|<[0-9A-Fa-f]+>)"));
        static const QRegularExpression single(QStringLiteral("<([0-9A-Fa-f]+)>\\s*<([0-9A-Fa-f]+)>"));
        static const QRegularExpression hexItem(QStringLiteral("<([0-9A-Fa-f]+)>"));
        const QString text = QString::fromLatin1(cmap);
        for (const QString &section : text.split(QStringLiteral("beginbfrange")).mid(1)) {
            const QString body = section.section(QStringLiteral("endbfrange"), 0, 0);
            for (auto it = range.globalMatch(body); it.hasNext();) {
                const auto match = it.next();
                const uint low = match.captured(1).toUInt(nullptr, 16);
                const uint high = match.captured(2).toUInt(nullptr, 16);
                const QString target = match.captured(3);
                if (target.startsWith(QLatin1Char('['))) {
                    uint code = low;
                    for (auto items = hexItem.globalMatch(target); items.hasNext() && code <= high; ++code)
                        map.insert(code, unicode(items.next().captured(1).toLatin1()));
                } else {
                    const uint first = target.mid(1, target.size() - 2).toUInt(nullptr, 16);
                    for (uint code = low; code <= high; ++code)
                        map.insert(code, QString(QChar(char16_t(first + code - low))));
                }
            }
        }
        for (const QString &section : text.split(QStringLiteral("beginbfchar")).mid(1)) {
            const QString body = section.section(QStringLiteral("endbfchar"), 0, 0);
            for (auto it = single.globalMatch(body); it.hasNext();) {
                const auto match = it.next();
                map.insert(match.captured(1).toUInt(nullptr, 16), unicode(match.captured(2).toLatin1()));
            }
        }
        return map;
    };

    // Font resource names to maps, from every font dictionary that names one.
    static const QRegularExpression toUnicode(QStringLiteral("/ToUnicode (\\d+) 0 R"));
    QHash<int, QHash<uint, QString>> fontMaps;
    for (auto it = objects.cbegin(); it != objects.cend(); ++it) {
        const auto match = toUnicode.match(QString::fromLatin1(it->dictionary));
        if (match.hasMatch())
            fontMaps.insert(it.key(), readMap(objects.value(match.captured(1).toInt()).stream));
    }
    static const QRegularExpression fontEntry(QStringLiteral("/(F\\d+) (\\d+) 0 R"));
    QHash<QString, QHash<uint, QString>> byName;
    for (const Object &object : std::as_const(objects)) {
        for (auto it = fontEntry.globalMatch(QString::fromLatin1(object.dictionary)); it.hasNext();) {
            const auto match = it.next();
            byName.insert(match.captured(1), fontMaps.value(match.captured(2).toInt()));
        }
    }

    Content content;
    static const QRegularExpression token(QStringLiteral(
        "([\\d.]+) ([\\d.]+) ([\\d.]+) scn|/(F\\d+) [\\d.]+ Tf|(-?[\\d.]+) (-?[\\d.]+) Td|<([0-9A-Fa-f]*)> Tj|\\bBT\\b"
        "|(-?[\\d.]+) (-?[\\d.]+) ([\\d.]+) ([\\d.]+) re\\s+f\\b"));
    QList<int> ids = objects.keys();
    std::sort(ids.begin(), ids.end());
    for (const int id : ids) {
        const QByteArray &stream = objects[id].stream;
        if (!stream.contains("BT") && !stream.contains(" re"))
            continue;
        QHash<uint, QString> map;
        QColor colour(Qt::black);
        bool placed = false; // the open text object has its place
        for (auto it = token.globalMatch(QString::fromLatin1(stream)); it.hasNext();) {
            const auto match = it.next();
            const auto number = [&match](int group) { return match.captured(group).toDouble(); };
            if (!match.captured(1).isEmpty()) {
                colour = QColor::fromRgbF(float(number(1)), float(number(2)), float(number(3)));
            } else if (!match.captured(4).isEmpty()) {
                map = byName.value(match.captured(4));
            } else if (!match.captured(5).isEmpty()) {
                if (!placed && !content.runs.isEmpty())
                    content.runs.last().x = number(5);
                placed = true;
            } else if (match.captured(0) == QLatin1String("BT")) {
                content.runs.append({QString(), 0, colour});
                placed = false;
            } else if (!match.captured(8).isEmpty()) {
                content.fills.append({QRectF(number(8), number(9), number(10), number(11)), colour});
            } else if (!content.runs.isEmpty()) {
                const QString hex = match.captured(7);
                for (qsizetype k = 0; k + 4 <= hex.size(); k += 4)
                    content.runs.last().text += map.value(hex.mid(k, 4).toUInt(nullptr, 16));
            }
        }
    }
    // Qt's writer maps the blank to a tab; ligatures come out as one character.
    for (Run &run : content.runs)
        run.text = run.text.replace(QLatin1Char('\t'), QLatin1Char(' ')).normalized(QString::NormalizationForm_KC);
    return content;
}

// The text of every text object, each on a line of its own.
inline QString extract(const QByteArray &pdf)
{
    QString out;
    for (const Run &run : read(pdf).runs)
        out += QLatin1Char('\n') + run.text;
    return out;
}

} // namespace PdfText
