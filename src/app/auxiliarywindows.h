#pragma once

#include "platform/unhandledexceptions.h"

#include <QImage>
#include <QString>
#include <functional>

class QWidget;

// How the shell reaches the windows it opens but does not build: each window's
// owner registers its entry point with App::setAuxiliaryWindows. Without an
// entry, About shows a plain message box, an unhandled error asks in plain
// message boxes whether to send a report, and Settings and Check for Updates
// are disabled.
struct AuxiliaryWindows
{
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
    // `silent`. Returns normally in all these cases.
    std::function<void(const QString &bundleIdentifier, const QString &feedAddress, bool silent, const QImage &icon)>
        checkForUpdates;
};
