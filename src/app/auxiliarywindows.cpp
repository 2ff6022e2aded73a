#include "app/auxiliarywindows.h"

#include "app/app.h"
#include "windows/windowerrorreport.h"

AuxiliaryWindows AuxiliaryWindows::program(App *app)
{
    AuxiliaryWindows windows;
    windows.reportError = [app](const UnhandledError &error) { new windowErrorReport(error, app->sentry()); };
    return windows;
}
