#include "platform/webdrawing.h"

#include <QCoreApplication>
#include <QDir>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include <utility>

namespace {

const char glIntegration[] = "QT_XCB_GL_INTEGRATION";

// Whether choose() put the variable into the environment.
bool glIntegrationSet = false;

} // namespace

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
    const bool chosen = qEnvironmentVariableIsSet("QT_QUICK_BACKEND") || qEnvironmentVariableIsSet("QMLSCENE_DEVICE");
    const QStringList nodes = QDir(QStringLiteral("/dev/dri")).entryList({QStringLiteral("renderD*")}, QDir::System);
    if (!chosen && drawsWithProcessor(nodes, qgetenv("LIBGL_ALWAYS_SOFTWARE"))) {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        // No OpenGL on the X display at all: the web engine still makes the
        // context its views would share, and that alone would load the
        // software OpenGL with its compiler (some 40 MB, and a tenth of a
        // second at start-up).
        if (!qEnvironmentVariableIsSet(glIntegration)) {
            qputenv(glIntegration, "none");
            glIntegrationSet = true;
        }
        return;
    }
    // The web views share one OpenGL context.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

void applicationMade()
{
    // The display connection has read it; programs started from here on
    // (a link opened in another program) draw as they would anyway.
    if (std::exchange(glIntegrationSet, false))
        qunsetenv(glIntegration);
}

} // namespace WebDrawing
