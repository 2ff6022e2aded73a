#pragma once

#include "platform/unhandledexceptions.h"

#include <QImage>
#include <QString>
#include <functional>

class App;
class QWidget;

// How the shell reaches the windows it opens but does not build. The
// application object starts with the program's own windows (program()); tests
// register stand-ins of their own with App::setAuxiliaryWindows. Without an
// entry, About shows a plain message box and Settings and Check for Updates
// are disabled.
struct AuxiliaryWindows
{
    // The program's windows, reaching `app` for the crash-report client.
    static AuxiliaryWindows program(App *app);

    // Shows the single settings window modally over `parent` (nullptr allowed).
    std::function<void(QWidget *parent)> showSettings;
    // Shows the single about window.
    std::function<void()> showAbout;
    // Shows the error-report window for an unhandled error; it offers to send
    // the report through App::sentry() and then ends the program with the
    // error's number (never 0).
    std::function<void(const UnhandledError &error)> reportError;
    // The updater's check: probes `feedAddress` and, when the feed is there,
    // opens the updater window; says the server is unavailable unless
    // `silent`. Returns normally in all these cases. `icon` is read when the
    // window is made.
    std::function<void(const QString &bundleIdentifier, const QString &feedAddress, bool silent,
                       const std::function<QImage()> &icon)>
        checkForUpdates;
};
