#pragma once

#include <QApplication>
#include <QString>
#include <QtTest>

#include <functional>

// Every test process runs in a home of its own: before QApplication starts, HOME,
// the XDG folders and TMPDIR point into a fresh temporary folder, so no test reads
// or writes the user's settings, temporary files or Downloads. The folder is kept
// short because Unix socket paths inside it are limited to about 107 bytes.
namespace TestEnvironment {

// Prepares the environment; call first thing in main().
void prepare();

// The temporary home of this test process.
QString home();

// Removes the temporary home (unless MARVOLIN_KEEP_TEST_HOME is set).
void cleanUp();

// Writes `content` to the file at `path`, making its folders; returns `path`.
// A file that cannot be written ends the test process.
QString writeFile(const QString &path, const QByteArray &content);

// Gives the headless display one screen per scale factor, side by side, each
// 1400 x 900 points; call after prepare() and before QApplication starts. Does
// nothing on another platform than offscreen.
void useScreens(const QList<qreal> &scales);

// Puts `window` on the first screen of that scale factor; false when there is
// none.
bool placeOnScreen(QWidget *window, qreal scale);

// How long a test waits for something that must happen: enough for a page
// or a process on two cores that other work keeps busy. Only a failing test
// waits that long; a passing one goes on as soon as the thing has happened.
inline constexpr int waitLimitMs = 60000;

// Spins the event loop until `condition` holds or `timeoutMs` passes.
bool waitFor(const std::function<bool()> &condition, int timeoutMs = waitLimitMs);

// Rewrites the file at `path` in place, as another program would, and gives
// it a modification time `secondsAhead` from now, so that the rewrite shows
// however fast it follows a reading.
void rewriteFile(const QString &path, const QByteArray &content, int secondsAhead);

// Runs `write` with files limited to 64 bytes, so that a longer write stops
// half-way as on a full disk; returns what `write` returns.
QString withSmallFileLimit(const std::function<QString()> &write);

// While it lives, this thread's file accesses are checked as an unprivileged
// user's when the test runs as root, whom no permission bit stops; otherwise
// it changes nothing. The test's home is made passable (not readable) for
// that user meanwhile, so that files beneath it are reached and their own
// permission bits decide.
class UnprivilegedFileAccess
{
public:
    UnprivilegedFileAccess();
    ~UnprivilegedFileAccess();
    UnprivilegedFileAccess(const UnprivilegedFileAccess &) = delete;
    UnprivilegedFileAccess &operator=(const UnprivilegedFileAccess &) = delete;

private:
    bool m_dropped = false;
};

} // namespace TestEnvironment

// main() for a Qt Test case that needs a QApplication (widgets, web views).
#define MARVOLIN_TEST_MAIN(TestObject) MARVOLIN_TEST_MAIN_WITH(TestObject, )

// The same, running `setup` (statements) before the QApplication starts.
#define MARVOLIN_TEST_MAIN_WITH(TestObject, setup)                      \
    int main(int argc, char **argv)                                     \
    {                                                                   \
        TestEnvironment::prepare();                                     \
        setup;                                                          \
        int status = 0;                                                 \
        {                                                               \
            QApplication app(argc, argv);                               \
            app.setAttribute(Qt::AA_Use96Dpi, true);                    \
            TestObject testObject;                                      \
            QTEST_SET_MAIN_SOURCE_PATH                                  \
            status = QTest::qExec(&testObject, argc, argv);             \
        }                                                               \
        TestEnvironment::cleanUp();                                     \
        return status;                                                  \
    }
