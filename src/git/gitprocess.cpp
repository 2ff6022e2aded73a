#include "git/gitprocess.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

#include <csignal>
#include <utility>
#include <sys/types.h>
#include <unistd.h>

namespace {

// Variables that locate a repository or change how git reads pathspecs. Set by
// a hook or a terminal of another repository, they would send Add and Commit
// into that repository, or make every step fail beside our literal pathspecs.
// The first ones are git's own list of the variables that belong to one
// repository (`git rev-parse --local-env-vars`).
const char *const ForeignVariables[] = {
    "GIT_ALTERNATE_OBJECT_DIRECTORIES", "GIT_CONFIG", "GIT_CONFIG_PARAMETERS", "GIT_CONFIG_COUNT",
    "GIT_OBJECT_DIRECTORY", "GIT_DIR", "GIT_WORK_TREE", "GIT_IMPLICIT_WORK_TREE", "GIT_GRAFT_FILE",
    "GIT_INDEX_FILE", "GIT_NO_REPLACE_OBJECTS", "GIT_REPLACE_REF_BASE", "GIT_PREFIX",
    "GIT_INTERNAL_SUPER_PREFIX", "GIT_SHALLOW_FILE", "GIT_COMMON_DIR",
    "GIT_NAMESPACE", "GIT_QUARANTINE_PATH",
    "GIT_GLOB_PATHSPECS", "GIT_NOGLOB_PATHSPECS", "GIT_ICASE_PATHSPECS",
};

// Given to every step before its command: the repository's file-system
// monitor, a program its configuration names (also through an included file),
// never runs, and a bare repository is only used when named, never found by
// looking around the file's folder, where a cloned repository may carry one
// with a configuration of its own.
const QStringList RunNothingOptions{QStringLiteral("-c"), QStringLiteral("core.fsmonitor=false"),
                                    QStringLiteral("-c"), QStringLiteral("safe.bareRepository=explicit")};

} // namespace

GitProcess::GitProcess(QObject *parent)
    : QObject(parent)
{
}

GitProcess::~GitProcess()
{
    if (m_process) {
        m_process->disconnect(this);
        if (m_process->state() != QProcess::NotRunning) {
            endStep();
            m_process->waitForFinished(1000);
        }
    }
}

// The environment of every git step. Git must never wait for a person: no
// terminal prompts, no askpass program (git's or ssh's), and never an editor,
// so a remote that wants credentials or a commit without a message fails at
// once instead of hanging. Pathspecs are literal, so a file named "*.md" or
// ":(top)x" names that file only. Optional locks are off so that status
// queries of several documents in one repository do not collide on the index
// (and do not rewrite it, which would run the repository's index hook).
// `config` goes to git as configuration of this one command: through the
// environment, since a name given with "-c" ends at its first "=".
QProcessEnvironment GitProcess::environment(const ConfigEntries &config)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : ForeignVariables)
        environment.remove(QLatin1String(name));
    for (const QString &name : environment.keys()) {
        if (name.startsWith(QLatin1String("GIT_CONFIG_KEY_")) || name.startsWith(QLatin1String("GIT_CONFIG_VALUE_")))
            environment.remove(name);
    }
    if (!config.isEmpty()) {
        environment.insert(QStringLiteral("GIT_CONFIG_COUNT"), QString::number(config.size()));
        for (qsizetype i = 0; i < config.size(); ++i) {
            environment.insert(QStringLiteral("GIT_CONFIG_KEY_%1").arg(i), config[i].first);
            environment.insert(QStringLiteral("GIT_CONFIG_VALUE_%1").arg(i), config[i].second);
        }
    }
    environment.insert(QStringLiteral("GIT_TERMINAL_PROMPT"), QStringLiteral("0"));
    environment.insert(QStringLiteral("GIT_ASKPASS"), QString());
    environment.remove(QStringLiteral("SSH_ASKPASS"));
    environment.insert(QStringLiteral("SSH_ASKPASS_REQUIRE"), QStringLiteral("never"));
    environment.insert(QStringLiteral("GCM_INTERACTIVE"), QStringLiteral("never"));
    environment.insert(QStringLiteral("GIT_EDITOR"), QStringLiteral(":"));
    environment.insert(QStringLiteral("GIT_LITERAL_PATHSPECS"), QStringLiteral("1"));
    environment.insert(QStringLiteral("GIT_OPTIONAL_LOCKS"), QStringLiteral("0"));
    return environment;
}

void GitProcess::run(const QString &folder, const QStringList &arguments, Continuation then, const ConfigEntries &config)
{
    m_timedOut = false;

    if (!QFileInfo(folder).isDir())
        return finishWithoutGit(NotStartedCode,
                                QStringLiteral("The folder \"%1\" does not exist.").arg(QDir::toNativeSeparators(folder)),
                                std::move(then));
    const QString git = QStandardPaths::findExecutable(QStringLiteral("git"));
    if (git.isEmpty())
        return finishWithoutGit(NotStartedCode, QStringLiteral("Git was not found on the search path."), std::move(then));

    m_pending = std::move(then);
    if (!m_process) {
        m_process = new QProcess(this);
        m_timeLimit = new QTimer(this);
        m_timeLimit->setSingleShot(true);
        connect(m_timeLimit, &QTimer::timeout, this, [this] {
            m_timedOut = true;
            endStep();
        });
        connect(m_process, &QProcess::finished, this, [this](int exitCode, QProcess::ExitStatus exitStatus) {
            m_timeLimit->stop();
            Result result;
            result.output = QString::fromUtf8(m_process->readAllStandardOutput());
            result.errors = QString::fromUtf8(m_process->readAllStandardError());
            if (m_timedOut) {
                result.exitCode = TimedOutCode;
                result.errors = QStringLiteral("Git did not finish within %1 seconds.").arg(m_timeLimitMs / 1000.0);
            } else if (exitStatus == QProcess::CrashExit) {
                // As a shell would report it: 128 plus the signal's number.
                result.exitCode = 128 + qMax(1, exitCode);
                result.errors += QStringLiteral("\nGit ended abnormally.");
            } else {
                result.exitCode = exitCode;
            }
            finishLater(result);
        });
        connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
            if (error != QProcess::FailedToStart)
                return;
            m_timeLimit->stop();
            finishWithoutGit(NotStartedCode, QStringLiteral("Git could not be started: %1").arg(m_process->errorString()),
                             std::move(m_pending));
        });
        // A session of its own gives git and ssh no terminal to prompt on, and
        // puts git and every process it starts into one group that endStep()
        // can end as a whole.
        m_process->setChildProcessModifier([] { ::setsid(); });
        m_process->setStandardInputFile(QProcess::nullDevice());
    }

    m_process->setProcessEnvironment(environment(config));
    m_process->setWorkingDirectory(folder);
    m_timeLimit->start(m_timeLimitMs);
    m_process->start(git, RunNothingOptions + arguments);
}

void GitProcess::finishWithoutGit(qint64 exitCode, const QString &reason, Continuation then)
{
    m_pending = std::move(then);
    Result result;
    result.exitCode = exitCode;
    result.errors = reason;
    finishLater(result);
}

// Ends the running step together with everything it started: ssh, the
// transport helpers, upload-pack and receive-pack and their shells would
// otherwise outlive git. While git has not been collected its process number
// still names its group.
void GitProcess::endStep()
{
    if (m_process->state() == QProcess::NotRunning)
        return;
    const qint64 pid = m_process->processId();
    if (pid > 0)
        ::kill(-static_cast<pid_t>(pid), SIGKILL);
    m_process->kill();
}

// The next step goes on from the event loop, never from inside the process's
// own signal or the caller's call: it restarts the process, and whoever the
// continuation tells may delete this object.
void GitProcess::finishLater(const Result &result)
{
    QMetaObject::invokeMethod(
        this,
        [this, result] {
            const Continuation then = std::exchange(m_pending, nullptr);
            if (then)
                then(result);
        },
        Qt::QueuedConnection);
}
