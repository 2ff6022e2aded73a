#pragma once

#include <QList>
#include <QObject>
#include <QPair>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <functional>

class QProcess;
class QTimer;

// Runs git, one step at a time, so that a step runs only what the user asked
// for and never outlives its time.
//
// Git runs without a shell: each step is a process with an argument list and
// a working directory, so names, messages and branch names reach git
// unchanged as one argument each. Git never asks for a password or a message:
// it gets no terminal, no askpass program, no editor and no terminal prompts,
// so a remote that wants credentials fails instead of waiting.
//
// Git works on the repository of the folder it runs in and runs nothing of
// that repository's by itself: variables that locate another repository are
// removed from its environment, a bare repository is never found by looking
// around the folder, and the repository's file-system monitor never runs. A
// step that runs past the time limit is ended with every process it started.
class GitProcess : public QObject
{
    Q_OBJECT

public:
    // How one step ended.
    struct Result
    {
        qint64 exitCode = 0;
        QString output; // standard output
        QString errors; // standard error, or our own text when git did not run
    };
    using Continuation = std::function<void(const Result &)>;

    // Configuration for one git command, as names and values.
    using ConfigEntries = QList<QPair<QString, QString>>;

    // Exit codes of steps that git did not end by itself.
    static constexpr qint64 TimedOutCode = 124;  // git was stopped after the time limit
    static constexpr qint64 NotStartedCode = 127; // git was not found or could not be started

    // How long one step may run before it is stopped.
    static constexpr int DefaultTimeLimitMs = 10000;

    explicit GitProcess(QObject *parent = nullptr);
    // A step still running is ended with everything it started; its
    // continuation is not called.
    ~GitProcess() override;

    void setTimeLimit(int milliseconds) { m_timeLimitMs = milliseconds; }

    // Runs git with `arguments` in `folder`, `config` given to this one
    // command. `then` gets the result later, from the event loop, never from
    // inside this call: it may start the next step, and whoever it tells may
    // delete this object's owner.
    void run(const QString &folder, const QStringList &arguments, Continuation then, const ConfigEntries &config = {});

    // A step that does not run git still completes the same way, later:
    // `then` gets `exitCode` with `reason` as its errors.
    void finishWithoutGit(qint64 exitCode, const QString &reason, Continuation then);

    // The environment of every step, with `config` in it.
    static QProcessEnvironment environment(const ConfigEntries &config);

private:
    void endStep();
    void finishLater(const Result &result);

    QProcess *m_process = nullptr; // made by the first step that runs git, reused after
    QTimer *m_timeLimit = nullptr;
    int m_timeLimitMs = DefaultTimeLimitMs;
    bool m_timedOut = false;
    Continuation m_pending;
};
