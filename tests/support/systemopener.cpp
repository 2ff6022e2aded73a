/*
 * Collects the URLs of the listed schemes from QDesktopServices, which finds the slot by the
 * string "open", so both must be renamed together.
 */
#include "systemopener.h"

#include <QDesktopServices>

SystemOpener::SystemOpener(const QStringList &schemes)
    : m_schemes(schemes)
{
    for (const QString &scheme : m_schemes)
        QDesktopServices::setUrlHandler(scheme, this, "open");
}

SystemOpener::~SystemOpener()
{
    for (const QString &scheme : m_schemes)
        QDesktopServices::unsetUrlHandler(scheme);
}

void SystemOpener::open(const QUrl &url)
{
    opened << url;
}
