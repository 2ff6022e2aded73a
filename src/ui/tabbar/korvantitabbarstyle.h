#pragma once

#include "ui/foundation/colorgroup.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

// The colours, border measures and text attributes with which a tab bar and its
// tabs are painted. It paints nothing and asks no one to repaint: the renderer
// reads it at every paint. A colour left empty keeps the renderer's built-in
// colour. A bar holds one style through its renderer; a tab may carry its own;
// a style may be shared.
class KorvantiTabBarStyle
{
public:
    using Colour = std::optional<ColorGroup>;

    KorvantiTabBarStyle() = default;
    KorvantiTabBarStyle(const KorvantiTabBarStyle &) = default;
    KorvantiTabBarStyle &operator=(const KorvantiTabBarStyle &) = default;
    virtual ~KorvantiTabBarStyle() = default;

    Colour BackgroundColor;          // the strip behind its tabs
    Colour BorderColor;              // the strip's border line
    qint64 BorderRadius = 0;         // corner diameter of the strip's background, border and veil
    double BorderWidth = 1.0;        // pen size of the strip's border
    Colour DropIndicatorColor;       // where a dragged tab will land
    bool IsSystemAdaptive = false;   // reloaded from the system before every paint
    Colour ItemBackgroundColor;      // tab fill: normal, hover and selected looks
    Colour ItemBackgroundColorHover;
    Colour ItemBackgroundColorSelected;
    Colour ItemBorderColor;          // tab outline
    Colour ItemBorderColorHover;
    Colour ItemBorderColorSelected;
    Colour ItemCloseButtonBackgroundColor; // close box fill
    Colour ItemCloseButtonBackgroundColorHover;
    Colour ItemCloseButtonBackgroundColorSelected;
    Colour ItemCloseButtonForegroundColor; // close box cross
    Colour ItemCloseButtonForegroundColorHover;
    Colour ItemCloseButtonForegroundColorSelected;
    Colour ItemForegroundColor;      // tab title
    Colour ItemForegroundColorHover;
    Colour ItemForegroundColorSelected;
    Colour OverflowBackgroundColor;  // overflow button fill: normal, hover and pressed looks
    Colour OverflowBackgroundColorHover;
    Colour OverflowBackgroundColorPressed;
    Colour OverflowBorderColor;      // overflow button outline
    Colour OverflowBorderColorHover;
    Colour OverflowBorderColorPressed;
    qint64 OverflowBorderRadius = -1; // outline corner diameter; below 0 keeps the built-in 4
    qint64 OverflowBorderWidth = -1;  // outline pen size; below 0 keeps the bar's scale factor
    Colour OverflowForegroundColor;  // overflow button arrow
    Colour OverflowForegroundColorHover;
    Colour OverflowForegroundColorPressed;
    bool TextBold = false;
    QString TextFont = QStringLiteral("System"); // "System": the bar's own font
    bool TextItalic = false;
    qint64 TextSize = 0;                         // points; 0: the bar's own size
    bool TextUnderline = false;

    // A new style with the same values. The copy is a plain style even when this
    // is a subclass, and it is not registered for appearance changes.
    virtual std::shared_ptr<KorvantiTabBarStyle> Clone() const;

    // Fills the colours, the border width and the border radius from the
    // system's colours for the appearance in force now.
    virtual void loadSystemValues();

    // A style that follows the system appearance: loaded now, reloaded at every
    // appearance change for as long as it lives, and before every paint.
    static std::shared_ptr<KorvantiTabBarStyle> ForSystem();

private:
    // Binds the appearance listener of ForSystem to one style's life, so that a
    // change after the style is gone calls nothing. Copies start unbound: a
    // copy is not registered.
    struct ListenerBinding
    {
        ListenerBinding() = default;
        ListenerBinding(const ListenerBinding &) {}
        ListenerBinding &operator=(const ListenerBinding &) { return *this; }
        std::unique_ptr<QObject> owner;
    };
    ListenerBinding m_listener;
};
