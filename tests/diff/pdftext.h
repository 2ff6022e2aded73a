/*
 * Collects the numbered objects of the file into a table, then goes over that table in three
 * passes: fonts to their code maps, resource names to those maps, and content streams to text. The
 * passes need this order, because a content stream picks its font by resource name and its codes
 * mean nothing without that font's map. References are followed by plain lookups, so one that
 * leads nowhere gives an empty map, and the codes shown with it drop out of the result.
 */
#pragma once

// The text of a PDF that Qt's PDF writer made: its content streams decoded
// through each font's ToUnicode map. Enough to check what a page says; not a
// general PDF reader.
#include <QByteArray>
#include <QList>
#include <QHash>
#include <QRegularExpression>
#include <QString>
#include <QtEndian>

#include <algorithm>

namespace PdfText {

// Data that does not decompress comes back as an empty array, so extract() sees a stream without
// text instead of an error.
inline QByteArray inflate(const QByteArray &data)
{
    // qUncompress wants a 4-byte size hint in front; 0 lets it find out.
    return qUncompress(QByteArray(4, '\0') + data);
}

// Each text block (BT) in the result starts with a newline, so text that was found has one in
// front of it as well.
inline QString extract(const QByteArray &pdf)
{
    struct Object
    {
        // Everything before the stream keyword, or the whole body of an object without a stream;
        // references are searched for here and not in stream data.
        QByteArray dictionary;
        QByteArray stream;
    };
    QHash<int, Object> objects;
    static const QRegularExpression objectPattern(QStringLiteral("(\\d+) 0 obj(.*?)endobj"),
                                                  QRegularExpression::DotMatchesEverythingOption);
    // Latin-1 turns each byte into one character and back, so compressed data survives the trip
    // through the regular expression.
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
            // The search runs from the back, so the same word inside the data does not cut the
            // stream short.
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
        // Four hex digits make one UTF-16 unit, so a code can stand for several characters:
        // "00660069" gives "fi". A shorter remainder is dropped.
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
        // The piece before the first keyword is dropped and each section ends at its end keyword,
        // so pairs elsewhere in the map, such as the code space range, are not taken for
        // characters.
        for (const QString &section : text.split(QStringLiteral("beginbfrange")).mid(1)) {
            const QString body = section.section(QStringLiteral("endbfrange"), 0, 0);
            for (auto it = range.globalMatch(body); it.hasNext();) {
                const auto match = it.next();
                const uint low = match.captured(1).toUInt(nullptr, 16);
                const uint high = match.captured(2).toUInt(nullptr, 16);
                const QString target = match.captured(3);
                if (target.startsWith(QLatin1Char('['))) {
                    uint code = low;
                    // An array names one target per code; the loop ends with whichever runs out
                    // first, the items or the codes.
                    for (auto items = hexItem.globalMatch(target); items.hasNext() && code <= high; ++code)
                        map.insert(code, unicode(items.next().captured(1).toLatin1()));
                } else {
                    const uint first = target.mid(1, target.size() - 2).toUInt(nullptr, 16);
                    // A single target counts up with the code: <0003> <0005> <0041> maps 3 to A, 4
                    // to B and 5 to C.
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
    // Names are gathered for the whole document, so this relies on a name meaning the same font
    // wherever it appears.
    for (const Object &object : std::as_const(objects)) {
        for (auto it = fontEntry.globalMatch(QString::fromLatin1(object.dictionary)); it.hasNext();) {
            const auto match = it.next();
            byName.insert(match.captured(1), fontMaps.value(match.captured(2).toInt()));
        }
    }

    QString out;
    static const QRegularExpression token(QStringLiteral("/(F\\d+) [\\d.]+ Tf|<([0-9A-Fa-f]*)> Tj|BT"));
    QList<int> ids = objects.keys();
    // QHash has no fixed order; sorting by object number gives the same text on every run.
    std::sort(ids.begin(), ids.end());
    for (const int id : ids) {
        const QByteArray &stream = objects[id].stream;
        if (!stream.contains("BT"))
            continue;
        // Starts empty for each stream, so codes shown before the first Tf add nothing.
        QHash<uint, QString> map;
        for (auto it = token.globalMatch(QString::fromLatin1(stream)); it.hasNext();) {
            const auto match = it.next();
            if (!match.captured(1).isEmpty()) {
                map = byName.value(match.captured(1));
            } else if (match.captured(0) == QLatin1String("BT")) {
                out += QLatin1Char('\n');
            } else {
                const QString hex = match.captured(2);
                for (qsizetype k = 0; k + 4 <= hex.size(); k += 4)
                    out += map.value(hex.mid(k, 4).toUInt(nullptr, 16));
            }
        }
    }
    out.replace(QLatin1Char('\t'), QLatin1Char(' '));
    // Compatibility normalization splits ligatures and turns no-break spaces into plain ones, so a
    // test can search for ordinary text.
    return out.normalized(QString::NormalizationForm_KC);
}

} // namespace PdfText
