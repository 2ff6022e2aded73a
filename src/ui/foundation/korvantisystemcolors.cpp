/*
 * Reports the desktop's colours, dark mode and motion setting as they are at the moment of the
 * call, and tells listeners when the appearance changes. A system colour typically comes from
 * paletteColor, which reads the application palette and passes the result through applyEffect. One
 * static State holds the overrides, the listeners and a kept dark-mode answer. Initialize connects
 * the notifier's appearanceChanged to onThemeChange, which renews the kept answer and then calls
 * the listeners.
 */
#include "ui/foundation/korvantisystemcolors.h"

#include "ui/foundation/korvanticolors.h"
#include "ui/foundation/korvantisuitethemenotifier.h"

#include <QGuiApplication>
#include <QPalette>
#include <QPointer>

#include <vector>

namespace KorvantiColors::MacOS {
namespace {

struct Listener
{
    AppearanceChanged call;
    // A QPointer turns null when its object dies, which alone would look the same as having no
    // context; bound tells the two apart.
    QPointer<QObject> context;
    bool bound = false; // has a context, so it dies with it
};

struct State
{
    bool isInit = false;
    // Separate from isInit because a first call without an application object finds no notifier; a
    // later Initialize can then still connect.
    bool watching = false;
    bool mIsDarkMode = false;
    std::optional<bool> darkOverride;
    std::optional<bool> reducedMotionOverride;
    std::vector<Listener> themeDelegates;
};

State &state()
{
    static State s;
    return s;
}

bool currentDarkMode()
{
    State &s = state();
    // The override comes first, then the portal, then the palette. Scheme 0 falls through to the
    // palette, while scheme 2 answers false even when the window colour is dark.
    if (s.darkOverride)
        return *s.darkOverride;
    if (auto *notifier = KorvantiSuiteThemeNotifier::instance()) {
        if (const auto scheme = notifier->colorScheme(); scheme && *scheme != 0)
            return *scheme == 1;
    }
    if (!qGuiApp)
        return false;
    return IsDark(QGuiApplication::palette().color(QPalette::Active, QPalette::Window));
}

void onThemeChange()
{
    // Renewed before the listeners run, so one that asks IsDarkMode(true) gets the new answer.
    state().mIsDarkMode = currentDarkMode();
    invokeDelegates();
}

QColor paletteColor(QPalette::ColorGroup group, QPalette::ColorRole role, SystemEffects effect)
{
    if (!qGuiApp)
        return QColor(0, 0, 0);
    const QPalette palette = QGuiApplication::palette();
    // A disabled colour is muted in two steps: taken from the Disabled group here, then given half
    // its alpha by applyEffect.
    if (effect == SystemEffects::Disabled)
        group = QPalette::Disabled;
    return applyEffect(palette.color(group, role), effect, currentDarkMode());
}

QColor paletteColor(QPalette::ColorRole role, SystemEffects effect)
{
    Initialize();
    return paletteColor(QPalette::Active, role, effect);
}

} // namespace

void Initialize()
{
    State &s = state();
    if (!s.watching) {
        if (auto *notifier = KorvantiSuiteThemeNotifier::instance()) {
            QObject::connect(notifier, &KorvantiSuiteThemeNotifier::appearanceChanged, notifier, &onThemeChange);
            s.watching = true;
        }
    }
    if (s.isInit)
        return;
    s.mIsDarkMode = currentDarkMode();
    s.isInit = true;
}

QColor applyEffect(const QColor &colour, SystemEffects effect, bool dark)
{
    // Pressed looks move away from the background: darker on light, lighter
    // on dark; the pointer-over look moves the same way, only less.
    const double towardContrast = dark ? 1 : -1;
    switch (effect) {
    case SystemEffects::None:
        return colour;
    case SystemEffects::Pressed:
        // A negative percentage lowers the HSV value: 0.5 becomes 0.6 on dark and 0.4 on light,
        // where DeepPressed makes it 0.7 or 0.3.
        return Lighten(colour, towardContrast * 10);
    case SystemEffects::DeepPressed:
        return Lighten(colour, towardContrast * 20);
    case SystemEffects::Disabled: {
        QColor faded = colour;
        faded.setAlpha(colour.alpha() / 2);
        return faded;
    }
    case SystemEffects::Rollover:
        return Lighten(colour, towardContrast * 5);
    }
    return colour;
}

QColor Accent(SystemEffects effect)
{
    return paletteColor(QPalette::Highlight, effect);
}

QColor BackgroundContentSelected(SystemEffects effect)
{
    return paletteColor(QPalette::Highlight, effect);
}

QColor BackgroundContentSelectedUnemphasized(SystemEffects effect)
{
    // Needed here because the paletteColor overload that takes a group does not set up the watch
    // itself.
    Initialize();
    return paletteColor(QPalette::Inactive, QPalette::Highlight, effect);
}

QColor BackgroundControl(SystemEffects effect)
{
    return paletteColor(QPalette::Button, effect);
}

QColor BackgroundControlSelected(SystemEffects effect)
{
    return paletteColor(QPalette::Highlight, effect);
}

QColor BackgroundUnderPage(SystemEffects effect)
{
    return paletteColor(QPalette::Mid, effect);
}

QColor TextControl(SystemEffects effect)
{
    return paletteColor(QPalette::ButtonText, effect);
}

QColor TextControlDisabled()
{
    Initialize();
    // The Disabled group without the Disabled effect keeps the palette's alpha, where
    // TextControl(SystemEffects::Disabled) halves it.
    return paletteColor(QPalette::Disabled, QPalette::ButtonText, SystemEffects::None);
}

QColor TextControlSelected(SystemEffects effect)
{
    return paletteColor(QPalette::HighlightedText, effect);
}

QColor TextLabelPrimary(SystemEffects effect)
{
    return paletteColor(QPalette::WindowText, effect);
}

QColor TextMenuItemSelected(SystemEffects effect)
{
    return paletteColor(QPalette::HighlightedText, effect);
}

QColor Highlight(SystemEffects effect)
{
    return paletteColor(QPalette::Light, effect);
}

QColor BevelLight(SystemEffects)
{
    Initialize();
    // The top byte is transparency: 0xC8 is 200, so the alpha becomes 255 - 200 = 55.
    return fromValue(0xC8FFFFFF);
}

QColor BevelLightHighlight(SystemEffects)
{
    Initialize();
    if (SystemAware::IsDarkMode(false))
        return Highlight(SystemEffects::None);
    return fromValue(0xFEFFFEFF);
}

bool IsDarkMode(bool kept)
{
    if (!kept)
        return currentDarkMode();
    // Without this an early caller would get the false that mIsDarkMode starts with.
    Initialize();
    return state().mIsDarkMode;
}

bool IsReducedMotion()
{
    const State &s = state();
    if (s.reducedMotionOverride)
        return *s.reducedMotionOverride;
    if (auto *notifier = KorvantiSuiteThemeNotifier::instance()) {
        if (const auto enabled = notifier->animationsEnabled())
            return !*enabled;
    }
    return false;
}

void AppearanceListenerAdd(AppearanceChanged listener, QObject *context)
{
    if (!listener)
        return;
    Initialize();
    state().themeDelegates.push_back(Listener{listener, context, context != nullptr});
    listener();
}

void invokeDelegates()
{
    auto &listeners = state().themeDelegates;
    // Listeners added while we call are first called at the next change.
    const size_t count = listeners.size();
    for (size_t i = 0; i < count && i < listeners.size(); ++i) {
        // A copy, because a listener that adds another can make the vector move its elements while
        // this one is still running.
        const Listener listener = listeners[i];
        if (listener.bound && !listener.context)
            continue;
        listener.call();
    }
    // Done after the loop, since removing entries inside it would shift later ones under the
    // index.
    std::erase_if(listeners, [](const Listener &l) { return l.bound && !l.context; });
}

void setDarkModeOverride(std::optional<bool> dark)
{
    Initialize();
    const bool before = currentDarkMode();
    state().darkOverride = dark;
    // Compares answers, not overrides: forcing dark on a desktop that is already dark calls no
    // listener.
    if (currentDarkMode() != before)
        onThemeChange();
}

void setReducedMotionOverride(std::optional<bool> reduced)
{
    state().reducedMotionOverride = reduced;
}

} // namespace KorvantiColors::MacOS

namespace KorvantiColors::SystemAware {

QColor Accent()
{
    return MacOS::Accent(MacOS::SystemEffects::None);
}

QColor BackgroundControl()
{
    return MacOS::BackgroundControl(MacOS::SystemEffects::None);
}

QColor BackgroundControlDisabled()
{
    return MacOS::BackgroundUnderPage(MacOS::SystemEffects::None);
}

QColor TextControl()
{
    return MacOS::TextControl(MacOS::SystemEffects::None);
}

QColor TextControlDisabled()
{
    return MacOS::TextControlDisabled();
}

QColor DarkBevelColor()
{
    MacOS::Initialize();
    return qGuiApp ? QGuiApplication::palette().color(QPalette::Active, QPalette::Dark) : QColor(0, 0, 0);
}

QColor LightBevelColor()
{
    MacOS::Initialize();
    // Falls back to white without an application object, where Highlight() gives the black of
    // paletteColor.
    return qGuiApp ? QGuiApplication::palette().color(QPalette::Active, QPalette::Light) : QColor(255, 255, 255);
}

bool IsDarkMode(bool)
{
    return MacOS::IsDarkMode(false);
}

} // namespace KorvantiColors::SystemAware
