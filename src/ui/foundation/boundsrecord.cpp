/*
 * Keeps window bounds as JSON text in the settings and fits bounds to the connected screens.
 * Reading and writing build the same key from the settings name. Writing checks for itself whether
 * bounds are remembered; reading does not, so a caller that honours the setting asks remembered()
 * first.
 */
#include "ui/foundation/boundsrecord.h"

#include "platform/settingsprovider.h"
#include "ui/foundation/screenplacement.h"

#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScreen>

namespace {

QString settingsKey(const QString &settingsName)
{
    return QStringLiteral("windowPosition") + settingsName;
}

} // namespace

bool BoundsRecord::remembered(const QString &settingsName)
{
    return !settingsName.isEmpty()
           && SettingsProvider::instance()->LookupBoolean(QStringLiteral("rememberWindowPosition"), true);
}

std::optional<BoundsRecord::Record> BoundsRecord::read(const QString &settingsName)
{
    const QString text = SettingsProvider::instance()->Lookup(settingsKey(settingsName), QStringLiteral("{}"));
    const QJsonObject record = QJsonDocument::fromJson(text.toUtf8()).object();
    // All four numbers must be there, while a missing isMaximized counts as false. Text that is
    // not a JSON object parses to an empty object and fails at "left".
    for (const char *member : {"left", "top", "width", "height"}) {
        if (!record.value(QLatin1String(member)).isDouble())
            return std::nullopt;
    }
    return Record{QRect(int(record.value(QLatin1String("left")).toInteger()),
                        int(record.value(QLatin1String("top")).toInteger()),
                        int(record.value(QLatin1String("width")).toInteger()),
                        int(record.value(QLatin1String("height")).toInteger())),
                  record.value(QLatin1String("isMaximized")).toBool(false)};
}

void BoundsRecord::write(const QString &settingsName, const Record &record)
{
    if (!remembered(settingsName))
        return;
    // Width and height are stored, not right and bottom, to match the QRect constructor used in
    // read().
    const QString text = QStringLiteral("{\"isMaximized\":%1,\"left\":%2,\"top\":%3,\"width\":%4,\"height\":%5}")
                             .arg(record.maximized ? QStringLiteral("true") : QStringLiteral("false"))
                             .arg(record.bounds.left())
                             .arg(record.bounds.top())
                             .arg(record.bounds.width())
                             .arg(record.bounds.height());
    SettingsProvider::instance()->setValue(settingsKey(settingsName), text);
}

std::optional<QRect> BoundsRecord::nearestDisplay(const QRect &bounds, bool centre)
{
    // Each screen is passed with its full area and with the part left free by taskbars and the
    // like.
    QList<ScreenPlacement::Screen> screens;
    for (const QScreen *screen : QGuiApplication::screens())
        screens.append({QRectF(screen->geometry()), QRectF(screen->availableGeometry())});
    if (const auto placed = ScreenPlacement::nearestDisplay(QRectF(bounds), screens, centre))
        return placed->toRect();
    return std::nullopt;
}
