#include "svg/render/pathpainter.h"

#include "svg/render/fillstroke.h"
#include "svg/render/paintercontract.h"
#include "svg/style/svgexception.h"
#include "svg/style/svgnumber.h"

#include <QPainter>

#include <cmath>

namespace KorvantiSVGPevrin {

QList<QStringView> tokenizePathData(QStringView data)
{
    // Tokens are runs of adjacent characters, so each is kept as its start
    // and length and turned into a view at the end.
    struct Span
    {
        qsizetype start;
        qsizetype length;
    };
    QList<Span> spans;
    spans.reserve(data.size() / 2 + 1);
    spans.append({0, 0});
    auto last = [&]() -> Span & { return spans.last(); };
    auto startNew = [&](qsizetype at, qsizetype length) { spans.append({at, length}); };

    for (qsizetype i = 0; i < data.size(); ++i) {
        const QChar c = data[i];
        const ushort u = c.unicode();
        const bool digit = u >= '0' && u <= '9';
        const bool exponent = u == 'e' || u == 'E';
        if (u == ' ' || u == ',' || c.isSpace()) {
            if (last().length > 0)
                startNew(i + 1, 0);
        } else if (u == '-') {
            if (last().length == 0) {
                last() = {i, 1};
            } else {
                const ushort previous = data[last().start + last().length - 1].unicode();
                if (previous == 'e' || previous == 'E')
                    ++last().length;
                else
                    startNew(i, 1);
            }
        } else if (u == '.') {
            if (data.mid(last().start, last().length).contains(QLatin1Char('.')))
                startNew(i, 1);
            else if (last().length == 0)
                last() = {i, 1};
            else
                ++last().length;
        } else if (digit || exponent) {
            if (last().length == 0)
                last() = {i, 1};
            else
                ++last().length;
        } else {
            if (last().length > 0)
                startNew(i, 1);
            else
                last() = {i, 1};
            startNew(i + 1, 0);
        }
    }
    if (last().length == 0)
        spans.removeLast();

    QList<QStringView> tokens;
    tokens.reserve(spans.size());
    for (const Span &span : spans)
        tokens.append(data.mid(span.start, span.length));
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

// The interpreter's state for one path element.
class PathBuilder
{
public:
    PathBuilder(const QList<QStringView> &tokens, const Matrix &m, QPainterPath &path, RenderContext &context)
        : m_tokens(tokens), m_m(m), m_path(path), m_context(context)
    {
    }

    void run(double startX, double startY, bool &closed)
    {
        m_x = startX;
        m_y = startY;
        const QPointF start = mapped(m_x, m_y);
        m_path.moveTo(start);
        m_closed = false;
        const qsizetype count = m_tokens.size();
        for (m_i = 0; m_i < count; ++m_i) {
            const QStringView token = m_tokens[m_i];
            const QChar command = token.size() == 1 ? token[0] : QChar();
            if (!command.isNull() && isCommand(command.unicode())) {
                runCommand(command.unicode());
            } else if (isNumeric(token)) {
                throw SVGException(QStringLiteral("Expected path command: ") + token.toString(), 2);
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

    double next()
    {
        ++m_i;
        if (m_i >= m_tokens.size())
            throw RuntimeException(QStringLiteral("The path data ends in the middle of a segment."));
        return leadingNumber(m_tokens[m_i]);
    }

    bool repeats(qsizetype margin) const
    {
        const qsizetype lastIndex = m_tokens.size() - 1;
        return m_i < lastIndex - margin && isNumeric(m_tokens[m_i + 1]);
    }

    QPointF mapped(double x, double y) const
    {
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
            bool first = true;
            do {
                double x = next();
                double y = next();
                if (relative) {
                    x += m_x;
                    y += m_y;
                }
                if (first) {
                    m_path.moveTo(mapped(x, y));
                    m_startX = x;
                    m_startY = y;
                    m_x = x;
                    m_y = y;
                    m_cubic = m_quadratic = false;
                    added(1);
                } else {
                    lineTo(x, y);
                }
                first = false;
            } while (repeats(1));
            break;
        }
        case 'L':
        case 'l':
            do {
                double x = next();
                double y = next();
                if (relative) {
                    x += m_x;
                    y += m_y;
                }
                lineTo(x, y);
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
                const double ox = relative ? m_x : 0;
                const double oy = relative ? m_y : 0;
                const double x1 = next() + ox, y1 = next() + oy;
                const double x2 = next() + ox, y2 = next() + oy;
                const double x = next() + ox, y = next() + oy;
                const QPointF c2 = mapped(x2, y2);
                m_path.cubicTo(mapped(x1, y1), c2, mapped(x, y));
                m_control = c2;
                m_x = x;
                m_y = y;
                m_cubic = true;
                m_quadratic = false;
                added(1);
            } while (repeats(0));
            break;
        case 'S':
        case 's':
            do {
                const double ox = relative ? m_x : 0;
                const double oy = relative ? m_y : 0;
                const double x2 = next() + ox, y2 = next() + oy;
                const double x = next() + ox, y = next() + oy;
                const QPointF current = mapped(m_x, m_y);
                const QPointF c1 = m_cubic ? 2 * current - m_control : current;
                const QPointF c2 = mapped(x2, y2);
                m_path.cubicTo(c1, c2, mapped(x, y));
                m_control = c2;
                m_x = x;
                m_y = y;
                m_cubic = true;
                m_quadratic = false;
                added(1);
            } while (repeats(0));
            break;
        case 'Q':
        case 'q':
            do {
                const double ox = relative ? m_x : 0;
                const double oy = relative ? m_y : 0;
                const double x1 = next() + ox, y1 = next() + oy;
                const double x = next() + ox, y = next() + oy;
                const QPointF c = mapped(x1, y1);
                m_path.quadTo(c, mapped(x, y));
                m_control = c;
                m_x = x;
                m_y = y;
                m_quadratic = true;
                m_cubic = false;
                added(1);
            } while (repeats(0));
            break;
        case 'T':
        case 't':
            do {
                double x = next();
                double y = next();
                if (relative) {
                    x += m_x;
                    y += m_y;
                }
                const QPointF current = mapped(m_x, m_y);
                const QPointF c = m_quadratic ? 2 * current - m_control : current;
                m_path.quadTo(c, mapped(x, y));
                m_control = c;
                m_x = x;
                m_y = y;
                m_quadratic = true;
                m_cubic = false;
                added(1);
            } while (repeats(0));
            break;
        case 'A':
        case 'a':
            do {
                const double rx = next(), ry = next(), angle = next();
                const int largeArc = truncateToInt(next(), -2, 2);
                const int sweep = truncateToInt(next(), -2, 2);
                double x = next();
                double y = next();
                if (relative) {
                    x += m_x;
                    y += m_y;
                }
                arc(rx, ry, angle, largeArc, sweep, x, y);
            } while (repeats(0));
            break;
        case 'Z':
        case 'z':
            m_x = m_startX;
            m_y = m_startY;
            m_cubic = m_quadratic = false;
            break;
        }
        const QStringView lastRead = m_tokens[m_i];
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
            const double direction = delta > 0 ? 1 : -1;
            const double step = delta / 360.0;
            const Matrix arcMatrix = matrixMultiply(
                m_m, matrixMultiply(matrixMultiply(translationMatrix(cx, cy), rotationMatrix(57.2958 * phi)),
                                    translationMatrix(-cx, -cy)));
            const double end = double(theta1 + delta) * direction;
            int segments = 0;
            for (double a = theta1 + step; end >= a * direction && segments < 361; a += step, ++segments) {
                double px = std::cos(a * kDegreesToRadians) * rx + cx;
                double py = std::sin(a * kDegreesToRadians) * ry + cy;
                transformPoint(px, py, arcMatrix);
                m_path.lineTo(px, py);
            }
            added(segments);
        }
        m_x = x2;
        m_y = y2;
    }

    const QList<QStringView> &m_tokens;
    const Matrix &m_m;
    QPainterPath &m_path;
    RenderContext &m_context;
    qsizetype m_i = 0;
    double m_x = 0, m_y = 0;
    double m_startX = 0, m_startY = 0;
    QPointF m_control;
    bool m_cubic = false;
    bool m_quadratic = false;
    bool m_closed = false;
    qint64 m_segments = 0;
};

} // namespace

void buildPath(QStringView data, const Matrix &m, double startX, double startY, QPainterPath &path,
               bool &closed, RenderContext &context)
{
    const QList<QStringView> tokens = tokenizePathData(data);
    path.reserve(int(std::min<qsizetype>(tokens.size(), 1 << 20)));
    PathBuilder(tokens, m, path, context).run(startX, startY, closed);
}

void render_path(const SvgNode &element, QPainter &painter, const Matrix &parentMatrix,
                 const StyleItem &parentStyle, RenderContext &context)
{
    const PainterStart p = startPainting(element, parentMatrix, parentStyle, context);

    const double startX = leadingNumber(LookupString(parentStyle, QStringLiteral("x"), QStringLiteral("0")));
    const double startY = leadingNumber(LookupString(parentStyle, QStringLiteral("y"), QStringLiteral("0")));
    const QString data = LookupString(p.style, QStringLiteral("d"));
    QPainterPath path;
    bool closed = false;
    buildPath(data, p.m, startX, startY, path, closed, context);
    RenderPath(painter, path, p.style, strokeScale(p.m), closed, true, true, context);
}

} // namespace KorvantiSVGPevrin
