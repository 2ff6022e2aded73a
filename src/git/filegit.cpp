#include "git/filegit.h"

#include "platform/runtimeexception.h"

#include <QFileInfo>
#include <QPointer>
#include <QScopedValueRollback>
#include <QRegularExpression>

#include <algorithm>
#include <iterator>
#include <utility>

namespace {

const QChar Nul(u'\0');

// The code of a porcelain status line: its text before the first blank.
QString porcelainCode(const QString &trimmedOutput)
{
    const qsizetype blank = trimmedOutput.indexOf(QLatin1Char(' '));
    return blank < 0 ? trimmedOutput : trimmedOutput.left(blank);
}

// A URL's user name and password, which must never reach the screen.
QString withoutCredentials(QString text)
{
    static const QRegularExpression userInfo(QStringLiteral(R"(\b([a-z][a-z0-9+.\-]*://)[^/\s'"<>]*@)"),
                                             QRegularExpression::CaseInsensitiveOption);
    return text.replace(userInfo, QStringLiteral("\\1"));
}

// git's first error line: the first "fatal:" or "error:" line it wrote, past
// any warnings and hints, else its first line at all.
QString firstErrorLine(const QString &errors, const QString &output)
{
    QString first;
    for (const QString &text : {errors, output}) {
        for (const QString &rawLine : text.split(QLatin1Char('\n'))) {
            const QString line = rawLine.trimmed();
            if (line.startsWith(QLatin1String("fatal:")) || line.startsWith(QLatin1String("error:")))
                return line;
            if (first.isEmpty())
                first = line;
        }
    }
    return first;
}

} // namespace

FileGit::FileGit(const QString &path, QObject *parent)
    : QObject(parent)
    , m_path(path)
    , m_process(path.isEmpty() ? nullptr : new GitProcess(this))
{
    getBranch();
}

void FileGit::setTimeLimit(int milliseconds)
{
    if (m_process)
        m_process->setTimeLimit(milliseconds);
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

FileGit::StatusReport FileGit::parseFailure(qint64 exitCode, const QString &output, const QString &errors)
{
    switch (exitCode) {
    case 1:
        return {Statuses::Error, QStringLiteral("False evaluation")};
    case 128: {
        // git's fatal errors all end with 128: a locked index, a refused
        // connection, failed authentication or signing, a repository owned by
        // someone else. Only one of them means that there is no repository.
        const QString line = firstErrorLine(errors, output);
        if (line.isEmpty() || line.contains(QLatin1String("not a git repository"), Qt::CaseInsensitive))
            return {Statuses::Unknown, QStringLiteral("Unknown / Not in a repository")};
        return {Statuses::Unknown, withoutCredentials(line)};
    }
    case 129:
        return {Statuses::Error, QStringLiteral("Invalid command or argument")};
    default: {
        QStringList parts;
        for (const QString &part : {output.trimmed(), errors.trimmed()}) {
            if (!part.isEmpty())
                parts << part;
        }
        return {Statuses::Error, withoutCredentials(parts.join(QLatin1Char('\n')))};
    }
    }
}

QString FileGit::failureReason(const QString &output, const QString &errors)
{
    QStringList lines;
    for (const QString &text : {errors, output}) {
        for (const QString &rawLine : text.split(QLatin1Char('\n'))) {
            const QString line = rawLine.trimmed();
            // Hints tell how to go on in a terminal, which is not where the
            // user is.
            if (line.isEmpty() || line.startsWith(QLatin1String("hint:")))
                continue;
            lines << (line.size() > ReasonLineLength ? line.left(ReasonLineLength) + QStringLiteral("…") : line);
        }
        if (!lines.isEmpty())
            break;
    }
    if (lines.size() > ReasonLines) {
        lines.resize(ReasonLines);
        lines << QStringLiteral("…");
    }
    return withoutCredentials(lines.join(QLatin1Char('\n')));
}

FileGit::ConfigEntries FileGit::repositoryFiltersOff(const QString &configNames)
{
    // A scope and a name for each entry, each ended by a NUL. Filters of the
    // user's and the system's configuration are the user's own and stay.
    const QStringList fields = configNames.split(Nul);
    const QLatin1String prefix("filter.");
    QStringList drivers;
    for (qsizetype i = 0; i + 1 < fields.size(); i += 2) {
        const QString &scope = fields[i];
        const QString &name = fields[i + 1];
        if (scope != QLatin1String("local") && scope != QLatin1String("worktree"))
            continue;
        const qsizetype keyDot = name.lastIndexOf(QLatin1Char('.'));
        if (!name.startsWith(prefix) || keyDot <= prefix.size())
            continue;
        const QString driver = name.mid(prefix.size(), keyDot - prefix.size());
        if (!drivers.contains(driver))
            drivers << driver;
    }
    // An empty command is no filter; a required filter without one would fail.
    ConfigEntries entries;
    for (const QString &driver : drivers) {
        const QString key = prefix + driver + QLatin1Char('.');
        entries << qMakePair(key + QLatin1String("clean"), QString())
                << qMakePair(key + QLatin1String("process"), QString())
                << qMakePair(key + QLatin1String("required"), QStringLiteral("false"));
    }
    return entries;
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
    if (!m_continuingChain) {
        m_chainOperation = operation;
        m_failureReason.reset();
    }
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
    if (next != Next::Nothing) {
        const QScopedValueRollback<bool> continuing(m_continuingChain, true);
        if (next == Next::Status)
            Status();
        else
            getCommitDelta();
        return;
    }
    // Each handler may delete this object, or start the next operation.
    QPointer<FileGit> alive(this);
    Q_EMIT Updated();
    static const Operations changing[] = {Operations::Add, Operations::Commit, Operations::Fetch, Operations::Push};
    const std::optional<QString> failure = std::exchange(m_failureReason, std::nullopt);
    if (alive && failure && std::find(std::begin(changing), std::end(changing), m_chainOperation) != std::end(changing))
        Q_EMIT Failed(m_chainOperation, *failure);
    if (alive && !m_isRunning && std::exchange(m_statusWanted, false))
        Status();
}

void FileGit::RefreshStatus()
{
    if (m_isRunning) {
        m_statusWanted = true;
        return;
    }
    m_statusWanted = false;
    Status();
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

void FileGit::failWithoutUpstream(const QString &reason)
{
    StepResult none;
    none.exitCode = NoUpstreamCode;
    none.errors = reason;
    fail(none);
}

void FileGit::fail(const StepResult &result)
{
    const StatusReport report = parseFailure(result.exitCode, result.output, result.errors);
    m_statusCode = result.exitCode;
    m_status = report.status;
    m_statusText = report.text;
    const QString reason = failureReason(result.output, result.errors);
    // A failure without a word from git still failed.
    m_failureReason = reason.isEmpty() ? report.text : reason;
    complete(Next::Nothing);
}

// ---- Running git -----------------------------------------------------------

void FileGit::runGit(const QStringList &arguments, Continuation then, const ConfigEntries &config)
{
    m_process->run(QFileInfo(m_path).absolutePath(), arguments, std::move(then), config);
}

void FileGit::finishWithoutGit(qint64 exitCode, const QString &reason, Continuation then)
{
    m_process->finishWithoutGit(exitCode, reason, std::move(then));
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
    // Comparing the file with the index may pass it through content filters.
    // Those that the repository's own configuration defines are turned off for
    // the query, so showing a status runs no program of the repository's.
    runGit({QStringLiteral("config"), QStringLiteral("--show-scope"), QStringLiteral("-z"), QStringLiteral("--name-only"),
            QStringLiteral("--get-regexp"), QStringLiteral("^filter\\.")},
           [this, then](const StepResult &filters) {
               // Exit code 1: no filter at all; outside a repository the
               // status query itself says what is wrong.
               queryStatusWith(repositoryFiltersOff(filters.exitCode == 0 ? filters.output : QString()), then);
           });
}

void FileGit::queryStatusWith(const ConfigEntries &filtersOff, const std::function<void(const StepResult &)> &then)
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
           },
           filtersOff);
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
    // A failed add (a locked index, a repository that cannot be written) ends
    // the chain with git's reason: the status alone would look like success.
    Continuation thenStatus = [this](const StepResult &added) {
        if (added.exitCode != 0)
            return fail(added);
        queryStatus([this](const StepResult &result) { statusFinished(result); });
    };
    const QString name = QFileInfo(m_path).fileName();
    // git would stage the removal of a tracked file that is gone.
    if (!QFileInfo::exists(m_path))
        return finishWithoutGit(RefusedCode, QStringLiteral("The file \"%1\" does not exist.").arg(name),
                                std::move(thenStatus));
    runGit({QStringLiteral("add"), QStringLiteral("--"), name}, std::move(thenStatus));
}

void FileGit::Commit(const QString &subject, const QString &description)
{
    if (!start(Operations::Commit))
        return;
    // git refuses an empty message, and a NUL would end the message there,
    // committing less than was typed.
    if (subject.trimmed().isEmpty() && description.trimmed().isEmpty())
        return finishWithoutGit(RefusedCode, QStringLiteral("A commit needs a message."), onSuccess(Next::Status));
    if (subject.contains(Nul) || description.contains(Nul))
        return finishWithoutGit(RefusedCode,
                                QStringLiteral("The commit message contains a NUL character, which git cannot keep."),
                                onSuccess(Next::Status));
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
        if (upstream.shortName.isEmpty())
            return failWithoutUpstream(QStringLiteral("The current branch has no upstream branch to fetch the file from."));
        // The restore replaces the file with its upstream version, so it only
        // follows a fetch that succeeded.
        auto fetchThenRestore = [this] {
            runGit({QStringLiteral("fetch")}, [this](const StepResult &fetched) {
                if (fetched.exitCode != 0)
                    return fail(fetched);
                runGit({QStringLiteral("restore"), QStringLiteral("--source=@{u}"), QStringLiteral("--"),
                        QFileInfo(m_path).fileName()},
                       onSuccess(Next::Status));
            });
        };

        // Uncommitted changes would be lost: ask before anything runs.
        queryStatus([this, fetchThenRestore](const StepResult &status) {
            if (status.exitCode != 0)
                return fail(status);
            if (!status.output.trimmed().isEmpty()) {
                QPointer<FileGit> alive(this);
                const bool discard = m_discardQuestion
                    && m_discardQuestion(QFileInfo(m_path).fileName(), m_branch);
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
        if (upstream.remote.isEmpty() || upstream.remoteRef.isEmpty())
            return failWithoutUpstream(QStringLiteral("The current branch has no upstream branch to push to."));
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
