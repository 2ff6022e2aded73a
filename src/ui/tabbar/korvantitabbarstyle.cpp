/*
 * Copies tab bar styles and fills them from the system's colours. ForSystem loads a new style once
 * and then registers a listener that runs loadSystemValues again on the same object, so whoever
 * shares the style finds the new values at the next read. Each load overwrites the colours, border
 * width and border radius, so custom values there last until the next one; text attributes and
 * overflow measures are left alone.
 */
#include "ui/tabbar/korvantitabbarstyle.h"

#include "ui/foundation/korvanticolors.h"
#include "ui/foundation/korvantisystemcolors.h"

#include <QObject>

std::shared_ptr<KorvantiTabBarStyle> KorvantiTabBarStyle::Clone() const
{
    // IsSystemAdaptive is copied with the other values, but ListenerBinding's copy constructor
    // leaves the new owner empty, so the appearance listener keeps serving the original and not
    // the copy.
    return std::make_shared<KorvantiTabBarStyle>(*this);
}

void KorvantiTabBarStyle::loadSystemValues()
{
    using namespace KorvantiColors::MacOS;
    const auto none = SystemEffects::None;
    // A set but fully transparent colour. An empty one would hand the choice back to the
    // renderer's built-in fill.
    const ColorGroup invisible(KorvantiColors::SetAlphaChannel(QColor(0, 0, 0), 255));

    // A width of 0 makes the renderer skip the border, so the BorderColor loaded below shows only
    // if the width is raised after loading.
    BorderWidth = 0.0;
    BorderRadius = 0;
    DropIndicatorColor = ColorGroup(KorvantiColors::SystemAware::Accent());
    BackgroundColor = ColorGroup(BackgroundUnderPage(none));
    BorderColor = ColorGroup(BevelLight(none));
    ItemBackgroundColor = ColorGroup(BackgroundContentSelectedUnemphasized(none));
    ItemBackgroundColorHover = ColorGroup(BackgroundContentSelected(none));
    ItemBackgroundColorSelected = ColorGroup(Accent(none));
    ItemBorderColor = ColorGroup(BevelLightHighlight(none));
    ItemBorderColorHover = ColorGroup(BevelLightHighlight(SystemEffects::Rollover));
    ItemBorderColorSelected = ColorGroup(BevelLightHighlight(none));
    ItemCloseButtonBackgroundColor = invisible;
    ItemCloseButtonBackgroundColorHover = ColorGroup(BackgroundControl(none));
    ItemCloseButtonBackgroundColorSelected = invisible;
    ItemCloseButtonForegroundColor = ColorGroup(TextLabelPrimary(none));
    ItemCloseButtonForegroundColorHover = ColorGroup(TextLabelPrimary(none));
    ItemCloseButtonForegroundColorSelected = ColorGroup(TextLabelPrimary(none));
    ItemForegroundColor = ColorGroup(TextControl(none));
    ItemForegroundColorHover = ColorGroup(TextControlSelected(none));
    ItemForegroundColorSelected = ColorGroup(TextMenuItemSelected(none));
    OverflowBackgroundColor = ColorGroup(BackgroundContentSelectedUnemphasized(none));
    OverflowBackgroundColorHover = ColorGroup(Accent(none));
    OverflowBackgroundColorPressed = ColorGroup(BackgroundContentSelected(none));
    OverflowBorderColor = ColorGroup(BevelLightHighlight(none));
    // Copies the value assigned just above, so the normal border colour must be loaded first.
    OverflowBorderColorHover = OverflowBorderColor;
    OverflowBorderColorPressed = OverflowBorderColor;
    OverflowForegroundColor = ColorGroup(TextControl(none));
    OverflowForegroundColorHover = ColorGroup(TextControlSelected(none));
    OverflowForegroundColorPressed = ColorGroup(TextMenuItemSelected(none));
}

std::shared_ptr<KorvantiTabBarStyle> KorvantiTabBarStyle::ForSystem()
{
    auto style = std::make_shared<KorvantiTabBarStyle>();
    style->IsSystemAdaptive = true;
    style->loadSystemValues();
    // The listener list outlives every style; bound to an object the style
    // owns, the listener is dropped with the style instead of calling into it.
    style->m_listener.owner = std::make_unique<QObject>();
    // The listener captures a plain pointer on purpose: a captured shared_ptr would keep the style
    // alive for as long as the listener exists, and the owner that ends the listener would never
    // be destroyed.
    KorvantiTabBarStyle *raw = style.get();
    KorvantiColors::MacOS::AppearanceListenerAdd([raw]() { raw->loadSystemValues(); },
                                                 style->m_listener.owner.get());
    return style;
}
