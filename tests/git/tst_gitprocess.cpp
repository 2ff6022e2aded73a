#include "git/gitprocess.h"

#include "gitfixture.h"
#include "testenvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <optional>

using GitFixture::ScopedVariable;
using GitFixture::writeExecutable;

namespace {

// The numbers of the processes a script wrote to `file`, one a line.
QStringList pidsIn(const QString &file)
{
    QFile list(file);
    if (!list.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(list.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// A repository whose origin is reached through `transport`, a program that
// stands in for ssh.
void useTransport(const QString &folder, const QString &transport)
{
    for (const QStringList &arguments : {QStringList{"config", "core.sshCommand", transport},
                                         QStringList{"config", "ssh.variant", "simple"},
                                         QStringList{"remote", "set-url", "origin", "ssh://example.invalid/repo.git"}})
        QCOMPARE(GitFixture::git(folder, arguments).exitCode, 0);
}

// A transport that writes its own number and its child's to `pids`, then
// hangs far longer than a test waits for the two to end.
QByteArray hangingTransport(const QString &pids)
{
    return "#!/bin/sh\necho $$ >> '" + QFile::encodeName(pids) + "'\nsleep 600 &\necho $! >> '" + QFile::encodeName(pids)
        + "'\nwait\n";
}

// Whether every process named has ended within a few seconds.
bool allEnd(const QStringList &pids)
{
    return TestEnvironment::waitFor([&] { return std::all_of(pids.cbegin(), pids.cend(), GitFixture::processEnded); }, 5000);
}

} // namespace

// The runner of git's steps alone: the environment git gets, how a step
// that cannot run or runs too long ends, and that nothing it started
// outlives it.
class TestGitProcess : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_temporary;
    GitFixture::Repository m_repository;

    QString parent(const QString &name) const { return QDir(m_temporary->path()).filePath(name); }

    // Runs one step and waits for its result; nothing when none came.
    static std::optional<GitProcess::Result> runAndWait(GitProcess &process, const QString &folder,
                                                        const QStringList &arguments)
    {
        std::optional<GitProcess::Result> result;
        process.run(folder, arguments, [&result](const GitProcess::Result &ended) { result = ended; });
        if (!TestEnvironment::waitFor([&] { return result.has_value(); }, 20000))
            return std::nullopt;
        return result;
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(GitFixture::available()); }

    void init()
    {
        m_temporary = std::make_unique<QTemporaryDir>();
        m_repository = GitFixture::create(m_temporary->path());
    }

    // Started from a hook or a terminal of another repository, git still
    // finds only the repository of its folder; it asks nobody anything; and
    // what the step configures reaches git, whatever the user's environment
    // configured.
    void environment()
    {
        ScopedVariable dir("GIT_DIR", "/elsewhere/.git");
        ScopedVariable workTree("GIT_WORK_TREE", "/elsewhere");
        ScopedVariable index("GIT_INDEX_FILE", "/elsewhere/.git/index");
        ScopedVariable glob("GIT_GLOB_PATHSPECS", "1");
        ScopedVariable count("GIT_CONFIG_COUNT", "1");
        ScopedVariable key("GIT_CONFIG_KEY_0", "core.fsmonitor");
        ScopedVariable value("GIT_CONFIG_VALUE_0", "/elsewhere/monitor");
        ScopedVariable strayKey("GIT_CONFIG_KEY_7", "core.editor");
        ScopedVariable sshAskpass("SSH_ASKPASS", "/elsewhere/askpass");
        ScopedVariable prompt("GIT_TERMINAL_PROMPT", "1");
        ScopedVariable editor("GIT_EDITOR", "vi");

        const QProcessEnvironment plain = GitProcess::environment({});
        for (const char *gone : {"GIT_DIR", "GIT_WORK_TREE", "GIT_INDEX_FILE", "GIT_GLOB_PATHSPECS", "GIT_CONFIG_COUNT",
                                 "GIT_CONFIG_KEY_0", "GIT_CONFIG_VALUE_0", "GIT_CONFIG_KEY_7", "SSH_ASKPASS"})
            QVERIFY2(!plain.contains(QLatin1String(gone)), gone);
        const QList<QPair<const char *, const char *>> set{
            {"GIT_TERMINAL_PROMPT", "0"}, {"GIT_ASKPASS", ""},           {"SSH_ASKPASS_REQUIRE", "never"},
            {"GCM_INTERACTIVE", "never"}, {"GIT_EDITOR", ":"},           {"GIT_LITERAL_PATHSPECS", "1"},
            {"GIT_OPTIONAL_LOCKS", "0"},
        };
        for (const auto &[name, expected] : set) {
            QVERIFY2(plain.contains(QLatin1String(name)), name);
            QCOMPARE(plain.value(QLatin1String(name)), QLatin1String(expected));
        }
        QCOMPARE(plain.value(QStringLiteral("HOME")), qEnvironmentVariable("HOME"));

        // A value may hold "=", which "-c" would split at.
        const QProcessEnvironment configured =
            GitProcess::environment({{QStringLiteral("filter.x.clean"), QString()}, {QStringLiteral("a.b"), QStringLiteral("c=d")}});
        QCOMPARE(configured.value(QStringLiteral("GIT_CONFIG_COUNT")), QStringLiteral("2"));
        QCOMPARE(configured.value(QStringLiteral("GIT_CONFIG_KEY_0")), QStringLiteral("filter.x.clean"));
        QVERIFY(configured.contains(QStringLiteral("GIT_CONFIG_VALUE_0")));
        QCOMPARE(configured.value(QStringLiteral("GIT_CONFIG_VALUE_0")), QString());
        QCOMPARE(configured.value(QStringLiteral("GIT_CONFIG_KEY_1")), QStringLiteral("a.b"));
        QCOMPARE(configured.value(QStringLiteral("GIT_CONFIG_VALUE_1")), QStringLiteral("c=d"));
        QVERIFY(!configured.contains(QStringLiteral("GIT_CONFIG_KEY_7")));
    }

    // The result comes from the event loop, never from inside the call; git
    // runs in the folder it is given, with its arguments as they are.
    void answersLater()
    {
        GitProcess process;
        bool answered = false;
        std::optional<GitProcess::Result> result;
        process.run(m_repository.work, {QStringLiteral("rev-parse"), QStringLiteral("--show-prefix")},
                    [&](const GitProcess::Result &ended) {
                        answered = true;
                        result = ended;
                    });
        QVERIFY(!answered);
        QVERIFY(TestEnvironment::waitFor([&] { return answered; }));
        QCOMPARE(result->exitCode, 0);
        QCOMPARE(result->output, QStringLiteral("\n"));

        QDir(m_repository.work).mkpath(QStringLiteral("sub $(x) ü"));
        const auto inSub = runAndWait(process, QDir(m_repository.work).filePath(QStringLiteral("sub $(x) ü")),
                                      {QStringLiteral("rev-parse"), QStringLiteral("--show-prefix")});
        QVERIFY(inSub);
        QCOMPARE(inSub->output, QStringLiteral("sub $(x) ü/\n"));
    }

    // A step that cannot run git ends like any other, later, with our reason.
    void stepsThatCannotRun_data()
    {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<QString>("errors");
        QTest::newRow("no folder") << "no folder" << "The folder \"%1\" does not exist.";
        QTest::newRow("no git") << "no git" << "Git was not found on the search path.";
    }

    void stepsThatCannotRun()
    {
        QFETCH(QString, scenario);
        QFETCH(QString, errors);
        QTemporaryDir empty;
        std::optional<ScopedVariable> path;
        QString folder = m_repository.work;
        if (scenario == QLatin1String("no folder"))
            folder = parent(QStringLiteral("gone"));
        else
            path.emplace("PATH", QFile::encodeName(empty.path()));
        GitProcess process;
        bool answered = false;
        std::optional<GitProcess::Result> result;
        process.run(folder, {QStringLiteral("status")}, [&](const GitProcess::Result &ended) {
            answered = true;
            result = ended;
        });
        QVERIFY(!answered);
        QVERIFY(TestEnvironment::waitFor([&] { return answered; }));
        QCOMPARE(result->exitCode, GitProcess::NotStartedCode);
        QCOMPARE(result->errors, errors.contains(QLatin1String("%1")) ? errors.arg(QDir::toNativeSeparators(folder)) : errors);
        QCOMPARE(result->output, QString());
        QCOMPARE(process.findChildren<QObject *>().size(), 0); // no process was made
    }

    // A transport that hangs is ended with every process it started.
    void timeLimitEndsTheWholeGroup()
    {
        const QString pids = parent(QStringLiteral("pids"));
        const QString transport = parent(QStringLiteral("transport"));
        writeExecutable(transport, hangingTransport(pids));
        useTransport(m_repository.work, transport);

        GitProcess process;
        process.setTimeLimit(3000);
        const auto result = runAndWait(process, m_repository.work, {QStringLiteral("fetch")});
        QVERIFY(result);
        QCOMPARE(result->exitCode, GitProcess::TimedOutCode);
        QCOMPARE(result->errors, QStringLiteral("Git did not finish within 3 seconds."));

        const QStringList started = pidsIn(pids);
        QCOMPARE(started.size(), 2); // the transport's shell and its child
        QVERIFY(allEnd(started));

        // The runner goes on with the next step.
        const auto next = runAndWait(process, m_repository.work, {QStringLiteral("rev-parse"), QStringLiteral("--is-inside-work-tree")});
        QVERIFY(next);
        QCOMPARE(next->exitCode, 0);
    }

    // A runner that goes while its step runs (its document closed) ends
    // that step with everything it started, and tells nobody.
    void goingAwayEndsTheRunningStep()
    {
        const QString pids = parent(QStringLiteral("pids"));
        const QString transport = parent(QStringLiteral("transport"));
        writeExecutable(transport, hangingTransport(pids));
        useTransport(m_repository.work, transport);

        auto process = std::make_unique<GitProcess>();
        bool answered = false;
        process->run(m_repository.work, {QStringLiteral("fetch")}, [&](const GitProcess::Result &) { answered = true; });
        QVERIFY(TestEnvironment::waitFor([&] { return pidsIn(pids).size() == 2; }));
        const QStringList started = pidsIn(pids);
        process.reset();
        QVERIFY(allEnd(started));
        QTest::qWait(50);
        QVERIFY(!answered);
    }
};

MARVOLIN_TEST_MAIN(TestGitProcess)
#include "tst_gitprocess.moc"
