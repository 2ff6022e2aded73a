#pragma once

#include <QColor>

// A colour for each appearance: current() gives the light or the dark one,
// whichever appearance is in force when it is asked (so painting code asks it
// at paint time, never keeps its answer).
class ColorGroup
{
public:
    ColorGroup() = default;

    // The same colour in light and dark appearance.
    explicit ColorGroup(const QColor &single);

    ColorGroup(const QColor &light, const QColor &dark);

    QColor light() const { return m_light; }
    QColor dark() const { return m_dark; }

    // The colour for the appearance in force now.
    QColor current() const;

    friend bool operator==(const ColorGroup &a, const ColorGroup &b)
    {
        return a.m_light == b.m_light && a.m_dark == b.m_dark;
    }

private:
    QColor m_light;
    QColor m_dark;
};
