/*
 * Gives a test process a throwaway home folder, points its environment there, and offers helpers
 * for files, screens, waiting and provoked file errors. prepare() stores the folder's path in a
 * static that home(), cleanUp(), useScreens() and UnprivilegedFileAccess read later, so it has to
 * run before them. The Qt variables and attributes only count if they are set before QApplication
 * is constructed.
 */
#include "testenvironment.h"
#include "testpaths.h"

#include "platform/pagescheme.h"
#include "platform/specialfolders.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScreen>
#include <QWidget>

#include <csignal>
#include <cstdlib>
#include <sys/fsuid.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace TestEnvironment {
namespace {

QString &homeFolder()
{
    static QString folder;
    return folder;
}

// A variable that is set but empty counts as unset; any other value from the caller's environment
// wins over the default.
void setIfUnset(const char *name, const char *value)
{
    if (qEnvironmentVariableIsEmpty(name))
        qputenv(name, value);
}

} // namespace

void prepare()
{
    // mkdtemp() writes the final name over the X's, so this has to be a writable array, and `made`
    // points into it.
    char pattern[] = "/tmp/mvt-XXXXXX";
    const char *made = ::mkdtemp(pattern);
    if (!made) {
        std::perror("mkdtemp");
        std::exit(2);
    }
    const QString home = QString::fromLocal8Bit(made);
    homeFolder() = home;
    QDir dir(home);
    // mkpath() leaves the mode to the umask, but a runtime directory must be open to its owner
    // alone, hence the chmod of "run" after the loop.
    for (const char *sub : {".local/share", ".config", ".cache", "tmp", "run", "Downloads"})
        dir.mkpath(QString::fromLatin1(sub));
    ::chmod(QFile::encodeName(dir.filePath(QStringLiteral("run"))).constData(), 0700);

    qputenv("HOME", QFile::encodeName(home));
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath(QStringLiteral(".local/share"))));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(QStringLiteral(".config"))));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(dir.filePath(QStringLiteral(".cache"))));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir.filePath(QStringLiteral("run"))));
    qputenv("TMPDIR", QFile::encodeName(dir.filePath(QStringLiteral("tmp"))));

    // Git in tests sees neither the machine's nor the user's configuration.
    qputenv("GIT_CONFIG_NOSYSTEM", "1");
    qputenv("GIT_CONFIG_GLOBAL", QFile::encodeName(dir.filePath(QStringLiteral(".gitconfig"))));
    // Makes git fail instead of waiting at a terminal for credentials.
    qputenv("GIT_TERMINAL_PROMPT", "0");
    qputenv("GIT_AUTHOR_NAME", "Marvolin Test");
    qputenv("GIT_AUTHOR_EMAIL", "test@marvolin.invalid");
    qputenv("GIT_COMMITTER_NAME", "Marvolin Test");
    qputenv("GIT_COMMITTER_EMAIL", "test@marvolin.invalid");

    setIfUnset("QT_QPA_PLATFORM", "offscreen");
    // Chromium refuses to start as root while its sandbox is on.
    if (::geteuid() == 0)
        setIfUnset("QTWEBENGINE_DISABLE_SANDBOX", "1");
    setIfUnset("QTWEBENGINE_CHROMIUM_FLAGS",
               "--disable-gpu --disable-background-networking --disable-component-update "
               "--no-first-run --disable-sync");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    PageScheme::registerScheme();

    SpecialFolders::setResources(QStringLiteral(MARVOLIN_TEST_RESOURCES_DIR));
}

QString home()
{
    return homeFolder();
}

void cleanUp()
{
    // An empty path must stop here: QDir("") means the current directory, which would then be
    // deleted recursively.
    if (homeFolder().isEmpty() || qEnvironmentVariableIsSet("MARVOLIN_KEEP_TEST_HOME"))
        return;
    QDir(homeFolder()).removeRecursively();
}

QString writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
        qFatal("Test fixture: cannot write %s", qPrintable(path));
    return path;
}

void useScreens(const QList<qreal> &scales)
{
    // The comparison is with the bare name, so a value that already carries a configuration file,
    // as after an earlier call, is left alone.
    if (qgetenv("QT_QPA_PLATFORM") != "offscreen")
        return;
    QJsonArray screens;
    for (int i = 0; i < scales.size(); ++i) {
        // Screens are 1400 wide and start at 1400 * i, so scales {1, 2} give screen0 at x = 0 and
        // screen1 at x = 1400, touching without overlap.
        screens.append(QJsonObject{{QStringLiteral("name"), QStringLiteral("screen%1").arg(i)},
                                   {QStringLiteral("x"), 1400 * i},
                                   {QStringLiteral("y"), 0},
                                   {QStringLiteral("width"), 1400},
                                   {QStringLiteral("height"), 900},
                                   {QStringLiteral("logicalDpi"), 96},
                                   {QStringLiteral("logicalBaseDpi"), 96},
                                   {QStringLiteral("dpr"), scales.at(i)}});
    }
    const QString config = writeFile(QDir(home()).filePath(QStringLiteral("screens.json")),
                                     QJsonDocument(QJsonObject{{QStringLiteral("screens"), screens}}).toJson());
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config));
}

bool placeOnScreen(QWidget *window, qreal scale)
{
    for (QScreen *screen : QGuiApplication::screens()) {
        if (!qFuzzyCompare(screen->devicePixelRatio(), scale))
            continue;
        window->setScreen(screen);
        window->move(screen->geometry().topLeft() + QPoint(20, 20));
        return true;
    }
    return false;
}

bool waitFor(const std::function<bool()> &condition, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    // The condition is tested before the deadline, so one that already holds succeeds even with a
    // timeout of 0.
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // processEvents() does not reliably carry out deleteLater() outside a running event loop,
        // so a condition that waits for an object's destruction needs this explicit delivery.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QTest::qWait(5);
    }
    return true;
}

void rewriteFile(const QString &path, const QByteArray &content, int secondsAhead)
{
    QFile out(path);
    // flush() comes before setFileTime() because a buffered write reaching the file afterwards
    // would set the modification time back to now.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(content) != content.size() || !out.flush()
        || !out.setFileTime(QDateTime::currentDateTime().addSecs(secondsAhead), QFileDevice::FileModificationTime))
        qFatal("Test fixture: cannot rewrite %s", qPrintable(path));
}

QString withSmallFileLimit(const std::function<QString()> &write)
{
    struct rlimit saved {};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    // SIGXFSZ ends the process by default; while it is ignored, a write past the limit fails with
    // EFBIG and `write` can report it.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Only the soft limit drops, since an unprivileged process could not raise a lowered hard
    // limit again. Writing 100 bytes to a new file stores 64, and the next attempt fails.
    small.rlim_cur = 64;
    ::setrlimit(RLIMIT_FSIZE, &small);
    const QString reason = write();
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);
    return reason;
}

namespace {

// The user and group "nobody".
constexpr uid_t unprivilegedId = 65534;

} // namespace

// The chmod comes first because, once the filesystem user is no longer root, this thread may not
// change the mode of root's folder. The destructor goes the other way round: identity first, then
// the mode.
UnprivilegedFileAccess::UnprivilegedFileAccess()
{
    if (::geteuid() != 0)
        return;
    ::chmod(QFile::encodeName(home()).constData(), 0711);
    ::setfsgid(unprivilegedId);
    ::setfsuid(unprivilegedId);
    m_dropped = true;
}

UnprivilegedFileAccess::~UnprivilegedFileAccess()
{
    if (!m_dropped)
        return;
    ::setfsuid(0);
    ::setfsgid(0);
    ::chmod(QFile::encodeName(home()).constData(), 0700);
}

} // namespace TestEnvironment
