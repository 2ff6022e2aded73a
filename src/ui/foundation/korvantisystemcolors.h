#pragma once

#include <QColor>
#include <QtGlobal>

#include <functional>
#include <optional>

class QObject;

// The desktop's own colours and appearance state, taken from the application
// palette, with dark mode from the desktop portal's colour scheme where one
// answers, else from the palette's window colour. No colour is cached: a
// control that repaints after an appearance change gets the new colours.
namespace KorvantiColors::MacOS {

// Variants of a system colour (the pressed, disabled or pointer-over look).
enum class SystemEffects : qint64 { None = 0, Pressed = 1, DeepPressed = 2, Disabled = 3, Rollover = 4 };

// Called without arguments whenever the appearance may have changed.
using AppearanceChanged = std::function<void()>;

// Sets up the appearance watch; every function that needs it calls it.
void Initialize();

QColor Accent(SystemEffects effect = SystemEffects::None);
QColor BackgroundContentSelected(SystemEffects effect = SystemEffects::None);
QColor BackgroundContentSelectedUnemphasized(SystemEffects effect = SystemEffects::None);
QColor BackgroundControl(SystemEffects effect = SystemEffects::None);
QColor BackgroundControlSelected(SystemEffects effect = SystemEffects::None);
QColor BackgroundUnderPage(SystemEffects effect = SystemEffects::None);
QColor TextControl(SystemEffects effect = SystemEffects::None);
QColor TextControlDisabled();
QColor TextControlSelected(SystemEffects effect = SystemEffects::None);
QColor TextLabelPrimary(SystemEffects effect = SystemEffects::None);
QColor TextMenuItemSelected(SystemEffects effect = SystemEffects::None);
QColor Highlight(SystemEffects effect = SystemEffects::None);

// A translucent white for bevel edges (the effect plays no part).
QColor BevelLight(SystemEffects effect = SystemEffects::None);

// The highlight in the dark appearance, a nearly transparent white in the light
// one (the effect plays no part).
QColor BevelLightHighlight(SystemEffects effect = SystemEffects::None);

// With `kept` true, the dark-mode answer kept since set-up or the last
// appearance change; with false, the answer for the appearance in force now.
bool IsDarkMode(bool kept);

// Whether the desktop asks for reduced motion (animations switched off).
bool IsReducedMotion();

// Appends a listener and calls it once at once, so that it starts from the
// current appearance; afterwards it is called at every appearance change, in
// the order listeners were added. With a context, the listener is dropped when
// the context is destroyed (it would otherwise call into a dead object).
void AppearanceListenerAdd(AppearanceChanged listener, QObject *context = nullptr);

// Calls every listener once, in the order they were added.
void invokeDelegates();

// The colour with a system effect applied, for the given appearance.
QColor applyEffect(const QColor &colour, SystemEffects effect, bool dark);

// Forces dark (true) or light (false) for tests, or follows the desktop again
// (empty). Listeners hear of a change of the answer.
void setDarkModeOverride(std::optional<bool> dark);

// Forces the reduced-motion answer for tests, or follows the desktop again.
void setReducedMotionOverride(std::optional<bool> reduced);

} // namespace KorvantiColors::MacOS

// The argument-free front that the search field and the link control use.
namespace KorvantiColors::SystemAware {

QColor Accent();
QColor BackgroundControl();
QColor BackgroundControlDisabled();
QColor TextControl();
QColor TextControlDisabled();

// The shadow and the highlight edges of raised controls, for the appearance in
// force now.
QColor DarkBevelColor();
QColor LightBevelColor();

// The answer for the appearance in force now, whatever the argument.
bool IsDarkMode(bool kept);

} // namespace KorvantiColors::SystemAware
