#include "app/app.h"
#include "app/mainmenubar.h"
#include "platform/deferredcall.h"
#include "platform/filetypegroup1.h"
#include "platform/guardedapplication.h"
#include "platform/identity.h"
#include "platform/pagescheme.h"
#include "platform/specialfolders.h"
#include "platform/unhandledexceptions.h"
#include "platform/webdrawing.h"

#include <QDir>
#include <QIcon>

int main(int argc, char **argv)
{
    // Qt 6 scales for high-resolution screens by itself.
    WebDrawing::choose();
    PageScheme::registerScheme();
    GuardedApplication application(argc, argv);
    WebDrawing::applicationMade();
    QApplication::setApplicationName(QStringLiteral("Marvolin"));
    QApplication::setApplicationVersion(Identity::version());
    QApplication::setDesktopFileName(QStringLiteral("marvolin"));

    // Window managers show the icon at 128 pixels and less; the 512-pixel
    // picture would be decoded at start-up and handed to the display server
    // with every window, 2 MB each time.
    QApplication::setWindowIcon(QIcon(QDir(SpecialFolders::resources()).filePath(QStringLiteral("images/icon128.png"))));

    FileTypeGroup1::initialize();
    App app;
    MainMenuBar::instance();
    app._ApplicationAddMenuHandlers();
    UnhandledExceptions::setHandler([&app](const UnhandledError &error) { app.UnhandledException(error); });

    // Start-up runs once the event loop does, so that everything it starts
    // (dialogs, the hand-over, timers) has a loop to run in.
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    deferCall(&app, 0, [&app, arguments]() { app.Opening(arguments); });
    const int status = application.exec();
    UnhandledExceptions::setHandler({});
    return UnhandledExceptions::exitStatus(status);
}
