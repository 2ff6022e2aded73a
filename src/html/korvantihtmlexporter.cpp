/*
 * Encodes plain text as ASCII-only HTML content, using named references where a table has one and
 * decimal references elsewhere. A constant table of characters and names is the single source: it
 * is turned once into a public list of text and reference pairs, and that list once more into a
 * hash for lookup by character. The encoder walks the text from left to right, consults the hash
 * and appends to a separate output, so what it has written is never encoded again. Both derived
 * forms are built on first use and then only read, so callers need no set-up call.
 */
#include "html/korvantihtmlexporter.h"

#include <QHash>

namespace {

// One table row: the text to replace, and the bare entity name without its "&" and ";", which are
// added when the pairs are built.
struct EntityRow
{
    // Room for two UTF-16 units and a closing zero. The initializers leave the unused units zero,
    // and that zero is what ends the text when it is read without a length, so a row of three
    // units would not work here.
    char16_t left[3];
    const char *name;
};

// HTML 4.01's references, in the table's own order. Three rows depart from
// HTML 4.01: "apos" (row 4), the decomposed u with diaeresis (row 236) and the
// plain space as "nbsp" (row 237, which the encoder never applies: spaces are
// handled in pairs instead).
const EntityRow entityRows[] = {
    {{0x0026}, "amp"}, {{0x003C}, "lt"}, {{0x003E}, "gt"}, {{0x0022}, "quot"}, {{0x0027}, "apos"}, // 0
    {{0x00A9}, "copy"}, {{0x00AE}, "reg"}, {{0x20AC}, "euro"}, {{0x00E3}, "atilde"}, {{0x2265}, "ge"}, // 5
    {{0x00E6}, "aelig"}, {{0x00CA}, "Ecirc"}, {{0x00F3}, "oacute"}, {{0x2208}, "isin"}, {{0x00A1}, "iexcl"}, // 10
    {{0x03D6}, "piv"}, {{0x2282}, "sub"}, {{0x03B8}, "theta"}, {{0x0152}, "OElig"}, {{0x2284}, "nsub"}, // 15
    {{0x0394}, "Delta"}, {{0x2666}, "diams"}, {{0x039A}, "Kappa"}, {{0x03A5}, "Upsilon"}, {{0x00CC}, "Igrave"}, // 20
    {{0x00BB}, "raquo"}, {{0x03B1}, "alpha"}, {{0x03BD}, "nu"}, {{0x00F6}, "ouml"}, {{0x0395}, "Epsilon"}, // 25
    {{0x03A0}, "Pi"}, {{0x00AC}, "not"}, {{0x00F5}, "otilde"}, {{0x0192}, "fnof"}, {{0x03A6}, "Phi"}, // 30
    {{0x00EF}, "iuml"}, {{0x00CD}, "Iacute"}, {{0x00D1}, "Ntilde"}, {{0x21D3}, "dArr"}, {{0x201C}, "ldquo"}, // 35
    {{0x00DA}, "Uacute"}, {{0x0396}, "Zeta"}, {{0x201E}, "bdquo"}, {{0x03D2}, "upsih"}, {{0x00BE}, "frac34"}, // 40
    {{0x201A}, "sbquo"}, {{0x2019}, "rsquo"}, {{0x00ED}, "iacute"}, {{0x21D1}, "uArr"}, {{0x00D7}, "times"}, // 45
    {{0x00AF}, "macr"}, {{0x203A}, "rsaquo"}, {{0x00EE}, "icirc"}, {{0x00D5}, "Otilde"}, {{0x0178}, "Yuml"}, // 50
    {{0x039C}, "Mu"}, {{0x00DE}, "THORN"}, {{0x00CB}, "Euml"}, {{0x00FB}, "ucirc"}, {{0x00DF}, "szlig"}, // 55
    {{0x2308}, "lceil"}, {{0x21D4}, "hArr"}, {{0x00B9}, "sup1"}, {{0x00A4}, "curren"}, {{0x03BE}, "xi"}, // 60
    {{0x00C5}, "Aring"}, {{0x03A1}, "Rho"}, {{0x03B6}, "zeta"}, {{0x00FE}, "thorn"}, {{0x0398}, "Theta"}, // 65
    {{0x2191}, "uarr"}, {{0x0392}, "Beta"}, {{0x0393}, "Gamma"}, {{0x00D3}, "Oacute"}, {{0x2200}, "forall"}, // 70
    {{0x220F}, "prod"}, {{0x00E0}, "agrave"}, {{0x0397}, "Eta"}, {{0x0399}, "Iota"}, {{0x00E8}, "egrave"}, // 75
    {{0x03A4}, "Tau"}, {{0x039D}, "Nu"}, {{0x00EA}, "ecirc"}, {{0x2014}, "mdash"}, {{0x00C8}, "Egrave"}, // 80
    {{0x00E5}, "aring"}, {{0x00C1}, "Aacute"}, {{0x00FF}, "yuml"}, {{0x00F4}, "ocirc"}, {{0x03C6}, "phi"}, // 85
    {{0x2295}, "oplus"}, {{0x02DC}, "tilde"}, {{0x2211}, "sum"}, {{0x00A6}, "brvbar"}, {{0x2227}, "and"}, // 90
    {{0x2245}, "cong"}, {{0x00E4}, "auml"}, {{0x22C5}, "sdot"}, {{0x25CA}, "loz"}, {{0x00D2}, "Ograve"}, // 95
    {{0x2260}, "ne"}, {{0x2207}, "nabla"}, {{0x00D6}, "Ouml"}, {{0x2018}, "lsquo"}, {{0x039B}, "Lambda"}, // 100
    {{0x03C3}, "sigma"}, {{0x03A9}, "Omega"}, {{0x03C2}, "sigmaf"}, {{0x2665}, "hearts"}, {{0x00F1}, "ntilde"}, // 105
    {{0x2021}, "Dagger"}, {{0x00C7}, "Ccedil"}, {{0x00AB}, "laquo"}, {{0x03C8}, "psi"}, {{0x2022}, "bull"}, // 110
    {{0x00B3}, "sup3"}, {{0x2033}, "Prime"}, {{0x2013}, "ndash"}, {{0x03C0}, "pi"}, {{0x2286}, "sube"}, // 115
    {{0x00C0}, "Agrave"}, {{0x00E2}, "acirc"}, {{0x03BF}, "omicron"}, {{0x2663}, "clubs"}, {{0x2287}, "supe"}, // 120
    {{0x03C9}, "omega"}, {{0x2020}, "dagger"}, {{0x00A5}, "yen"}, {{0x22A5}, "perp"}, {{0x03C1}, "rho"}, // 125
    {{0x230B}, "rfloor"}, {{0x00FC}, "uuml"}, {{0x03B4}, "delta"}, {{0x00BC}, "frac14"}, {{0x2212}, "minus"}, // 130
    {{0x00FD}, "yacute"}, {{0x2229}, "cap"}, {{0x222A}, "cup"}, {{0x00D9}, "Ugrave"}, {{0x00E1}, "aacute"}, // 135
    {{0x00C9}, "Eacute"}, {{0x03B2}, "beta"}, {{0x00C3}, "Atilde"}, {{0x00B1}, "plusmn"}, {{0x2283}, "sup"}, // 140
    {{0x00BF}, "iquest"}, {{0x00CF}, "Iuml"}, {{0x03C5}, "upsilon"}, {{0x00F0}, "eth"}, {{0x00BD}, "frac12"}, // 145
    {{0x00FA}, "uacute"}, {{0x00CE}, "Icirc"}, {{0x203E}, "oline"}, {{0x2194}, "harr"}, {{0x02C6}, "circ"}, // 150
    {{0x201D}, "rdquo"}, {{0x039F}, "Omicron"}, {{0x03B3}, "gamma"}, {{0x03B9}, "iota"}, {{0x00C4}, "Auml"}, // 155
    {{0x2122}, "trade"}, {{0x2192}, "rarr"}, {{0x00EC}, "igrave"}, {{0x00D4}, "Ocirc"}, {{0x223C}, "sim"}, // 160
    {{0x21D0}, "lArr"}, {{0x00B4}, "acute"}, {{0x00F8}, "oslash"}, {{0x03BB}, "lambda"}, {{0x2190}, "larr"}, // 165
    {{0x00DC}, "Uuml"}, {{0x2209}, "notin"}, {{0x03B7}, "eta"}, {{0x2030}, "permil"}, {{0x00D8}, "Oslash"}, // 170
    {{0x221A}, "radic"}, {{0x00D0}, "ETH"}, {{0x00B0}, "deg"}, {{0x0153}, "oelig"}, {{0x00C2}, "Acirc"}, // 175
    {{0x00F9}, "ugrave"}, {{0x230A}, "lfloor"}, {{0x2261}, "equiv"}, {{0x221D}, "prop"}, {{0x00BA}, "ordm"}, // 180
    {{0x00DB}, "Ucirc"}, {{0x2309}, "rceil"}, {{0x220B}, "ni"}, {{0x00C6}, "AElig"}, {{0x03BA}, "kappa"}, // 185
    {{0x00F2}, "ograve"}, {{0x2217}, "lowast"}, {{0x0160}, "Scaron"}, {{0x00B8}, "cedil"}, {{0x00AA}, "ordf"}, // 190
    {{0x2193}, "darr"}, {{0x00B5}, "micro"}, {{0x03A7}, "Chi"}, {{0x0391}, "Alpha"}, {{0x2228}, "or"}, // 195
    {{0x00A3}, "pound"}, {{0x2205}, "empty"}, {{0x00DD}, "Yacute"}, {{0x00A2}, "cent"}, {{0x03D1}, "thetasym"}, // 200
    {{0x03C7}, "chi"}, {{0x2026}, "hellip"}, {{0x0161}, "scaron"}, {{0x00E7}, "ccedil"}, {{0x221E}, "infin"}, // 205
    {{0x00A8}, "uml"}, {{0x00F7}, "divide"}, {{0x00A7}, "sect"}, {{0x2202}, "part"}, {{0x00E9}, "eacute"}, // 210
    {{0x03BC}, "mu"}, {{0x2264}, "le"}, {{0x2248}, "asymp"}, {{0x2039}, "lsaquo"}, {{0x2032}, "prime"}, // 215
    {{0x03A8}, "Psi"}, {{0x039E}, "Xi"}, {{0x03B5}, "epsilon"}, {{0x00B2}, "sup2"}, {{0x03C4}, "tau"}, // 220
    {{0x2203}, "exist"}, {{0x00B6}, "para"}, {{0x2234}, "there4"}, {{0x222B}, "int"}, {{0x00EB}, "euml"}, // 225
    {{0x21B5}, "crarr"}, {{0x2297}, "otimes"}, {{0x21D2}, "rArr"}, {{0x03A3}, "Sigma"}, {{0x2660}, "spades"}, // 230
    {{0x2220}, "ang"}, {{0x0075, 0x0308}, "uuml"}, {{0x0020}, "nbsp"}, // 235
};

constexpr qsizetype rowCount = sizeof(entityRows) / sizeof(entityRows[0]);
// Position matters as well as the count: the encoder's index leaves out whichever row is last. A
// row appended after "nbsp" would be listed among the pairs but never applied, so new rows belong
// before it.
static_assert(rowCount == 238);

// The rows the encoder applies (all but the last), keyed by their one UTF-16
// unit. The decomposed u with diaeresis, the one two-unit row, is matched apart.
struct EncodingIndex
{
    // Keyed by the bare UTF-16 unit, so case counts: U+00C9 finds "&Eacute;" and U+00E9 finds
    // "&eacute;".
    QHash<char16_t, QString> single;
    QString decomposedLeft;
    QString decomposedRight;
};

// Derived from EntityPairs() rather than from the raw table, so the encoder and the public list
// cannot drift apart. The reference stays valid until the program's statics are destroyed.
const EncodingIndex &encodingIndex()
{
    static const EncodingIndex index = [] {
        EncodingIndex made;
        const auto &pairs = KorvantiHTMLExporter::EntityPairs();
        // Stops one short of the end to leave out the plain space: rows 0 to 236 of the 238 are
        // taken.
        for (qsizetype row = 0; row < pairs.size() - 1; ++row) {
            const QPair<QString, QString> &pair = pairs.at(row);
            if (pair.first.size() == 1) {
                // Should two rows ever share a character, the later one would win here, whereas
                // replacing row by row would let the earlier one win.
                made.single.insert(pair.first.at(0).unicode(), pair.second);
            } else {
                // There is room for one such row only; a second text of two units would overwrite
                // the first.
                made.decomposedLeft = pair.first;
                made.decomposedRight = pair.second;
            }
        }
        return made;
    }();
    return index;
}

// Writes the code point in decimal, so U+1F600 becomes "&#128512;".
void appendNumericReference(QString &out, char32_t codePoint)
{
    out += QStringLiteral("&#");
    out += QString::number(quint32(codePoint));
    out += QLatin1Char(';');
}

} // namespace

const QList<QPair<QString, QString>> &KorvantiHTMLExporter::EntityPairs()
{
    static const QList<QPair<QString, QString>> pairs = [] {
        QList<QPair<QString, QString>> made;
        made.reserve(rowCount);
        for (const EntityRow &row : entityRows) {
            // No length is passed, so reading stops at the zero that ends the row's units: one
            // unit for "amp", two for the decomposed u.
            const QString left = QString::fromUtf16(row.left);
            made.append({left, QLatin1Char('&') + QLatin1String(row.name) + QLatin1Char(';')});
        }
        return made;
    }();
    return pairs;
}

// Calling this is optional: it merely moves the cost of building the list to a moment the caller
// picks, and the returned list is dropped.
void KorvantiHTMLExporter::getEntityPairs()
{
    EntityPairs();
}

// The order of the tests decides the result: spaces, then the two-unit row, then single
// characters, then surrogate pairs, and last the plain numeric fallback. An empty text gives an
// empty result.
QString KorvantiHTMLExporter::HTMLEntityEncode(const QString &text)
{
    // One pass over the text gives the same result as replacing row by row:
    // no reference the rows produce contains a character another row replaces,
    // and "&" is encoded like every other row instead of being skipped.
    const EncodingIndex &index = encodingIndex();
    QString out;
    // An eighth extra is only a starting size, 900 units for a text of 800; the string grows by
    // itself when references need more.
    out.reserve(text.size() + text.size() / 8);
    const qsizetype length = text.size();
    // The loop header does not advance: every branch must move i past the units it consumed, one
    // or two, or the loop would never end.
    for (qsizetype i = 0; i < length;) {
        const QChar c = text.at(i);
        if (c == QLatin1Char(' ')) {
            // Pairs are taken from the left, so three spaces become " &nbsp; " and four become "
            // &nbsp; &nbsp;".
            if (i + 1 < length && text.at(i + 1) == QLatin1Char(' ')) {
                out += QStringLiteral(" &nbsp;");
                i += 2;
            } else {
                out += c;
                ++i;
            }
            continue;
        }
        // Must come before the single lookup and the fallback, which would take the "u" alone and
        // leave the mark U+0308 to become "&#776;". The test for empty matters because every text
        // starts with an empty one, and i would then advance by nothing.
        if (!index.decomposedLeft.isEmpty() && QStringView(text).sliced(i).startsWith(index.decomposedLeft)) {
            out += index.decomposedRight;
            i += index.decomposedLeft.size();
            continue;
        }
        const auto entity = index.single.constFind(c.unicode());
        if (entity != index.single.constEnd()) {
            out += entity.value();
            ++i;
            continue;
        }
        // Both halves are joined into one code point and consumed together; taken singly, they
        // would give two references that name no character.
        if (c.isHighSurrogate() && i + 1 < length && text.at(i + 1).isLowSurrogate()) {
            appendNumericReference(out, QChar::surrogateToUcs4(c, text.at(i + 1)));
            i += 2;
            continue;
        }
        // Only characters without a named entity get here: U+0416 becomes "&#1046;" and the
        // control character 127 is encoded too, while letters, digits, tabs and line breaks pass
        // unchanged.
        if (c.unicode() > 126)
            appendNumericReference(out, c.unicode());
        else
            out += c;
        ++i;
    }
    return out;
}
