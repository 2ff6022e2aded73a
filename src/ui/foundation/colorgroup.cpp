/*
 * Keeps a light and a dark colour and chooses between them by querying the appearance on each
 * current() call.
 */
#include "ui/foundation/colorgroup.h"

#include "ui/foundation/korvantisystemcolors.h"

ColorGroup::ColorGroup(const QColor &single)
    : m_light(single)
    , m_dark(single)
{
}

ColorGroup::ColorGroup(const QColor &light, const QColor &dark)
    : m_light(light)
    , m_dark(dark)
{
}

QColor ColorGroup::current() const
{
    return KorvantiColors::SystemAware::IsDarkMode(false) ? m_dark : m_light;
}
