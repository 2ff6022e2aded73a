/*
 * Fills the table of callbacks through which the shell opens its settings, about, error-report and
 * updater windows. Nothing is opened here: each window is made or fetched when its entry is
 * called.
 */
#include "app/auxiliarywindows.h"

#include "app/app.h"
#include "platform/identity.h"
#include "windows/korvantiupdater.h"
#include "windows/windowabout.h"
#include "windows/windowerrorreport.h"
#include "windows/windowsettings.h"

AuxiliaryWindows AuxiliaryWindows::program(App *app)
{
    AuxiliaryWindows windows;
    // The crash-report client is read when the error arrives, so it is null if start-up has not
    // set it up yet.
    windows.reportError = [app](const UnhandledError &error) { new windowErrorReport(error, app->sentry()); };
    windows.showAbout = []() {
        windowAbout::Facts facts;
        facts.icon = &App::icon512;
        facts.version = Identity::version();
        facts.built = App::BuildDateTime();
        facts.homePage = QUrl(QStringLiteral(MARVOLIN_HOME_PAGE));
        windowAbout *window = windowAbout::instance(facts);
        window->show();
        window->raise();
        window->activateWindow();
    };
    windows.showSettings = [](QWidget *parent) {
        windowSettings *window = windowSettings::instance();
        // Over the front main window, when there is one.
        if (parent && window->parentWidget() != parent)
            window->setParent(parent, window->windowFlags());
        window->ShowModal();
    };
    windows.checkForUpdates = [app](const QString &bundleIdentifier, const QString &feedAddress, bool silent,
                                     const std::function<QImage()> &icon) {
        // The installer is open: the program quits as Quit does, asking
        // about unsaved documents.
        KorvantiUpdater::setQuitHandler([app]() { app->quit(); });
        // Runs after the quit handler is set, so the handler is in place for whatever the check
        // opens.
        KorvantiUpdater::Check(bundleIdentifier, feedAddress, silent, icon);
    };
    return windows;
}
