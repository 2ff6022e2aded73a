#pragma once

#include <QPainterPath>
#include <QPointF>

#include <cstdint>
#include <vector>

namespace KorvantiSVGPevrin {

// A path as the painters build it: moves, lines and curves in the order they
// were given, every point already in picture coordinates. It costs a few
// bytes per point and nothing else, so that an arc's 360 lines are cheap to
// add; filling with one colour reads it as it is (fillWithCoverage), and
// everything else the painter draws (strokes, gradients) gets the same path
// as a QPainterPath, made by the same calls.
class Outline
{
public:
    enum class Kind : std::uint8_t { Move, Line, Quad, Cubic };

    void reserve(std::size_t points)
    {
        m_kinds.reserve(points);
        m_points.reserve(points);
    }
    void moveTo(const QPointF &p)
    {
        m_kinds.push_back(Kind::Move);
        m_points.push_back(p);
    }
    void lineTo(const QPointF &p)
    {
        m_kinds.push_back(Kind::Line);
        m_points.push_back(p);
    }
    void quadTo(const QPointF &control, const QPointF &end)
    {
        m_kinds.push_back(Kind::Quad);
        m_points.push_back(control);
        m_points.push_back(end);
    }
    void cubicTo(const QPointF &control1, const QPointF &control2, const QPointF &end)
    {
        m_kinds.push_back(Kind::Cubic);
        m_points.push_back(control1);
        m_points.push_back(control2);
        m_points.push_back(end);
    }

    // One entry per call, and the points of all calls in order (one for a
    // move or a line, two for a quadratic curve, three for a cubic one).
    const std::vector<Kind> &kinds() const { return m_kinds; }
    const std::vector<QPointF> &points() const { return m_points; }
    bool isEmpty() const { return m_kinds.empty(); }

    // Makes the same calls on `path`, which thus drops what it drops
    // (duplicate points, coordinates it cannot hold).
    void appendTo(QPainterPath &path) const;
    QPainterPath toPainterPath() const;

private:
    std::vector<Kind> m_kinds;
    std::vector<QPointF> m_points;
};

} // namespace KorvantiSVGPevrin
