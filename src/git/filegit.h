#pragma once

#include "git/gitprocess.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

// The git connection of one document's file. It runs git for that one file,
// one step at a time and never waiting for it: every operation starts git and
// returns at once, and the outcome arrives later with exactly one `Updated`.
//
// Each step runs through GitProcess in the file's folder, with "--" before the
// file's name, so git works on the file's own repository, runs nothing of that
// repository's by itself and never outlives its time. The status query also
// runs none of the content filters that the repository's own configuration
// defines. What the user's Add, Commit, Fetch and Push run by the repository's
// configuration (hooks, filters, signing, transports) still runs.
//
// It asks the user nothing: before Fetch replaces uncommitted changes it asks
// the question its owner set (setDiscardQuestion).
//
// The properties keep what the last chain of steps learnt; accessors are named
// after them (`branch()` for Branch, `status()` for Status, and so on), since
// `Status()` is also the operation that refreshes it.
class FileGit : public QObject
{
    Q_OBJECT

public:
    // What the step that ran last was started for.
    enum class Operations { Add = 0, Commit, Fetch, Push, Status, GetBranch, GetCommitDelta };
    Q_ENUM(Operations)

    // The file's status as last reported.
    enum class Statuses {
        Error = 0,
        Unknown,
        Untracked,
        Unmodified,
        Modified,
        Changed, // never set here; kept because the git button and menu test for it
        StagedModified,
        NewlyStaged,
        Deleted,
        Renamed
    };
    Q_ENUM(Statuses)

    // Status codes that are not git's own exit codes.
    static constexpr qint64 NoFileCode = -1;
    static constexpr qint64 NoUpstreamCode = 2;   // fetch or push found no upstream branch
    static constexpr qint64 RefusedCode = 3;      // git was not run: the file is gone, or the message cannot be kept
    static constexpr qint64 TimedOutCode = GitProcess::TimedOutCode;
    static constexpr qint64 NotStartedCode = GitProcess::NotStartedCode;

    // How long one git step may run before it is stopped.
    static constexpr int DefaultTimeLimitMs = GitProcess::DefaultTimeLimitMs;

    // Whether Fetch may replace the uncommitted changes of the file named
    // `fileName` with its version in the upstream branch `upstream`.
    using DiscardQuestion = std::function<bool(const QString &fileName, const QString &upstream)>;

    // Keeps `path` (the file's native path; empty for a document without a file)
    // and starts the first chain at once: upstream branch, status, ahead count.
    // Without a file it reports "No file specified" before returning.
    explicit FileGit(const QString &path, QObject *parent = nullptr);

    // Stages the file, then reports its status and ahead count. A file that
    // no longer exists is not added (git would stage its removal).
    virtual void Add();
    // Commits the file alone with the subject and the description as messages
    // (each only when not empty), then reports status and ahead count. A
    // message that is empty, or holds a NUL that git would cut it at, is
    // refused without running git.
    virtual void Commit(const QString &subject, const QString &description);
    // Fetches, then restores the file from its upstream branch (only when the
    // fetch succeeded; when the file has uncommitted changes the discard
    // question is asked first, and without a yes the operation ends there,
    // having run nothing more), then reports status and count.
    // Without an upstream there is nothing to restore from: it fails with
    // NoUpstreamCode and runs nothing.
    virtual void Fetch();
    // Pushes the current branch to its upstream's own remote and branch, then
    // reports status and ahead count.
    virtual void Push();
    // Reports the file's status and ahead count.
    virtual void Status();
    // The same for a refresh the program asks for by itself: at once when
    // nothing runs, else once the running operation has ended (after its own
    // `Updated`), since that one may have looked at the file before the change
    // the refresh is for. Requests made meanwhile make one refresh.
    void RefreshStatus();

    // Each operation above first runs the guard: without a file it sets Error,
    // "No file specified" and -1 and raises `Updated` before returning; while
    // another operation runs it throws RuntimeException("Git operation already
    // in progress.") and changes nothing.

    // The upstream of the current branch as git abbreviates it ("origin/main").
    QString branch() const { return m_branch; }
    // Commits on the current branch, not on its upstream, that touch the file.
    qint64 commitDelta() const { return m_commitDelta; }
    // True from the start of an operation until its `Updated`.
    bool isRunning() const { return m_isRunning; }
    Operations lastOperation() const { return m_lastOperation; }
    QString path() const { return m_path; }
    Statuses status() const { return m_status; }
    // 0 after success, the failing step's exit code after a failure, -1 with no file.
    qint64 statusCode() const { return m_statusCode; }
    // The text of `status()`, or the failure text of the last failed step.
    QString statusText() const { return m_statusText; }

    // Changes how long one git step may run (DefaultTimeLimitMs unless set).
    void setTimeLimit(int milliseconds);

    // The question Fetch asks before it replaces uncommitted changes; without
    // one the changes are kept.
    void setDiscardQuestion(DiscardQuestion question) { m_discardQuestion = std::move(question); }

    // The status and its text for git's trimmed porcelain status output: only
    // the code before the first blank counts, compared ignoring letter case.
    struct StatusReport
    {
        Statuses status;
        QString text;
    };
    static StatusReport parseStatus(const QString &trimmedOutput);

    // The status and its text for a step that failed with `exitCode`, given
    // its standard output and error. The text is "False evaluation" for 1 and
    // "Invalid command or argument" for 129; for 128 git's first error line,
    // or "Unknown / Not in a repository" when git found no repository; for any
    // other code the whole output. User names and passwords in URLs are left out.
    static StatusReport parseFailure(qint64 exitCode, const QString &output, const QString &errors = {});

    // What git said about a failed step, for a person: its error output
    // without the hints (its standard output when it wrote no errors),
    // trimmed, without user names and passwords in URLs, and at most
    // ReasonLines lines of at most ReasonLineLength characters.
    static QString failureReason(const QString &output, const QString &errors);
    static constexpr int ReasonLines = 12;
    static constexpr int ReasonLineLength = 300;

Q_SIGNALS:
    // A chain of steps has ended, successfully or not; every property is set.
    void Updated();
    // An operation that changes something (Add, Commit, Fetch or Push) has
    // failed: raised after that chain's `Updated`, with git's own reason for
    // the failed step (or ours when git did not run).
    void Failed(FileGit::Operations operation, const QString &reason);

private:
    using StepResult = GitProcess::Result;
    using Continuation = GitProcess::Continuation;
    using ConfigEntries = GitProcess::ConfigEntries;
    // The configuration that turns off every content filter that the
    // repository's own configuration defines (not the user's or the system's),
    // given the `git config --show-scope -z --name-only` listing of filter entries.
    static ConfigEntries repositoryFiltersOff(const QString &configNames);

    // The upstream of the current branch, read without failing when there is none.
    struct Upstream
    {
        QString shortName; // "origin/feature/login"
        QString remote;    // "origin"
        QString remoteRef; // "refs/heads/feature/login"
    };
    static Upstream parseUpstream(const QString &forEachRefOutput);

    enum class Next { Nothing, Status, CommitDelta };

    bool validateOperation();
    bool start(Operations operation);
    void runGit(const QStringList &arguments, Continuation then, const ConfigEntries &config = {});
    void finishWithoutGit(qint64 exitCode, const QString &reason, Continuation then);
    void complete(Next next);
    void succeed(Next next);
    void fail(const StepResult &result);
    void failWithoutUpstream(const QString &reason);
    Continuation onSuccess(Next next);

    void getBranch();
    void getCommitDelta();
    void queryUpstream(const std::function<void(const Upstream &)> &then);
    void queryStatus(const std::function<void(const StepResult &)> &then);
    void queryStatusWith(const ConfigEntries &filtersOff, const std::function<void(const StepResult &)> &then);
    void handleResultStatus(const QString &output);
    void statusFinished(const StepResult &result);

    QString m_branch;
    qint64 m_commitDelta = 0;
    bool m_isRunning = false;
    Operations m_lastOperation = Operations::Add;
    // The operation a chain was started for; its later steps do not change it.
    Operations m_chainOperation = Operations::Add;
    bool m_continuingChain = false;
    std::optional<QString> m_failureReason; // of the chain's failed step
    bool m_statusWanted = false;
    QString m_path;
    Statuses m_status = Statuses::Error;
    qint64 m_statusCode = 0;
    QString m_statusText;

    // Runs every step; none without a file. A step still running when this
    // object goes is ended with it.
    GitProcess *m_process = nullptr;
    DiscardQuestion m_discardQuestion;
};
