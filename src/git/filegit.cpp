#include "git/filegit.h"

#include "platform/dialogs.h"
#include "platform/runtimeexception.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

#include <unistd.h>

namespace {

const QChar Nul(u'\0');

// The code of a porcelain status line: its text before the first blank.
QString porcelainCode(const QString &trimmedOutput)
{
    const qsizetype blank = trimmedOutput.indexOf(QLatin1Char(' '));
    return blank < 0 ? trimmedOutput : trimmedOutput.left(blank);
}

// The environment of every git step. Git must never wait for a person: no
// terminal prompts, no askpass program (git's or ssh's), and never an editor,
// so a remote that wants credentials or a commit without a message fails at
// once instead of hanging. Pathspecs are literal, so a file named "*.md" or
// ":(top)x" names that file only. Optional locks are off so that status
// queries of several documents in one repository do not collide on the index.
QProcessEnvironment gitEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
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

} // namespace

FileGit::FileGit(const QString &path, QObject *parent)
    : QObject(parent)
    , m_path(path)
{
    getBranch();
}

FileGit::~FileGit()
{
    if (m_process) {
        m_process->disconnect(this);
        if (m_process->state() != QProcess::NotRunning) {
            m_process->kill();
            m_process->waitForFinished(1000);
        }
    }
}

// ---- Parsing ---------------------------------------------------------------

FileGit::StatusReport FileGit::parseStatus(const QString &trimmedOutput)
{
    if (trimmedOutput.isEmpty())
        return {Statuses::Unmodified, QStringLiteral("Unmodified")};

    static const struct
    {
        const char *code;
        Statuses status;
        const char *text;
    } known[] = {
        {"M", Statuses::Modified, "Modified"},
        {"MM", Statuses::StagedModified, "Staged with additional modifications"},
        {"A", Statuses::NewlyStaged, "Newly staged"},
        {"??", Statuses::Untracked, "Untracked"},
        {"D", Statuses::Deleted, "Deleted in working tree"},
        {"R", Statuses::Renamed, "Renamed in index"},
    };
    const QString code = porcelainCode(trimmedOutput);
    for (const auto &entry : known) {
        if (code.compare(QLatin1String(entry.code), Qt::CaseInsensitive) == 0)
            return {entry.status, QLatin1String(entry.text)};
    }
    return {Statuses::Unknown, QStringLiteral("Unknown status code: `%1`").arg(code)};
}

FileGit::StatusReport FileGit::parseFailure(qint64 exitCode, const QString &output)
{
    switch (exitCode) {
    case 1:
        return {Statuses::Error, QStringLiteral("False evaluation")};
    case 128:
        return {Statuses::Unknown, QStringLiteral("Unknown / Not in a repository")};
    case 129:
        return {Statuses::Error, QStringLiteral("Invalid command or argument")};
    default:
        return {Statuses::Error, output};
    }
}

QString FileGit::StepResult::failureOutput() const
{
    QStringList parts;
    for (const QString &part : {output.trimmed(), errors.trimmed()}) {
        if (!part.isEmpty())
            parts << part;
    }
    return parts.join(QLatin1Char('\n'));
}

FileGit::Upstream FileGit::parseUpstream(const QString &forEachRefOutput)
{
    // One line per local branch: the current-branch mark, then the upstream's
    // short name, remote and branch on the remote, separated by NULs.
    const QStringList lines = forEachRefOutput.split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        const QStringList fields = line.split(Nul);
        if (fields.size() == 4 && fields[0] == QLatin1String("*"))
            return {fields[1], fields[2], fields[3]};
    }
    return {};
}

// ---- Guard and chains ----------------------------------------------------

bool FileGit::start(Operations operation)
{
    if (!validateOperation())
        return false;
    m_isRunning = true;
    m_lastOperation = operation;
    return true;
}

bool FileGit::validateOperation()
{
    if (m_path.isEmpty()) {
        m_status = Statuses::Error;
        m_statusText = QStringLiteral("No file specified");
        m_statusCode = NoFileCode;
        Q_EMIT Updated();
        return false;
    }
    if (m_isRunning)
        throw RuntimeException(QStringLiteral("Git operation already in progress."), 0);
    return true;
}

void FileGit::complete(Next next)
{
    m_isRunning = false;
    switch (next) {
    case Next::Status:
        Status();
        break;
    case Next::CommitDelta:
        getCommitDelta();
        break;
    case Next::Nothing:
        Q_EMIT Updated();
        break;
    }
}

void FileGit::succeed(Next next)
{
    m_statusCode = 0;
    complete(next);
}

FileGit::Continuation FileGit::onSuccess(Next next)
{
    return [this, next](const StepResult &result) {
        if (result.exitCode != 0)
            return fail(result);
        succeed(next);
    };
}

void FileGit::fail(const StepResult &result)
{
    const StatusReport report = parseFailure(result.exitCode, result.failureOutput());
    m_statusCode = result.exitCode;
    m_status = report.status;
    m_statusText = report.text;
    complete(Next::Nothing);
}

// ---- Running git -----------------------------------------------------------

void FileGit::runGit(const QStringList &arguments, Continuation then)
{
    m_pending = std::move(then);
    m_timedOut = false;

    // A step that cannot start still completes, later, like any other: the
    // caller has already returned and waits for `Updated`.
    auto failLater = [this](const QString &reason) {
        StepResult result;
        result.exitCode = NotStartedCode;
        result.errors = reason;
        stepFinishedLater(result);
    };

    const QString folder = QFileInfo(m_path).absolutePath();
    if (!QFileInfo(folder).isDir())
        return failLater(QStringLiteral("The folder \"%1\" does not exist.").arg(QDir::toNativeSeparators(folder)));
    const QString git = QStandardPaths::findExecutable(QStringLiteral("git"));
    if (git.isEmpty())
        return failLater(QStringLiteral("Git was not found on the search path."));

    if (!m_process) {
        m_process = new QProcess(this);
        m_timeLimit = new QTimer(this);
        m_timeLimit->setSingleShot(true);
        connect(m_timeLimit, &QTimer::timeout, this, [this] {
            m_timedOut = true;
            m_process->kill();
        });
        connect(m_process, &QProcess::finished, this, [this](int exitCode, QProcess::ExitStatus exitStatus) {
            m_timeLimit->stop();
            StepResult result;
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
            stepFinishedLater(result);
        });
        connect(m_process, &QProcess::errorOccurred, this, [this, failLater](QProcess::ProcessError error) {
            if (error != QProcess::FailedToStart)
                return;
            m_timeLimit->stop();
            failLater(QStringLiteral("Git could not be started: %1").arg(m_process->errorString()));
        });
        // A session of its own gives git and ssh no terminal to prompt on.
        m_process->setChildProcessModifier([] { ::setsid(); });
        m_process->setStandardInputFile(QProcess::nullDevice());
    }

    m_process->setProcessEnvironment(gitEnvironment());
    m_process->setWorkingDirectory(folder);
    m_timeLimit->start(m_timeLimitMs);
    m_process->start(git, arguments);
}

// The chain goes on from the event loop, never from inside the process's own
// signal or the operation's call: its next step restarts the process, and a
// handler of `Updated` may delete this object.
void FileGit::stepFinishedLater(const StepResult &result)
{
    QMetaObject::invokeMethod(this, [this, result] { stepFinished(result); }, Qt::QueuedConnection);
}

void FileGit::stepFinished(const StepResult &result)
{
    Continuation then = std::move(m_pending);
    m_pending = nullptr;
    if (then)
        then(result);
}

// The upstream of the current branch, which also becomes `branch()`. Unlike
// asking for "@{u}", this succeeds in a repository whose branch has no
// upstream (the upstream is then empty); outside a repository the chain fails.
void FileGit::queryUpstream(const std::function<void(const Upstream &)> &then)
{
    runGit({QStringLiteral("for-each-ref"),
            QStringLiteral("--format=%(HEAD)%00%(upstream:short)%00%(upstream:remotename)%00%(upstream:remoteref)"),
            QStringLiteral("refs/heads")},
           [this, then](const StepResult &result) {
               if (result.exitCode != 0)
                   return fail(result);
               const Upstream upstream = parseUpstream(result.output);
               m_branch = upstream.shortName;
               then(upstream);
           });
}

// The porcelain status of the file, reduced to its one entry. A file staged
// under a new name shows as newly added when git looks at that name alone, so
// for "A" the staged renames are read too, and a rename to this file turns the
// code into "R".
void FileGit::queryStatus(const std::function<void(const StepResult &)> &then)
{
    const QString name = QFileInfo(m_path).fileName();
    runGit({QStringLiteral("status"), QStringLiteral("--porcelain"), QStringLiteral("-z"), QStringLiteral("--"), name},
           [this, then](const StepResult &result) {
               if (result.exitCode != 0)
                   return then(result);
               StepResult entry = result;
               entry.output = result.output.section(Nul, 0, 0);
               if (porcelainCode(entry.output.trimmed()) != QLatin1String("A"))
                   return then(entry);
               const QString repositoryPath = entry.output.mid(3);
               runGit({QStringLiteral("diff"), QStringLiteral("--cached"), QStringLiteral("-M"),
                       QStringLiteral("--name-status"), QStringLiteral("-z"), QStringLiteral("--diff-filter=R")},
                      [then, entry, repositoryPath](const StepResult &renames) {
                          StepResult answer = entry;
                          const QStringList fields = renames.output.split(Nul);
                          for (qsizetype i = 0; renames.exitCode == 0 && i + 2 < fields.size(); i += 3) {
                              if (fields[i + 2] == repositoryPath)
                                  answer.output = QLatin1Char('R') + entry.output.mid(1);
                          }
                          then(answer);
                      });
           });
}

void FileGit::handleResultStatus(const QString &output)
{
    const StatusReport report = parseStatus(output);
    m_status = report.status;
    m_statusText = report.text;
}

void FileGit::statusFinished(const StepResult &result)
{
    if (result.exitCode != 0)
        return fail(result);
    handleResultStatus(result.output.trimmed());
    succeed(Next::CommitDelta);
}

bool FileGit::askToDiscardChanges()
{
    Dialogs::Message question;
    question.icon = Dialogs::Icon::Caution;
    question.title = QStringLiteral("Fetch");
    question.message = QStringLiteral("Replace your changes to \"%1\"?").arg(QFileInfo(m_path).fileName());
    question.explanation = QStringLiteral("After fetching, the file is restored from its upstream branch %1. "
                                          "Its uncommitted changes will be lost.")
                               .arg(m_branch);
    question.actionCaption = QStringLiteral("Yes");
    question.cancelCaption = QStringLiteral("No");
    question.cancelVisible = true;
    return Dialogs::showMessage(question) == Dialogs::Button::Action;
}

// ---- Operations ------------------------------------------------------------

void FileGit::getBranch()
{
    if (!start(Operations::GetBranch))
        return;
    queryUpstream([this](const Upstream &) { succeed(Next::Status); });
}

void FileGit::getCommitDelta()
{
    if (!start(Operations::GetCommitDelta))
        return;
    const QString name = QFileInfo(m_path).fileName();
    runGit({QStringLiteral("rev-list"), QStringLiteral("--count"), QStringLiteral("@{u}..HEAD"), QStringLiteral("--"), name},
           [this](const StepResult &count) {
               if (count.exitCode == 0) {
                   m_commitDelta = count.output.trimmed().toLongLong();
                   return succeed(Next::Nothing);
               }
               // Without an upstream (none set, gone, or a detached head)
               // nothing is ahead of it, and the status just found stands.
               runGit({QStringLiteral("rev-parse"), QStringLiteral("--verify"), QStringLiteral("--quiet"),
                       QStringLiteral("@{u}")},
                      [this, count](const StepResult &upstream) {
                          if (upstream.exitCode == 0)
                              return fail(count);
                          m_commitDelta = 0;
                          succeed(Next::Nothing);
                      });
           });
}

void FileGit::Add()
{
    if (!start(Operations::Add))
        return;
    // As one command line whose last command counts: the status that follows
    // shows whether the add took.
    runGit({QStringLiteral("add"), QStringLiteral("--"), QFileInfo(m_path).fileName()}, [this](const StepResult &) {
        queryStatus([this](const StepResult &result) { statusFinished(result); });
    });
}

void FileGit::Commit(const QString &subject, const QString &description)
{
    if (!start(Operations::Commit))
        return;
    QStringList arguments{QStringLiteral("commit")};
    for (const QString &part : {subject, description}) {
        if (!part.isEmpty())
            arguments << QStringLiteral("-m") << part;
    }
    arguments << QStringLiteral("--") << QFileInfo(m_path).fileName();
    runGit(arguments, onSuccess(Next::Status));
}

void FileGit::Fetch()
{
    if (!start(Operations::Fetch))
        return;
    queryUpstream([this](const Upstream &upstream) {
        const bool restore = !upstream.shortName.isEmpty();
        // The restore replaces the file with its upstream version, so it only
        // follows a fetch that succeeded.
        auto fetchThenRestore = [this, restore] {
            runGit({QStringLiteral("fetch")}, [this, restore](const StepResult &fetched) {
                if (fetched.exitCode != 0 || !restore)
                    return onSuccess(Next::Status)(fetched);
                runGit({QStringLiteral("restore"), QStringLiteral("--source=@{u}"), QStringLiteral("--"),
                        QFileInfo(m_path).fileName()},
                       onSuccess(Next::Status));
            });
        };
        if (!restore)
            return fetchThenRestore();

        // Uncommitted changes would be lost: ask before anything runs.
        queryStatus([this, fetchThenRestore](const StepResult &status) {
            if (status.exitCode != 0)
                return fail(status);
            if (!status.output.trimmed().isEmpty()) {
                QPointer<FileGit> alive(this);
                const bool discard = askToDiscardChanges();
                if (!alive)
                    return;
                if (!discard) {
                    handleResultStatus(status.output.trimmed());
                    return succeed(Next::Nothing);
                }
            }
            fetchThenRestore();
        });
    });
}

void FileGit::Push()
{
    if (!start(Operations::Push))
        return;
    queryUpstream([this](const Upstream &upstream) {
        if (upstream.remote.isEmpty() || upstream.remoteRef.isEmpty()) {
            StepResult none;
            none.exitCode = NoUpstreamCode;
            none.errors = QStringLiteral("The current branch has no upstream branch to push to.");
            return fail(none);
        }
        // The upstream's own remote and branch, which may differ from the
        // local branch's name and may hold "/" themselves.
        runGit({QStringLiteral("push"), QStringLiteral("--"), upstream.remote, QStringLiteral("HEAD:") + upstream.remoteRef},
               onSuccess(Next::Status));
    });
}

void FileGit::Status()
{
    if (!start(Operations::Status))
        return;
    queryStatus([this](const StepResult &result) { statusFinished(result); });
}
