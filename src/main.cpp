#include "platform/guardedapplication.h"

#include <QMainWindow>

int main(int argc, char **argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    GuardedApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Marvolin"));
    QApplication::setApplicationVersion(QStringLiteral(MARVOLIN_VERSION));

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Marvolin"));
    window.resize(900, 600);
    window.show();
    return app.exec();
}
