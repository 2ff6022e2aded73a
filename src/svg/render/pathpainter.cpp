#include "svg/render/pathpainter.h"

#include "svg/render/fillstroke.h"
#include "svg/render/paintercontract.h"
#include "svg/style/svgexception.h"
#include "svg/style/svgnumber.h"

#include <QPainter>

#include <cmath>

namespace KorvantiSVGPevrin {

namespace {

// Reads path data one token at a time.
class PathLexer
{
public:
    explicit PathLexer(QStringView data) : m_chars(data.data()), m_size(data.size()) {}

    // The next token, or false at the end of the data.
    bool next(PathToken &token)
    {
        while (m_position < m_size && isSeparator(m_chars[m_position]))
            ++m_position;
        if (m_position >= m_size)
            return false;
        const qsizetype start = m_position;
        const char16_t first = m_chars[start].unicode();
        if (!isNumberCharacter(first)) {
            // Every other character is a command of its own.
            ++m_position;
            token = PathToken{QStringView(m_chars + start, 1)};
            return true;
        }
        // The token runs over digits, one decimal point, "e" and "E", and a
        // "-" only at its start or after an "e". Plain decimals (the rule in
        // path data) are read on the way; anything else is read afterwards.
        static constexpr double powers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7,
                                            1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
        const bool negative = first == '-';
        bool dot = false;
        bool plain = true;
        bool digits = false;
        std::int64_t mantissa = 0;
        int significant = 0;
        int decimals = 0;
        if (negative)
            ++m_position;
        while (m_position < m_size) {
            const char16_t c = m_chars[m_position].unicode();
            if (c >= '0' && c <= '9') {
                digits = true;
                if (dot)
                    ++decimals;
                if (significant > 0 || c != '0') {
                    // Past fifteen digits the number is read the general way.
                    if (++significant <= 15)
                        mantissa = mantissa * 10 + (c - '0');
                }
            } else if (c == '.') {
                // A second decimal point starts the next number.
                if (dot)
                    break;
                dot = true;
            } else if (c == 'e' || c == 'E') {
                plain = false;
            } else if (c == '-') {
                // Only an exponent's sign continues a number; any other "-"
                // starts the next one.
                const char16_t previous = m_chars[m_position - 1].unicode();
                if (previous != 'e' && previous != 'E')
                    break;
            } else {
                break;
            }
            ++m_position;
        }
        token.text = QStringView(m_chars + start, m_position - start);
        if (plain && significant <= 15 && decimals <= 15) {
            token.numeric = digits;
            const double value = double(mantissa) / powers[decimals];
            token.value = negative ? -value : value;
            return true;
        }
        token.value = readNumber(token.text, token.numeric);
        return true;
    }

private:
    static bool isSeparator(QChar c)
    {
        return c == QLatin1Char(' ') || c == QLatin1Char(',') || c.isSpace();
    }
    static bool isNumberCharacter(char16_t c)
    {
        return (c >= '0' && c <= '9') || c == '.' || c == '-' || c == 'e' || c == 'E';
    }

    const QChar *m_chars;
    qsizetype m_size;
    qsizetype m_position = 0;
};

} // namespace

std::vector<PathToken> tokenizePathData(QStringView data)
{
    std::vector<PathToken> tokens;
    PathLexer lexer(data);
    PathToken token;
    while (lexer.next(token))
        tokens.push_back(token);
    return tokens;
}

double angleBetweenVectors(double ux, double uy, double vx, double vy)
{
    const double pi = std::acos(-1.0);
    const double av = std::atan2(vy, vx) * (180.0 / pi);
    const double au = std::atan2(uy, ux) * (180.0 / pi);
    int n = truncateToInt(av - au, -1000, 1000);
    n %= 360;
    return n < 0 ? n + 360.0 : double(n);
}

namespace {

// The cosine and sine of an arc's running angle, point after point. Each
// pair follows from the one before by a turn through the step, four
// products instead of a cosine and a sine; every kExactEvery points they are
// taken from the running angle itself, so that the turns' rounding never
// adds up to more than about 1e-14 of the radius.
class ArcTurn
{
public:
    explicit ArcTurn(double stepDegrees)
        : m_stepCos(std::cos(stepDegrees * kDegreesToRadians)), m_stepSin(std::sin(stepDegrees * kDegreesToRadians))
    {
    }

    // The point on the unit circle at `degrees`, the angle one step past the
    // one before.
    QPointF next(double degrees)
    {
        if (m_count++ % kExactEvery == 0) {
            m_cos = std::cos(degrees * kDegreesToRadians);
            m_sin = std::sin(degrees * kDegreesToRadians);
        } else {
            const double cos = m_cos * m_stepCos - m_sin * m_stepSin;
            m_sin = m_sin * m_stepCos + m_cos * m_stepSin;
            m_cos = cos;
        }
        return {m_cos, m_sin};
    }

private:
    static constexpr int kExactEvery = 16;
    const double m_stepCos;
    const double m_stepSin;
    double m_cos = 1;
    double m_sin = 0;
    int m_count = 0;
};

// The interpreter's state for one path element.
class PathBuilder
{
public:
    PathBuilder(QStringView data, const Matrix &m, Outline &path, RenderContext &context)
        : m_lexer(data), m_m(m), m_identity(m == identityMatrix()), m_path(path), m_context(context)
    {
        // The interpreter looks two tokens ahead of the one it stands on.
        while (m_available < 3 && m_lexer.next(m_window[m_available]))
            ++m_available;
    }

    void run(double startX, double startY, bool &closed)
    {
        m_x = startX;
        m_y = startY;
        const QPointF start = mapped(m_x, m_y);
        m_path.moveTo(start);
        m_closed = false;
        for (; m_available > 0; advance()) {
            const PathToken &token = m_window[0];
            const char16_t command = token.text.size() == 1 ? token.text[0].unicode() : 0;
            if (command && isCommand(command)) {
                runCommand(command);
            } else if (token.numeric) {
                throw SVGException(QStringLiteral("Expected path command: ") + token.text.toString(), 2);
            } else {
                // Anything else names no command and draws nothing.
                m_cubic = false;
                m_closed = false;
            }
        }
        m_context.countSegments(m_segments);
        closed = m_closed;
    }

private:
    static bool isCommand(ushort c)
    {
        switch (c) {
        case 'M': case 'm': case 'L': case 'l': case 'H': case 'h': case 'V': case 'v':
        case 'C': case 'c': case 'S': case 's': case 'Q': case 'q': case 'T': case 't':
        case 'A': case 'a': case 'Z': case 'z':
            return true;
        default:
            return false;
        }
    }

    // Moves on to the next token.
    void advance()
    {
        m_window[0] = m_window[1];
        m_window[1] = m_window[2];
        if (m_available == 3 && !m_lexer.next(m_window[2]))
            --m_available;
        else if (m_available < 3)
            --m_available;
    }

    // The next parameter: the next token read as a number, whatever it is.
    double next()
    {
        advance();
        if (m_available <= 0)
            throw RuntimeException(QStringLiteral("The path data ends in the middle of a segment."));
        return m_window[0].value;
    }

    // Whether the command draws another segment: the next token is a number
    // and, with a margin, more tokens follow it.
    bool repeats(int margin) const
    {
        return m_available > 1 + margin && m_window[1].numeric;
    }

    QPointF mapped(double x, double y) const
    {
        if (!m_identity)
            transformPoint(x, y, m_m);
        return {x, y};
    }

    void added(int segments)
    {
        m_segments += segments;
        if (m_segments > 65536) {
            m_context.countSegments(m_segments);
            m_segments = 0;
        }
    }

    // The next two parameters as a point, offset by the origin.
    QPointF nextPoint(const QPointF &origin)
    {
        const double x = next() + origin.x();
        const double y = next() + origin.y();
        return {x, y};
    }

    // The first control point of a smooth segment: the previous segment's
    // last control point reflected about the current point when the previous
    // segment was of the same kind, else the current point (both mapped).
    QPointF reflectedControl(bool previousOfTheKind) const
    {
        const QPointF current = mapped(m_x, m_y);
        return previousOfTheKind ? 2 * current - m_control : current;
    }

    void cubicTo(const QPointF &mappedC1, const QPointF &c2, const QPointF &end)
    {
        const QPointF mappedC2 = mapped(c2.x(), c2.y());
        m_path.cubicTo(mappedC1, mappedC2, mapped(end.x(), end.y()));
        m_control = mappedC2;
        m_x = end.x();
        m_y = end.y();
        m_cubic = true;
        m_quadratic = false;
        added(1);
    }

    void quadTo(const QPointF &mappedControl, const QPointF &end)
    {
        m_path.quadTo(mappedControl, mapped(end.x(), end.y()));
        m_control = mappedControl;
        m_x = end.x();
        m_y = end.y();
        m_quadratic = true;
        m_cubic = false;
        added(1);
    }

    void lineTo(double x, double y)
    {
        m_path.lineTo(mapped(x, y));
        m_x = x;
        m_y = y;
        m_cubic = m_quadratic = false;
        added(1);
    }

    void runCommand(ushort command)
    {
        const bool relative = command >= 'a';
        switch (command) {
        case 'M':
        case 'm': {
            const QPointF start = nextPoint(relative ? QPointF(m_x, m_y) : QPointF());
            m_path.moveTo(mapped(start.x(), start.y()));
            m_startX = m_x = start.x();
            m_startY = m_y = start.y();
            m_cubic = m_quadratic = false;
            added(1);
            // Further pairs are lines.
            while (repeats(1)) {
                const QPointF end = nextPoint(relative ? QPointF(m_x, m_y) : QPointF());
                lineTo(end.x(), end.y());
            }
            break;
        }
        case 'L':
        case 'l':
            do {
                const QPointF end = nextPoint(relative ? QPointF(m_x, m_y) : QPointF());
                lineTo(end.x(), end.y());
            } while (repeats(0));
            break;
        case 'H':
        case 'h':
            do {
                const double x = next();
                lineTo(relative ? m_x + x : x, m_y);
            } while (repeats(0));
            break;
        case 'V':
        case 'v':
            do {
                const double y = next();
                lineTo(m_x, relative ? m_y + y : y);
            } while (repeats(0));
            break;
        case 'C':
        case 'c':
            do {
                const QPointF origin = relative ? QPointF(m_x, m_y) : QPointF();
                const QPointF c1 = nextPoint(origin);
                const QPointF c2 = nextPoint(origin);
                const QPointF end = nextPoint(origin);
                cubicTo(mapped(c1.x(), c1.y()), c2, end);
            } while (repeats(0));
            break;
        case 'S':
        case 's':
            do {
                const QPointF origin = relative ? QPointF(m_x, m_y) : QPointF();
                const QPointF c2 = nextPoint(origin);
                const QPointF end = nextPoint(origin);
                cubicTo(reflectedControl(m_cubic), c2, end);
            } while (repeats(0));
            break;
        case 'Q':
        case 'q':
            do {
                const QPointF origin = relative ? QPointF(m_x, m_y) : QPointF();
                const QPointF c = nextPoint(origin);
                const QPointF end = nextPoint(origin);
                quadTo(mapped(c.x(), c.y()), end);
            } while (repeats(0));
            break;
        case 'T':
        case 't':
            do {
                const QPointF end = nextPoint(relative ? QPointF(m_x, m_y) : QPointF());
                quadTo(reflectedControl(m_quadratic), end);
            } while (repeats(0));
            break;
        case 'A':
        case 'a':
            do {
                const double rx = next(), ry = next(), angle = next();
                const int largeArc = truncateToInt(next(), -2, 2);
                const int sweep = truncateToInt(next(), -2, 2);
                const QPointF end = nextPoint(relative ? QPointF(m_x, m_y) : QPointF());
                arc(rx, ry, angle, largeArc, sweep, end.x(), end.y());
            } while (repeats(0));
            break;
        case 'Z':
        case 'z':
            m_x = m_startX;
            m_y = m_startY;
            m_cubic = m_quadratic = false;
            break;
        }
        const QStringView lastRead = m_window[0].text;
        m_closed = lastRead.size() == 1 && (lastRead[0] == QLatin1Char('z') || lastRead[0] == QLatin1Char('Z'));
    }

    // An elliptical arc as straight segments of equal angle, its centre found
    // by the endpoint-to-centre conversion of SVG, its angles in whole degrees.
    void arc(double rx, double ry, double angle, int largeArc, int sweep, double x2, double y2)
    {
        const double x1 = m_x;
        const double y1 = m_y;
        m_cubic = m_quadratic = false;
        // Coinciding ends draw nothing and a zero radius draws a straight
        // line, as SVG says; the centre would otherwise divide by zero.
        if (x1 == x2 && y1 == y2)
            return;
        rx = std::abs(rx);
        ry = std::abs(ry);
        if (rx == 0 || ry == 0) {
            lineTo(x2, y2);
            return;
        }
        const double phi = angle * kDegreesToRadians;
        const double c = std::cos(phi);
        const double s = std::sin(phi);
        const double x1p = c * (x1 - x2) / 2 + s * (y1 - y2) / 2;
        const double y1p = -s * (x1 - x2) / 2 + c * (y1 - y2) / 2;
        const double lambda = (x1p * x1p) / (rx * rx) + (y1p * y1p) / (ry * ry);
        if (lambda > 1) {
            rx = std::sqrt(lambda) * rx;
            ry = std::sqrt(lambda) * ry;
        }
        const double rx2 = rx * rx;
        const double ry2 = ry * ry;
        double q = (rx2 * ry2 - rx2 * y1p * y1p - ry2 * x1p * x1p) / (rx2 * y1p * y1p + ry2 * x1p * x1p);
        if (q < 0 || std::isnan(q))
            q = 0;
        q = std::sqrt(q);
        if (largeArc == sweep)
            q = -q;
        const double cxp = q * (rx * y1p / ry);
        const double cyp = q * (-(ry * x1p / rx));
        const double cx = c * cxp - s * cyp + (x1 + x2) / 2;
        const double cy = s * cxp + c * cyp + (y1 + y2) / 2;

        const int theta1 = int(angleBetweenVectors(1, 0, (x1p - cxp) / rx, (y1p - cyp) / ry));
        int delta = int(angleBetweenVectors((x1p - cxp) / rx, (y1p - cyp) / ry, (-x1p - cxp) / rx, (-y1p - cyp) / ry)) % 360;
        if (sweep == 0 && delta > 0)
            delta -= 360;
        else if (sweep == 1 && delta < 0)
            delta += 360;

        if (delta != 0 && std::isfinite(cx) && std::isfinite(cy)) {
            const Matrix arcMatrix = matrixMultiply(
                m_m, matrixMultiply(matrixMultiply(translationMatrix(cx, cy), rotationMatrix(57.2958 * phi)),
                                    translationMatrix(-cx, -cy)));
            // At most 360 straight segments of equal angle, whatever the
            // arc's size; the angle adds up step by step, so an end that the
            // sum overshoots is left out.
            const int direction = delta > 0 ? 1 : -1;
            const double step = double(delta) / 360;
            const double end = double(theta1 + delta) * direction;
            ArcTurn turn(step);
            // The matrices of transform lists keep w = 1; then the divide
            // changes nothing and is left out.
            const bool affine = arcMatrix[6] == 0 && arcMatrix[7] == 0 && arcMatrix[8] == 1;
            int segments = 0;
            for (double a = theta1 + step; end >= a * direction; a += step) {
                const QPointF unit = turn.next(a);
                double px = unit.x() * rx + cx;
                double py = unit.y() * ry + cy;
                if (affine)
                    m_path.lineTo({(arcMatrix[0] * px + arcMatrix[1] * py) + arcMatrix[2],
                                   (arcMatrix[3] * px + arcMatrix[4] * py) + arcMatrix[5]});
                else {
                    transformPoint(px, py, arcMatrix);
                    m_path.lineTo({px, py});
                }
                ++segments;
            }
            added(segments);
        }
        m_x = x2;
        m_y = y2;
    }

    PathLexer m_lexer;
    PathToken m_window[3];
    int m_available = 0;
    const Matrix &m_m;
    const bool m_identity;
    Outline &m_path;
    RenderContext &m_context;
    double m_x = 0, m_y = 0;
    double m_startX = 0, m_startY = 0;
    QPointF m_control;
    bool m_cubic = false;
    bool m_quadratic = false;
    bool m_closed = false;
    qint64 m_segments = 0;
};

} // namespace

void buildPath(QStringView data, const Matrix &m, double startX, double startY, Outline &path, bool &closed,
               RenderContext &context)
{
    path.reserve(std::size_t(std::min<qsizetype>(data.size() / 4, 1 << 20)));
    PathBuilder(data, m, path, context).run(startX, startY, closed);
}

void buildPath(QStringView data, const Matrix &m, double startX, double startY, QPainterPath &path,
               bool &closed, RenderContext &context)
{
    Outline outline;
    buildPath(data, m, startX, startY, outline, closed, context);
    outline.appendTo(path);
}

void render_path(const SvgNode &element, QPainter &painter, const Matrix &parentMatrix,
                 const StyleItem &parentStyle, RenderContext &context)
{
    const PainterStart p = startPainting(element, parentMatrix, parentStyle, context);

    const double startX = leadingNumber(LookupString(parentStyle, QStringLiteral("x"), QStringLiteral("0")));
    const double startY = leadingNumber(LookupString(parentStyle, QStringLiteral("y"), QStringLiteral("0")));
    const QString data = LookupString(p.style, QStringLiteral("d"));
    Outline path;
    bool closed = false;
    buildPath(data, p.m, startX, startY, path, closed, context);
    RenderPath(painter, path, p.style, strokeScale(p.m), closed, true, true, context);
}

} // namespace KorvantiSVGPevrin
