#include "platform/webdrawing.h"

#include <QDir>
#include <QQuickWindow>
#include <QSGRendererInterface>

namespace WebDrawing {

bool drawsWithProcessor(const QStringList &renderNodes, const QByteArray &alwaysSoftware)
{
    const QByteArray forced = alwaysSoftware.trimmed().toLower();
    if (!forced.isEmpty() && forced != "0" && forced != "false")
        return true;
    return renderNodes.isEmpty();
}

void choose()
{
    // A scene graph the user chose stands.
    if (qEnvironmentVariableIsSet("QT_QUICK_BACKEND") || qEnvironmentVariableIsSet("QMLSCENE_DEVICE"))
        return;
    const QStringList nodes = QDir(QStringLiteral("/dev/dri")).entryList({QStringLiteral("renderD*")}, QDir::System);
    if (drawsWithProcessor(nodes, qgetenv("LIBGL_ALWAYS_SOFTWARE")))
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}

} // namespace WebDrawing
