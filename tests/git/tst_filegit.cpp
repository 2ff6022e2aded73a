/*
 * Checks FileGit in two ways: its text functions against tables of git output and exit codes, and
 * its asynchronous operations against real repositories, remotes and scripts made in temporary
 * folders. Constructing a FileGit for a file already starts a chain of git commands, so a test
 * attaches a QSignalSpy to Updated at once and lets that chain end with settle before it goes on.
 * A later operation takes the same turn: call it, settle with the count of Updated seen so far,
 * then read the results. What git did to the repository is read back with plain git commands
 * instead of through the driver.
 */
#include "git/filegit.h"
#include "platform/runtimeexception.h"

#include "gitfixture.h"
#include "testenvironment.h"
#include "testhttpserver.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <memory>

#include <unistd.h>
#ifdef Q_OS_LINUX
#include <linux/capability.h>
#include <sys/prctl.h>
#endif

using Statuses = FileGit::Statuses;
using GitFixture::ScopedVariable;
using GitFixture::writeExecutable;

namespace {

// A file that cannot be opened gives "<missing>" and not an empty array, so a comparison can tell
// a lost document from an empty one.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// A failing git is only warned about here; the caller's later comparisons show what came of it.
// Trimming takes off the line feed that ends git's output, so two hashes can be compared directly.
// A test that cares about the exact line ends calls GitFixture::git itself.
QString gitOutput(const QString &folder, const QStringList &arguments)
{
    const GitFixture::Result result = GitFixture::git(folder, arguments);
    if (result.exitCode != 0)
        qWarning() << "git" << arguments << "failed:" << result.output;
    return result.output.trimmed();
}

// A script that leaves `marker` behind when it runs, then behaves as `rest`.
QByteArray markingScript(const QString &marker, const QByteArray &rest = "exit 1")
{
    // With the default `rest` and the marker /tmp/a/ran this gives the lines "#!/bin/sh", "touch
    // '/tmp/a/ran'" and "exit 1". The marker is touched first, so it tells of the run whatever
    // `rest` does afterwards.
    return "#!/bin/sh\ntouch '" + QFile::encodeName(marker) + "'\n" + rest + "\n";
}

// Run as root, git would write into a repository whose permissions forbid it.
// Without the override in what this process hands on, permissions hold for
// the git it starts as for any user. Answers whether they hold.
bool permissionsHoldForGit()
{
    // The effective user decides about file access, so a process that does not act as root has
    // nothing to give up.
    if (::geteuid() != 0)
        return true;
#ifdef Q_OS_LINUX
    // Dropping the capability from the bounding set leaves this process its own rights but keeps a
    // program it starts from gaining it. The drop cannot be undone, so it is tried once and the
    // static keeps the answer for later calls. The kernel can refuse it, for instance in a
    // restricted container; the answer is then false.
    static const bool dropped = ::prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0) == 0;
    return dropped;
#else
    // Elsewhere root's rights stay with the git it starts, so a test that relies on permissions
    // has to be skipped.
    return false;
#endif
}

} // namespace

// Qt Test runs every private slot on one object, and a slot named with "_data" fills the table for
// the test of the same name, which then runs once for each row. The members therefore outlive a
// single test; one that needs a repository calls makeRepository first and so starts from a new
// one.
class TestFileGit : public QObject
{
    Q_OBJECT

    // Waits until the running chain has ended and tells whether it raised
    // `Updated` exactly once more than `before`.
    static bool settle(FileGit &git, QSignalSpy &updates, int before = 0)
    {
        // Both halves are needed: the count alone may be reached while another chain is already
        // running, and an idle driver alone does not show that the signal came. After 20 seconds
        // the wait gives up, and the caller's QVERIFY fails.
        if (!TestEnvironment::waitFor([&] { return updates.count() > before && !git.isRunning(); }, 20000))
            return false;
        // Events still in the queue are delivered before counting, so a surplus Updated is seen
        // here and not in the next step. With `before` at 2, for instance, only a count of exactly
        // 3 passes.
        QCoreApplication::processEvents();
        return updates.count() == before + 1;
    }

    // Owns the folder everything else lies in; QTemporaryDir removes it when it is destroyed.
    std::unique_ptr<QTemporaryDir> m_temporary;
    QString m_parent; // holds origin.git and work
    GitFixture::Repository m_repository;

    // Only joins the names, so it also serves for files a test has yet to create.
    QString work(const QString &name) const { return QDir(m_repository.work).filePath(name); }
    QString parent(const QString &name) const { return QDir(m_parent).filePath(name); }
    // Works for the bare origin as well as for a working tree, which lets a test compare the two
    // after a push.
    QString head(const QString &folder) const { return gitOutput(folder, {QStringLiteral("rev-parse"), QStringLiteral("HEAD")}); }

    // A server that answers every request with "authentication required".
    static void requireCredentials(TestHttpServer &server)
    {
        // The fallback answers whatever path git asks for, so no route of git's HTTP protocol has
        // to be set up.
        server.setFallback([](const TestHttpServer::Request &) {
            // Status 401 with a Basic challenge is how an HTTP server asks for a user name and
            // password, and so it brings git to the point where it would look for credentials.
            TestHttpServer::Response response = TestHttpServer::text("authentication required", "text/plain", 401);
            response.headers << qMakePair(QByteArray("WWW-Authenticate"), QByteArray("Basic realm=\"test\""));
            return response;
        });
    }

    // A fresh repository with "notes.md" committed and pushed, for the tests that need one.
    void makeRepository()
    {
        // The new folder is made before the assignment destroys the old one, so two repositories
        // in a row never share a path. A FileGit from before this call would be left with a file
        // that is gone.
        m_temporary = std::make_unique<QTemporaryDir>();
        m_parent = m_temporary->path();
        m_repository = GitFixture::create(m_parent, {{QStringLiteral("notes.md"), "# Notes\n"}});
    }

private Q_SLOTS:
    void initTestCase()
    {
        // When initTestCase fails, Qt Test runs none of the test functions, so a machine without
        // git reports one failure and not one for each test.
        QVERIFY(GitFixture::available());
        permissionsHoldForGit(); // for every test alike, whichever runs first
    }

    void parseStatus_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<Statuses>("status");
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << "" << Statuses::Unmodified << "Unmodified";
        // Git's short status is two letters, the index first and the working tree second, then a
        // blank and the path. An edit that is not staged reads " M notes.md"; trimmed output has
        // lost the first blank, so a single letter before a single blank has to be read as the
        // working tree's.
        QTest::newRow("working tree only, trimmed") << "M notes.md" << Statuses::Modified << "Modified";
        // Two blanks after the letter mean that only the index differs. It gets the same status as
        // an edit in the working tree alone; only both together count as StagedModified.
        QTest::newRow("index only") << "M  notes.md" << Statuses::Modified << "Modified";
        // Codes are compared without regard to case, so "mm" is read as "MM".
        QTest::newRow("lower case") << "mm notes.md" << Statuses::StagedModified
                                    << "Staged with additional modifications";
        QTest::newRow("added") << "A  notes.md" << Statuses::NewlyStaged << "Newly staged";
        QTest::newRow("untracked") << "?? notes.md" << Statuses::Untracked << "Untracked";
        QTest::newRow("deleted") << "D notes.md" << Statuses::Deleted << "Deleted in working tree";
        // A rename line names both paths, "old -> new"; the code in front is enough to classify
        // it.
        QTest::newRow("renamed") << "R  old.md -> notes.md" << Statuses::Renamed << "Renamed in index";
        // Git does write AM, for a file newly added and then edited, but it has no status of its
        // own here. Such a code is Unknown, and the text quotes it between backticks.
        QTest::newRow("unknown code") << "AM notes.md" << Statuses::Unknown << "Unknown status code: `AM`";
        // Without a blank and a path after it the code is still read whole.
        QTest::newRow("code alone") << "UU" << Statuses::Unknown << "Unknown status code: `UU`";
    }

    void parseStatus()
    {
        QFETCH(QString, output);
        QFETCH(Statuses, status);
        QFETCH(QString, text);
        const FileGit::StatusReport report = FileGit::parseStatus(output);
        QCOMPARE(report.status, status);
        QCOMPARE(report.text, text);
    }

    void parseFailure_data()
    {
        // The code column is qint64, and Qt Test demands that a row's value has exactly its
        // column's type; hence the qint64(...) around the plain numbers below.
        QTest::addColumn<qint64>("code");
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("errors");
        QTest::addColumn<Statuses>("status");
        QTest::addColumn<QString>("text");
        // Given as git's output in the rows for 1, 129 and 2. Only code 2 shows it; for 1 and 129
        // a fixed text takes its place.
        const QString words = QStringLiteral("git's own words");
        QTest::newRow("1") << qint64(1) << words << "" << Statuses::Error << "False evaluation";
        QTest::newRow("128 outside a repository")
            << qint64(128) << "" << "fatal: not a git repository (or any of the parent directories): .git"
            << Statuses::Unknown << "Unknown / Not in a repository";
        QTest::newRow("128 without any words") << qint64(128) << "" << "" << Statuses::Unknown
                                               << "Unknown / Not in a repository";
        // The output's commit line and the warning are both passed over, and of the two lines that
        // follow, the "error:" line wins because it comes first, although "fatal:" stands below
        // it.
        QTest::newRow("128 shows git's first error line")
            << qint64(128) << "[main 1234abc] partial\n"
            << "warning: redirecting to https://example.com/r.git/\nerror: gpg failed to sign the data\n"
               "fatal: failed to write commit object\n"
            << Statuses::Unknown << "error: gpg failed to sign the data";
        QTest::newRow("128 without credentials")
            << qint64(128) << ""
            << "fatal: unable to access 'https://alice:s3cr@t@example.com/r.git/': The requested URL returned error: 403"
            << Statuses::Unknown << "fatal: unable to access 'https://example.com/r.git/': The requested URL returned error: 403";
        QTest::newRow("129") << qint64(129) << words << "" << Statuses::Error << "Invalid command or argument";
        QTest::newRow("other") << qint64(2) << words << "" << Statuses::Error << words;
        // Output and errors are both shown, in that order and joined by a line feed, once the user
        // part "bob:pw@" has been taken out of the address.
        QTest::newRow("other, with errors and without credentials")
            << qint64(2) << "To ssh://bob:pw@host/x.git" << "hook declined" << Statuses::Error
            << "To ssh://host/x.git\nhook declined";
    }

    void parseFailure()
    {
        QFETCH(qint64, code);
        QFETCH(QString, output);
        QFETCH(QString, errors);
        QFETCH(Statuses, status);
        QFETCH(QString, text);
        const FileGit::StatusReport report = FileGit::parseFailure(code, output, errors);
        QCOMPARE(report.status, status);
        QCOMPARE(report.text, text);
    }

    // What a failure message shows of git's words.
    void failureReason_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("errors");
        QTest::addColumn<QString>("reason");
        // Three things happen to the errors: lines that begin with "hint:" go, each line loses its
        // outer blanks (" ! [rejected]" becomes "! [rejected]"), and no line feed is left at the
        // end.
        QTest::newRow("errors without the hints")
            << "" << "To /srv/origin.git\n ! [rejected]        main -> main (non-fast-forward)\n"
                     "error: failed to push some refs to '/srv/origin.git'\nhint: Updates were rejected because\n"
                     "hint: the tip of your current branch is behind\n"
            << "To /srv/origin.git\n! [rejected]        main -> main (non-fast-forward)\n"
               "error: failed to push some refs to '/srv/origin.git'";
        // Errors of nothing but a line feed count as none, so the output is used instead. Its
        // empty middle line is dropped too: three lines come in and two go out.
        QTest::newRow("the output when git wrote no errors")
            << "On branch main\n\nnothing to commit, working tree clean\n" << "\n"
            << "On branch main\nnothing to commit, working tree clean";
        QTest::newRow("without credentials")
            << "" << "fatal: unable to access 'https://alice:s3cr@t@example.com/r.git/': error: 403"
            << "fatal: unable to access 'https://example.com/r.git/': error: 403";
        QTest::newRow("nothing said") << "" << "" << "";
        // The ellipsis comes on top of the limit: of ReasonLineLength + 50 characters the first
        // ReasonLineLength stay, and the result is one character longer than that.
        QTest::newRow("a long line is cut")
            << "" << QString(FileGit::ReasonLineLength + 50, QLatin1Char('x'))
            << QString(FileGit::ReasonLineLength, QLatin1Char('x')) + QStringLiteral("…");
        QStringList many;
        // Five lines more than the limit. The expected text is built from the same constants, so a
        // changed limit needs no change here.
        for (int i = 0; i < FileGit::ReasonLines + 5; ++i)
            many << QStringLiteral("line %1").arg(i);
        // The cut shows as a line of its own: the first ReasonLines lines, then one that holds
        // only the ellipsis.
        QTest::newRow("many lines are cut")
            << "" << many.join(QLatin1Char('\n')) << (many.mid(0, FileGit::ReasonLines) << QStringLiteral("…")).join(QLatin1Char('\n'));
    }

    void failureReason()
    {
        QFETCH(QString, output);
        QFETCH(QString, errors);
        QFETCH(QString, reason);
        QCOMPARE(FileGit::failureReason(output, errors), reason);
    }

    // The first chain in real repositories: upstream, status, ahead count.
    void statusOfRealFiles_data()
    {
        // These are the states of parseStatus once more, now produced by git itself. The test
        // matches the scenario names by their beginnings, so a new name that begins with
        // "modified" or "staged" also gets the edits made for those.
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<QString>("file");
        QTest::addColumn<Statuses>("status");
        QTest::addColumn<QString>("text");
        QTest::newRow("unmodified") << "unmodified" << "notes.md" << Statuses::Unmodified << "Unmodified";
        QTest::newRow("modified") << "modified" << "notes.md" << Statuses::Modified << "Modified";
        QTest::newRow("modified in index only") << "staged" << "notes.md" << Statuses::Modified << "Modified";
        QTest::newRow("staged, modified again") << "staged+modified" << "notes.md" << Statuses::StagedModified
                                                << "Staged with additional modifications";
        QTest::newRow("newly staged") << "newly staged" << "new.md" << Statuses::NewlyStaged << "Newly staged";
        QTest::newRow("untracked") << "untracked" << "new.md" << Statuses::Untracked << "Untracked";
        QTest::newRow("deleted") << "deleted" << "notes.md" << Statuses::Deleted << "Deleted in working tree";
        QTest::newRow("renamed") << "renamed" << "sub/renamed.md" << Statuses::Renamed << "Renamed in index";
    }

    void statusOfRealFiles()
    {
        makeRepository();
        QFETCH(QString, scenario);
        QFETCH(QString, file);
        QFETCH(Statuses, status);
        QFETCH(QString, text);
        const QString folder = m_repository.work;
        // A QCOMPARE that fails inside a lambda leaves only the lambda; the test is marked as
        // failed but runs on to its own checks.
        auto git = [&](const QStringList &arguments) { QCOMPARE(GitFixture::git(folder, arguments).exitCode, 0); };
        // The scenarios build on each other: "modified" stops after this write, "staged" adds the
        // file as well, and "staged+modified" then writes a third text, so that index, working
        // tree and HEAD all differ.
        if (scenario.startsWith(QLatin1String("modified")) || scenario.startsWith(QLatin1String("staged")))
            GitFixture::writeFile(folder, QStringLiteral("notes.md"), "# Notes\nmore\n");
        if (scenario.startsWith(QLatin1String("staged")))
            git({QStringLiteral("add"), QStringLiteral("notes.md")});
        if (scenario == QLatin1String("staged+modified"))
            GitFixture::writeFile(folder, QStringLiteral("notes.md"), "# Notes\nmore\nand more\n");
        if (scenario == QLatin1String("untracked") || scenario == QLatin1String("newly staged"))
            GitFixture::writeFile(folder, QStringLiteral("new.md"), "new\n");
        if (scenario == QLatin1String("newly staged"))
            git({QStringLiteral("add"), QStringLiteral("new.md")});
        if (scenario == QLatin1String("deleted"))
            QVERIFY(QFile::remove(work(QStringLiteral("notes.md"))));
        if (scenario == QLatin1String("renamed")) {
            // `git mv` does not create the target's folder, so it has to be there first.
            QDir(folder).mkdir(QStringLiteral("sub"));
            git({QStringLiteral("mv"), QStringLiteral("notes.md"), QStringLiteral("sub/renamed.md")});
        }

        // The driver is made only when the scenario is complete, because its constructor starts
        // the first status chain.
        FileGit fileGit(work(file));
        QSignalSpy updates(&fileGit, &FileGit::Updated);
        QVERIFY(settle(fileGit, updates));
        QCOMPARE(fileGit.status(), status);
        QCOMPARE(fileGit.statusText(), text);
        // The code tells how git ended and not what state the file is in, so it is 0 for a
        // modified or deleted file too.
        QCOMPARE(fileGit.statusCode(), qint64(0));
        // The branch is given as its upstream's short name, remote included, and not as the local
        // name "main".
        QCOMPARE(fileGit.branch(), QStringLiteral("origin/main"));
        QCOMPARE(fileGit.commitDelta(), qint64(0));
    }

    void outsideAnyRepository()
    {
        QTemporaryDir plain;
        GitFixture::writeFile(plain.path(), QStringLiteral("loose.md"), "loose\n");
        FileGit fileGit(QDir(plain.path()).filePath(QStringLiteral("loose.md")));
        QSignalSpy updates(&fileGit, &FileGit::Updated);
        QVERIFY(settle(fileGit, updates));
        QCOMPARE(fileGit.status(), Statuses::Unknown);
        QCOMPARE(fileGit.statusText(), QStringLiteral("Unknown / Not in a repository"));
        QCOMPARE(fileGit.statusCode(), qint64(128));
        // The upstream query is the chain's first step. Its exit code 128 ends the chain here, so
        // neither the status nor the ahead count is asked for.
        QCOMPARE(fileGit.lastOperation(), FileGit::Operations::GetBranch);
    }

    // Every operation of a driver without a file reports at once and runs nothing.
    void withoutFile()
    {
        // The braces matter: with `QString()` in their place the line would declare a function.
        FileGit fileGit(QString{});
        // The error is there as soon as the object is made, before any signal; -1 is no exit code
        // git could have given.
        QCOMPARE(fileGit.status(), Statuses::Error);
        QCOMPARE(fileGit.statusText(), QStringLiteral("No file specified"));
        QCOMPARE(fileGit.statusCode(), qint64(-1));
        QSignalSpy updates(&fileGit, &FileGit::Updated);
        const QList<std::function<void()>> operations{
            [&] { fileGit.Add(); },
            [&] { fileGit.Commit(QStringLiteral("s"), QStringLiteral("d")); },
            [&] { fileGit.Fetch(); },
            [&] { fileGit.Push(); },
            [&] { fileGit.Status(); },
        };
        for (const auto &operation : operations) {
            // Updated has to arrive inside the call itself, since no events are processed between
            // the call and the count.
            const int before = updates.count();
            operation();
            QCOMPARE(updates.count(), before + 1);
            QVERIFY(!fileGit.isRunning());
        }
        QCOMPARE(fileGit.statusCode(), qint64(-1));
        QCOMPARE(fileGit.findChildren<QObject *>().size(), 0); // no process was made
    }

    void addCommitAheadCountAndPush()
    {
        makeRepository();
        GitFixture::writeFile(m_repository.work, QStringLiteral("new.md"), "new\n");
        FileGit fileGit(work(QStringLiteral("new.md")));
        QSignalSpy updates(&fileGit, &FileGit::Updated);
        QVERIFY(settle(fileGit, updates));
        QCOMPARE(fileGit.status(), Statuses::Untracked);

        fileGit.Add();
        // The operation is under way when the call returns, although no event has been processed
        // yet.
        QVERIFY(fileGit.isRunning());
        QCOMPARE(fileGit.lastOperation(), FileGit::Operations::Add);
        QCOMPARE(fileGit.status(), Statuses::Untracked); // results only come with Updated
        // The count to pass is what has been seen so far: 1 from the constructor's chain here, 2
        // before the commit, 3 before the refresh and 4 before the push.
        QVERIFY(settle(fileGit, updates, 1));
        // The test did not ask for a refresh: the chain that Add starts reads the status again
        // before it raises Updated.
        QCOMPARE(fileGit.status(), Statuses::NewlyStaged);

        const QString description = QStringLiteral("First line\nsecond line");
        fileGit.Commit(QStringLiteral("Add new notes"), description);
        QVERIFY(settle(fileGit, updates, 2));
        QCOMPARE(fileGit.status(), Statuses::Unmodified);
        QCOMPARE(fileGit.commitDelta(), qint64(1));
        // Subject and description must be two paragraphs with one empty line between. The output
        // is taken untrimmed: %B ends with the message's own line feed, and log adds another.
        QCOMPARE(GitFixture::git(m_repository.work, {QStringLiteral("log"), QStringLiteral("-1"), QStringLiteral("--format=%B")}).output,
                 QStringLiteral("Add new notes\n\n") + description + QStringLiteral("\n\n"));

        // A commit that does not touch the file is not counted for it.
        GitFixture::writeFile(m_repository.work, QStringLiteral("other.md"), "other\n");
        gitOutput(m_repository.work, {QStringLiteral("add"), QStringLiteral("other.md")});
        gitOutput(m_repository.work, {QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-m"), QStringLiteral("other")});
        // A commit made behind the driver's back is only noticed by a new chain. The branch is now
        // two commits ahead, but only the first touches new.md, so the delta stays 1.
        fileGit.Status();
        QVERIFY(settle(fileGit, updates, 3));
        QCOMPARE(fileGit.commitDelta(), qint64(1));

        // Push sends the whole branch, the other commit included, so origin's main must equal HEAD
        // afterwards.
        fileGit.Push();
        QVERIFY(settle(fileGit, updates, 4));
        QCOMPARE(fileGit.statusCode(), qint64(0));
        QCOMPARE(fileGit.commitDelta(), qint64(0));
        QCOMPARE(gitOutput(m_repository.origin, {QStringLiteral("rev-parse"), QStringLiteral("main")}),
                 gitOutput(m_repository.work, {QStringLiteral("rev-parse"), QStringLiteral("HEAD")}));
    }

    // Commit with nothing to commit fails through git's exit code 1.
    void commitFailureEndsChain()
    {
        makeRepository();
        FileGit fileGit(work(QStringLiteral("notes.md")));
        QSignalSpy updates(&fileGit, &FileGit::Updated);
        QVERIFY(settle(fileGit, updates));
        fileGit.Commit(QStringLiteral("Nothing"), QString());
        QVERIFY(settle(fileGit, updates, 1));
        // These are the values parseFailure gives for code 1. That lastOperation is still Commit
        // shows that no status query followed the failed step.
        QCOMPARE(fileGit.status(), Statuses::Error);
        QCOMPARE(fileGit.statusText(), QStringLiteral("False evaluation"));
        QCOMPARE(fileGit.statusCode(), qint64(1));
        QCOMPARE(fileGit.lastOperation(), FileGit::Operations::Commit);
    }

    // An upstream on another remote whose branch holds a "/", tracked by a local
    // branch of another name: push goes to exactly that remote and branch.
    void pushGoesToTheUpstreamsRemoteAndBranch()
    {
        makeRepository();
        const QString other = QDir(m_parent).filePath(QStringLiteral("other.git"));
        QDir().mkpath(other);
        gitOutput(other, {QStringLiteral("init"), QStringLiteral("-q"), QStringLiteral("--bare")});
        const QString folder = m_repository.work;
        gitOutput(folder, {QStringLiteral("remote"), QStringLiteral("add"), QStringLiteral("other"), other});
        gitOutput(folder, {QStringLiteral("switch"), QStringLiteral("-q"), QStringLiteral("-c"), QStringLiteral("login")});
        // The first push creates feature/login on `other` from the local branch login, and -u
        // makes it the upstream. The commit made below it is then the one that is ahead.
        gitOutput(folder, {QStringLiteral("push"), QStringLiteral("-q"), QStringLiteral("-u"), QStringLiteral("other"),
                           QStringLiteral("login:feature/login")});
        GitFixture::writeFile(folder, QStringLiteral("notes.md"), "# Notes\nlogin\n");
        gitOutput(folder, {QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-am"), QStringLiteral("login")});

        FileGit fileGit(work(QStringLiteral("notes.md")));
        QSignalSpy updates(&fileGit, &FileGit::Updated);
        QVERIFY(settle(fileGit, updates));
        // Only the part before the first "/" is the remote here; the rest, "feature/login", is the
        // branch's name with its slash.
        QCOMPARE(fileGit.branch(), QStringLiteral("other/feature/login"));
        QCOMPARE(fileGit.commitDelta(), qint64(1));

        fileGit.Push();
        QVERIFY(settle(fileGit, updates, 1));
        QCOMPARE(fileGit.statusText(), QStringLiteral("Unmodified"));
        QCOMPARE(fileGit.commitDelta(), qint64(0));
        // Every ref of the remote is listed, so a push under the local name would show up as a
        // second line, "refs/heads/login".
        QCOMPARE(gitOutput(other, {QStringLiteral("for-each-ref"), QStringLiteral("--format=%(refname)")}),
                 QStringLiteral("refs/heads/feature/login"));
        QCOMPARE(gitOutput(other, {QStringLiteral("rev-parse"), QStringLiteral("feature/login")}),
                 gitOutput(folder, {QStringLiteral("rev-parse"), QStringLiteral("HEAD")}));
        // Origin must still hold main alone: nothing of the new branch went to the remote that the
        // clone started with.
        QCOMPARE(gitOutput(m_repository.origin, {QStringLiteral("for-each-ref"), QStringLiteral("--format=%(refname)")}),
                 QStringLiteral("refs/heads/main"));
    }

    // Without an upstream the file keeps its real status and nothing is ahead;
    // push has nowhere to go and says so.
    void branchWithoutUpstream()
    {
        makeRepository();
        gitOutput(m_repository.work, {QStringLiteral("branch"), QStringLiteral("--unset-upstream")});
        GitFixture::writeFile(m_repository.work, QStringLiteral("notes.md"), "# Notes\nlocal\n");
        FileGit fileGit(work(QStringLiteral("notes.md")));
        QSignalSpy updates(&fileGit, &FileGit::Updated);
        QVERIFY(settle(fileGit, updates));
        // A failed upstream query ends the chain outside a repository, but not here: the status is
        // still read, the code is 0 and the branch name stays empty.
        QCOMPARE(fileGit.status(), Statuses::Modified);
        QCOMPARE(fileGit.statusCode(), qint64(0));
        QCOMPARE(fileGit.commitDelta(), qint64(0));
        QCOMPARE(fileGit.branch(), QString());

        fileGit.Push();
        QVERIFY(settle(fileGit, updates, 1));
        QCOMPARE(fileGit.status(), Statuses::Error);
        // NoUpstreamCode is the driver's own code, with its own sentence, in place of an exit code
        // and words from git.
        QCOMPARE(fileGit.statusCode(), FileGit::NoUpstreamCode);
        QCOMPARE(fileGit.statusText(), QStringLiteral("The current branch has no upstream branch to push to."));
    }

    // A refresh asked for while git runs follows the running chain, once,
    // however often it was asked for; asked for while nothing runs, it starts.
    void refreshAskedWhileRunningFollowsIt()
    {
        makeRepository();
        FileGit fileGit(work(QStringLiteral("notes.md")));
        QSignalSpy updates(&fileGit, &FileGit::Updated);
        QVERIFY(fileGit.isRunning());
        // The edit comes while the first chain runs, so that chain may or may not see it; only the
        // refresh that follows is sure to.
        GitFixture::writeFile(m_repository.work, QStringLiteral("notes.md"), "# Notes\nedited\n");
        fileGit.RefreshStatus();
        fileGit.RefreshStatus();
        // Two Updated are expected in all, one from the chain already running and one from the
        // refresh after it. A refresh for each of the two calls would make three.
        QVERIFY(TestEnvironment::waitFor([&] { return updates.count() == 2 && !fileGit.isRunning(); }, 20000));
        QCOMPARE(fileGit.status(), Statuses::Modified);
        // The ahead count is a chain's last step, so this shows that the refresh ran to its end.
        QCOMPARE(fileGit.lastOperation(), FileGit::Operations::GetCommitDelta);

        GitFixture::writeFile(m_repository.work, QStringLiteral("notes.md"), "# Notes\n");
        // With nothing running the refresh has no chain to wait for, so the driver is busy as soon
        // as the call returns.
        fileGit.RefreshStatus();
        QVERIFY(fileGit.isRunning());
        QVERIFY(settle(fileGit, updates, 2));
        QCOMPARE(fileGit.status(), Statuses::Unmodified);
    }

    // An operation the user asked for that fails says which, with git's own
    // words, after its Updated; a status query that fails says nothing, since
    // the button shows it.
    void failedOperationsSayWhy_data()
    {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<FileGit::Operations>("operation");
        QTest::addColumn<QStringList>("words"); // each in the reason
        QTest::newRow("push rejected as non-fast-forward")
            << "behind" << FileGit::Operations::Push << QStringList{"[rejected]", "failed to push some refs"};
        QTest::newRow("fetch without an upstream")
            << "no upstream" << FileGit::Operations::Fetch << QStringList{"no upstream branch to fetch the file from"};
        QTest::newRow("push without an upstream")
            << "no upstream" << FileGit::Operations::Push << QStringList{"no upstream branch to push to"};
        QTest::newRow("commit with nothing to commit")
            << "clean" << FileGit::Operations::Commit << QStringList{"nothing to commit"};
        // An empty list of words means that no Failed may be raised at all.
        QTest::newRow("refresh outside a repository") << "outside" << FileGit::Operations::Status << QStringList{};
    }

    void failedOperationsSayWhy()
    {
        QFETCH(QString, scenario);
        QFETCH(FileGit::Operations, operation);
        QFETCH(QStringList, words);
        makeRepository();
        QString file = work(QStringLiteral("notes.md"));
        if (scenario == QLatin1String("behind")) {
            // The second clone pushes a commit while the first makes one of its own, so each side
            // has a commit the other lacks. That is what makes origin reject the push as
            // non-fast-forward.
            const QString other = QDir(m_parent).filePath(QStringLiteral("other"));
            gitOutput(m_parent, {QStringLiteral("clone"), QStringLiteral("-q"), m_repository.origin, other});
            GitFixture::writeFile(other, QStringLiteral("notes.md"), "# Upstream\n");
            gitOutput(other, {QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-am"), QStringLiteral("upstream")});
            gitOutput(other, {QStringLiteral("push"), QStringLiteral("-q")});
            GitFixture::writeFile(m_repository.work, QStringLiteral("notes.md"), "# Local\n");
            gitOutput(m_repository.work, {QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-am"), QStringLiteral("local")});
        } else if (scenario == QLatin1String("no upstream")) {
            gitOutput(m_repository.work, {QStringLiteral("branch"), QStringLiteral("--unset-upstream")});
            // The edit gives a fetch something to destroy, and the comparison of the file's text
            // below shows that it did not.
            GitFixture::writeFile(m_repository.work, QStringLiteral("notes.md"), "# Notes\nlocal\n");
        } else if (scenario == QLatin1String("outside")) {
            // The file lies beside the working tree and not in it, so no repository encloses it
            // there.
            file = parent(QStringLiteral("loose.md"));
            TestEnvironment::writeFile(file, "# Loose\n");
        }
        FileGit fileGit(file);
        QSignalSpy updates(&fileGit, &FileGit::Updated);
        // Both signals write into one list, because two separate spies could not tell which came
        // first.
        QStringList order;
        connect(&fileGit, &FileGit::Updated, this, [&] { order << QStringLiteral("Updated"); });
        QList<QPair<FileGit::Operations, QString>> failures;
        connect(&fileGit, &FileGit::Failed, this, [&](FileGit::Operations failed, const QString &reason) {
            order << QStringLiteral("Failed");
            failures.append({failed, reason});
        });
        QVERIFY(settle(fileGit, updates));
        // Taken after the first chain, so that a difference later can only come from the
        // operation.
        const QByteArray before = readFile(file);
        switch (operation) {
        case FileGit::Operations::Push: fileGit.Push(); break;
        case FileGit::Operations::Fetch: fileGit.Fetch(); break;
        case FileGit::Operations::Commit: fileGit.Commit(QStringLiteral("Nothing"), QString()); break;
        default: fileGit.Status(); break;
        }
        QVERIFY(settle(fileGit, updates, 1));
        QCOMPARE(readFile(file), before);
        if (words.isEmpty()) {
            QVERIFY(failures.isEmpty());
            QCOMPARE(fileGit.status(), Statuses::Unknown);
            return;
        }
        // The first Updated belongs to the constructor's chain and the second to the operation,
        // whose Failed follows it. A listener on Failed can therefore already read the new status.
        QCOMPARE(order, (QStringList{QStringLiteral("Updated"), QStringLiteral("Updated"), QStringLiteral("Failed")}));
        QCOMPARE(failures.size(), 1);
        QCOMPARE(failures.first().first, operation);
        for (const QString &word : words)
            QVERIFY2(failures.first().second.contains(word), qPrintable(failures.first().second));
        QVERIFY(!failures.first().second.contains(QLatin1String("hint:")));
        QCOMPARE(fileGit.status(), Statuses::Error);
    }

    void fetchRestoresCleanFileFromUpstream()
    {
        makeRepository();
        const QString other = QDir(m_parent).filePath(QStringLiteral("other"));
        gitOutput(m_parent, {QStringLiteral("clone"), QStringLiteral("-q"), m_repository.origin, other});
        GitFixture::writeFile(other, QStringLiteral("notes.md"), "# Upstream\n");
        gitOutput(other, {QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-am"), QStringLiteral("upstream")});
        gitOutput(other, {QStringLiteral("push"), QStringLiteral("-q")});

        int questions = 0;
        FileGit fileGit(work(QStringLiteral("notes.md")));
        // The question would answer no. If it were asked for an unchanged file, the count would
        // show it and the file would keep its old text.
        fileGit.setDiscardQuestion([&](const QString &, const QString &) { ++questions; return false; });
        QSignalSpy updates(&fileGit, &FileGit::Updated);
        QVERIFY(settle(fileGit, updates));
        fileGit.Fetch();
        QVERIFY(settle(fileGit, updates, 1));
        QCOMPARE(questions, 0);
        QCOMPARE(fileGit.statusCode(), qint64(0));
        // Fetch does more than update the remote's branch: it writes the upstream's text into the
        // document.
        QCOMPARE(readFile(work(QStringLiteral("notes.md"))), QByteArray("# Upstream\n"));
        QCOMPARE(fileGit.status(), Statuses::Modified); // the upstream's text over the local HEAD
    }

    // Uncommitted edits are only replaced when the question its owner set
    // answers yes (never without one), and never by a fetch that failed.
    void fetchAsksBeforeReplacingEdits()
    {
        makeRepository();
        const QString other = QDir(m_parent).filePath(QStringLiteral("other"));
        gitOutput(m_parent, {QStringLiteral("clone"), QStringLiteral("-q"), m_repository.origin, other});
        GitFixture::writeFile(other, QStringLiteral("notes.md"), "# Upstream\n");
        gitOutput(other, {QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-am"), QStringLiteral("upstream")});
        gitOutput(other, {QStringLiteral("push"), QStringLiteral("-q")});
        const QString notes = work(QStringLiteral("notes.md"));
        GitFixture::writeFile(m_repository.work, QStringLiteral("notes.md"), "# Local edit\n");
        // The remote-tracking branch moves with a successful fetch. As long as it has this hash, a
        // refused Fetch did not contact origin.
        const QString before = gitOutput(m_repository.work, {QStringLiteral("rev-parse"), QStringLiteral("origin/main")});

        // The file's name and the upstream it would be restored from.
        QList<QStringList> questions;
        bool answer = false;
        FileGit fileGit(notes);
        QSignalSpy updates(&fileGit, &FileGit::Updated);
        QVERIFY(settle(fileGit, updates));

        fileGit.Fetch(); // without a question to ask: nothing runs
        QVERIFY(settle(fileGit, updates, 1));
        QCOMPARE(readFile(notes), QByteArray("# Local edit\n"));
        QCOMPARE(gitOutput(m_repository.work, {QStringLiteral("rev-parse"), QStringLiteral("origin/main")}), before);
        QCOMPARE(fileGit.status(), Statuses::Modified);
        // Refusing to overwrite is no error: the status is read again and the code is 0.
        QCOMPARE(fileGit.statusCode(), qint64(0));

        // `answer` is captured by reference, so setting it to true further down changes the reply
        // without a new question being set.
        fileGit.setDiscardQuestion([&](const QString &fileName, const QString &upstream) {
            questions << QStringList{fileName, upstream};
            return answer;
        });
        fileGit.Fetch(); // "No": nothing runs
        QVERIFY(settle(fileGit, updates, 2));
        // The question gets the bare file name, without its folder, and the upstream's short name.
        QCOMPARE(questions, (QList<QStringList>{{QStringLiteral("notes.md"), QStringLiteral("origin/main")}}));
        QCOMPARE(readFile(notes), QByteArray("# Local edit\n"));
        QCOMPARE(gitOutput(m_repository.work, {QStringLiteral("rev-parse"), QStringLiteral("origin/main")}), before);
        QCOMPARE(fileGit.status(), Statuses::Modified);

        answer = true; // "Yes", but the fetch fails
        const QString moved = m_repository.origin + QStringLiteral(".away");
        // With origin moved away the fetch cannot reach it. The user has agreed by then, so only
        // the order of the steps, fetch before restore, keeps the edits.
        QVERIFY(QDir().rename(m_repository.origin, moved));
        fileGit.Fetch();
        QVERIFY(settle(fileGit, updates, 3));
        QVERIFY(fileGit.statusCode() != 0);
        QCOMPARE(readFile(notes), QByteArray("# Local edit\n"));

        QVERIFY(QDir().rename(moved, m_repository.origin));
        fileGit.Fetch(); // "Yes", and it succeeds
        QVERIFY(settle(fileGit, updates, 4));
        // Three questions for four fetches: the first ran before a question was set. The earlier
        // yes is not remembered; each attempt asks again.
        QCOMPARE(questions.size(), 3);
        QCOMPARE(fileGit.statusCode(), qint64(0));
        QCOMPARE(readFile(notes), QByteArray("# Upstream\n"));
    }

    void busyRefusal()
    {
        makeRepository();
        FileGit fileGit(work(QStringLiteral("notes.md")));
        QSignalSpy updates(&fileGit, &FileGit::Updated);
        // No events are processed from here to the last refusal, so the first chain cannot move on
        // and every call meets a busy driver.
        QVERIFY(fileGit.isRunning());
        const QList<std::function<void()>> operations{
            [&] { fileGit.Add(); },
            [&] { fileGit.Commit(QStringLiteral("s"), QString()); },
            [&] { fileGit.Fetch(); },
            [&] { fileGit.Push(); },
            [&] { fileGit.Status(); },
        };
        for (const auto &operation : operations) {
            try {
                operation();
                // Reached only when the call did not throw; QFAIL then leaves the test.
                QFAIL("the operation was not refused");
            } catch (const RuntimeException &refusal) {
                QCOMPARE(refusal.message(), QStringLiteral("Git operation already in progress."));
                QCOMPARE(refusal.errorNumber(), 0);
            }
        }
        // A refused call must leave no trace: the last operation is still the running chain's
        // first step, not the one refused.
        QCOMPARE(fileGit.lastOperation(), FileGit::Operations::GetBranch);
        QVERIFY(settle(fileGit, updates)); // the running chain ends with its own one Updated
        QCOMPARE(fileGit.status(), Statuses::Unmodified);
    }

    // Names and messages reach git as they are, one argument each, and run
    // nothing: no shell sees them, and pathspecs are literal.
    void charactersReachGitUnchanged_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("file");
        // A shell that saw these names would run the touch commands and expand $HOME; the quotes
        // and umlauts test quoting and encoding as well.
        QTest::newRow("shell characters")
            << QStringLiteral("dir $(touch X); \"q\" ü") << QStringLiteral("`touch Y` 'a' $HOME; ö\".md");
        // Read as a pathspec this means every .md file and not the one file with that name.
        QTest::newRow("pathspec characters") << QStringLiteral("sub") << QStringLiteral(":(glob)*.md");
    }

    void charactersReachGitUnchanged()
    {
        makeRepository();
        QFETCH(QString, folder);
        QFETCH(QString, file);
        const QString relative = folder + QLatin1Char('/') + file;
        GitFixture::writeFile(m_repository.work, relative, "special\n");
        // The sibling is there to be caught: a name taken as a pattern would stage and commit it
        // too.
        GitFixture::writeFile(m_repository.work, folder + QStringLiteral("/sibling.md"), "sibling\n");

        FileGit fileGit(work(relative));
        QSignalSpy updates(&fileGit, &FileGit::Updated);
        QVERIFY(settle(fileGit, updates));
        QCOMPARE(fileGit.status(), Statuses::Untracked);
        fileGit.Add();
        QVERIFY(settle(fileGit, updates, 1));
        QCOMPARE(fileGit.status(), Statuses::NewlyStaged);
        const QString subject = QStringLiteral("Fix $(touch X) `touch Y` \"quoted\"; grüße");
        const QString description = QStringLiteral("$HOME ; 'single' \\ done");
        fileGit.Commit(subject, description);
        QVERIFY(settle(fileGit, updates, 2));
        QCOMPARE(fileGit.status(), Statuses::Unmodified);

        QCOMPARE(GitFixture::git(m_repository.work, {QStringLiteral("log"), QStringLiteral("-1"), QStringLiteral("--format=%B")}).output,
                 subject + QStringLiteral("\n\n") + description + QStringLiteral("\n\n"));
        // With -z git writes paths raw, without quoting, and ends each with a NUL. The expected
        // text holds one path, so the sibling was not committed; trimming leaves the NUL, which is
        // no white space.
        QCOMPARE(gitOutput(m_repository.work, {QStringLiteral("show"), QStringLiteral("--format="), QStringLiteral("--name-only"),
                                               QStringLiteral("-z"), QStringLiteral("HEAD")}),
                 relative + QChar(u'\0'));
        // A touch run by mistake would leave its file in the folder it ran in, so the likely ones
        // are searched: the working tree, the document's folder and this process's own.
        for (const QString &where : {m_repository.work, QDir(m_repository.work).filePath(folder), QDir::currentPath()}) {
            QVERIFY(!QFile::exists(QDir(where).filePath(QStringLiteral("X"))));
            QVERIFY(!QFile::exists(QDir(where).filePath(QStringLiteral("Y"))));
        }
    }

    void gitNotOnSearchPath()
    {
        makeRepository();
        QTemporaryDir empty;
        // Set only after the repository is made, since that needs git. The search path now
        // consists of one empty folder.
        ScopedVariable path("PATH", QFile::encodeName(empty.path()));
        FileGit fileGit(work(QStringLiteral("notes.md")));
        QSignalSpy updates(&fileGit, &FileGit::Updated);
        // A git that cannot be started is not reported from the constructor: the driver counts as
        // running and the failure comes with Updated, so a listener connected afterwards still
        // hears of it.
        QVERIFY(fileGit.isRunning());
        QVERIFY(settle(fileGit, updates));
        QCOMPARE(fileGit.status(), Statuses::Error);
        QCOMPARE(fileGit.statusCode(), FileGit::NotStartedCode);
        QCOMPARE(fileGit.statusText(), QStringLiteral("Git was not found on the search path."));
    }

    // A git that hangs is stopped, and the driver stays usable.
    void hangingGitTimesOut()
    {
        makeRepository();
        FileGit fileGit(work(QStringLiteral("notes.md")));
        QSignalSpy updates(&fileGit, &FileGit::Updated);
        QVERIFY(settle(fileGit, updates));

        QTemporaryDir fake;
        // `exec` puts sleep in the shell's place, so stopping the process stops the sleep itself
        // and no child lives on.
        writeExecutable(QDir(fake.path()).filePath(QStringLiteral("git")), "#!/bin/sh\nexec sleep 30\n");
        {
            // The false git's folder goes in front, and the old path stays behind it so that the
            // script finds sleep.
            ScopedVariable path("PATH", QFile::encodeName(fake.path()) + ':' + qgetenv("PATH"));
            // 300 ms against a sleep of 30 seconds. Settle waits for 20, so a driver that merely
            // waited for git to end would fail here.
            fileGit.setTimeLimit(300);
            fileGit.Status();
            QVERIFY(settle(fileGit, updates, 1));
        }
        QCOMPARE(fileGit.status(), Statuses::Error);
        QCOMPARE(fileGit.statusCode(), FileGit::TimedOutCode);
        QVERIFY(fileGit.statusText().contains(QLatin1String("did not finish")));

        // The normal limit is restored because a real git chain on a slow machine may take longer
        // than 300 ms.
        fileGit.setTimeLimit(FileGit::DefaultTimeLimitMs);
        fileGit.Status();
        QVERIFY(settle(fileGit, updates, 2));
        QCOMPARE(fileGit.status(), Statuses::Unmodified);
    }

    // A remote that wants credentials fails at once: no askpass program runs
    // and no prompt waits, whatever the user's environment names.
    void credentialsAreNeverAskedFor()
    {
        makeRepository();
        TestHttpServer server;
        requireCredentials(server);
        const QString marker = QDir(m_parent).filePath(QStringLiteral("asked"));
        const QString askpass = QDir(m_parent).filePath(QStringLiteral("askpass"));
        // If the script ran, it would leave the marker and then hand git a password, so the
        // missing marker shows that it was not started.
        writeExecutable(askpass, "#!/bin/sh\ntouch '" + QFile::encodeName(marker) + "'\necho secret\n");
        ScopedVariable gitAskpass("GIT_ASKPASS", QFile::encodeName(askpass));
        ScopedVariable sshAskpass("SSH_ASKPASS", QFile::encodeName(askpass));
        // This is the value that lets git prompt on a terminal, so the driver has to override it
        // for its own processes.
        ScopedVariable prompt("GIT_TERMINAL_PROMPT", "1");
        gitOutput(m_repository.work, {QStringLiteral("remote"), QStringLiteral("set-url"), QStringLiteral("origin"),
                                      server.url(QStringLiteral("/repo.git")).toString()});
        GitFixture::writeFile(m_repository.work, QStringLiteral("notes.md"), "# Notes\nahead\n");
        gitOutput(m_repository.work, {QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-am"), QStringLiteral("ahead")});

        FileGit fileGit(work(QStringLiteral("notes.md")));
        QSignalSpy updates(&fileGit, &FileGit::Updated);
        QVERIFY(settle(fileGit, updates));
        fileGit.Push();
        QVERIFY(settle(fileGit, updates, 1));
        QVERIFY(fileGit.statusCode() != 0);
        // The server was asked, so the push failed for want of credentials and not before it got
        // that far.
        QVERIFY(!server.requests().isEmpty());
        QVERIFY(!QFile::exists(marker));
    }

    // A program that a repository's configuration names, found by merely
    // showing a document's status, never runs. Plain git runs it afterwards,
    // which shows that it was armed.
    void showingStatusRunsNothingOfTheRepository_data()
    {
        QTest::addColumn<QString>("planted");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("statusText"); // what it begins with
        QTest::newRow("file-system monitor") << "monitor" << "notes.md" << "Unmodified";
        QTest::newRow("monitor from an included file") << "included monitor" << "notes.md" << "Unmodified";
        QTest::newRow("content filter") << "filter" << "notes.md" << "Unmodified";
        QTest::newRow("embedded bare repository") << "bare" << "docs/notes.md" << "fatal: cannot use bare repository '";
    }

    void showingStatusRunsNothingOfTheRepository()
    {
        QFETCH(QString, planted);
        QFETCH(QString, file);
        QFETCH(QString, statusText);
        makeRepository();
        // The folder decides which repository git finds: the working tree for notes.md, but the
        // planted repository itself for docs/notes.md.
        const QString folder = QFileInfo(work(file)).absolutePath();
        const QString marker = parent(QStringLiteral("ran"));
        const QString program = parent(QStringLiteral("program"));
        // A content filter has to hand its input on, hence cat; a program that failed would change
        // what plain git does at the end. A monitor may fail, since git then looks at the files
        // itself.
        writeExecutable(program, markingScript(marker, planted == QLatin1String("filter") ? "exec cat" : "exit 1"));
        auto config = [&](const QString &where, const QString &key, const QString &value) {
            QCOMPARE(GitFixture::git(where, {QStringLiteral("config"), key, value}).exitCode, 0);
        };
        if (planted == QLatin1String("monitor")) {
            config(folder, QStringLiteral("core.fsmonitor"), program);
        } else if (planted == QLatin1String("included monitor")) {
            // Here the repository's own configuration names only another file, and the monitor's
            // key stands in that one.
            const QString included = TestEnvironment::writeFile(parent(QStringLiteral("included.cfg")),
                                                                "[core]\n\tfsmonitor = " + QFile::encodeName(program) + "\n");
            config(folder, QStringLiteral("include.path"), included);
        } else if (planted == QLatin1String("filter")) {
            // The configuration defines the filter, and the attributes assign it to *.md. They are
            // kept under .git/info so that the working tree shows no additional file.
            config(folder, QStringLiteral("filter.planted.clean"), program);
            GitFixture::writeFile(folder, QStringLiteral(".git/info/attributes"), "*.md filter=planted\n");
        } else {
            // As a hostile remote can deliver it: a folder of the working tree
            // that is a bare repository, whose own configuration gives it a
            // working tree and a monitor.
            QCOMPARE(GitFixture::git(m_repository.work, {QStringLiteral("init"), QStringLiteral("-q"), QStringLiteral("--bare"),
                                                         QStringLiteral("docs")}).exitCode, 0);
            // No longer marked as bare, and with its own folder as working tree, docs looks to
            // plain git like an ordinary repository, so its monitor would be used.
            config(folder, QStringLiteral("core.bare"), QStringLiteral("false"));
            config(folder, QStringLiteral("core.worktree"), QStringLiteral("."));
            config(folder, QStringLiteral("core.fsmonitor"), program);
        }
        // Written again unchanged: git has to compare its content to know.
        GitFixture::writeFile(m_repository.work, file, "# Notes\n");

        FileGit fileGit(work(file));
        QSignalSpy updates(&fileGit, &FileGit::Updated);
        QVERIFY(settle(fileGit, updates));
        // The constructor's chain and an explicit refresh are separate ways to show a status, and
        // neither may start the program.
        fileGit.Status();
        QVERIFY(settle(fileGit, updates, 1));
        QVERIFY2(fileGit.statusText().startsWith(statusText), qPrintable(fileGit.statusText()));
        QVERIFY(!QFile::exists(marker));

        // The control run must come last, because it creates the marker that the check above
        // expects to be absent.
        GitFixture::git(folder, {QStringLiteral("status"), QStringLiteral("--porcelain")});
        QVERIFY(QFile::exists(marker));
    }

    // What the repository's configuration runs on the user's own Add, Commit
    // and Push still runs (its filters and hooks), except the monitor; and
    // they work as before.
    void userActionsRunTheRepositorysPrograms()
    {
        makeRepository();
        const QString folder = m_repository.work;
        const QString monitored = parent(QStringLiteral("monitored"));
        const QString filtered = parent(QStringLiteral("filtered"));
        const QString hooked = parent(QStringLiteral("hooked"));
        writeExecutable(parent(QStringLiteral("monitor")), markingScript(monitored));
        writeExecutable(parent(QStringLiteral("filter")), markingScript(filtered, "exec cat"));
        // The hook has to end with 0: any other code from pre-commit makes git abandon the commit.
        writeExecutable(work(QStringLiteral(".git/hooks/pre-commit")), markingScript(hooked, "exit 0"));
        gitOutput(folder, {QStringLiteral("config"), QStringLiteral("core.fsmonitor"), parent(QStringLiteral("monitor"))});
        gitOutput(folder, {QStringLiteral("config"), QStringLiteral("filter.planted.clean"), parent(QStringLiteral("filter"))});
        GitFixture::writeFile(folder, QStringLiteral(".git/info/attributes"), "*.md filter=planted\n");
        GitFixture::writeFile(folder, QStringLiteral("notes.md"), "# Notes\nedited\n");

        FileGit fileGit(work(QStringLiteral("notes.md")));
        QSignalSpy updates(&fileGit, &FileGit::Updated);
        QVERIFY(settle(fileGit, updates));
        QCOMPARE(fileGit.status(), Statuses::Modified);
        // The edit is recognised as Modified without the filter having run; the first run of the
        // filter belongs to the Add below.
        QVERIFY(!QFile::exists(filtered));

        fileGit.Add();
        QVERIFY(settle(fileGit, updates, 1));
        QCOMPARE(fileGit.statusCode(), qint64(0));
        QVERIFY(QFile::exists(filtered));

        fileGit.Commit(QStringLiteral("Edit the notes"), QString());
        QVERIFY(settle(fileGit, updates, 2));
        QCOMPARE(fileGit.status(), Statuses::Unmodified);
        QCOMPARE(fileGit.commitDelta(), qint64(1));
        QVERIFY(QFile::exists(hooked));

        fileGit.Push();
        QVERIFY(settle(fileGit, updates, 3));
        QCOMPARE(fileGit.statusCode(), qint64(0));
        QCOMPARE(head(m_repository.origin), head(folder));
        // Checked at the end to cover every chain of the test. A plain `git status` placed above
        // this line would start the monitor and leave the marker.
        QVERIFY(!QFile::exists(monitored));
    }

    // Started from a hook or a terminal of another repository: the document's
    // own repository gets the commit, and the other one is left alone.
    void anotherRepositorysEnvironmentIsIgnored()
    {
        makeRepository();
        const GitFixture::Repository other = GitFixture::create(parent(QStringLiteral("other")));
        // Kept to show at the end that no commit reached the other repository.
        const QString otherHead = head(other.work);
        GitFixture::writeFile(m_repository.work, QStringLiteral("new.md"), "new\n");
        {
            // GIT_DIR, GIT_WORK_TREE and GIT_INDEX_FILE each outweigh the folder git is started
            // in, so passed on they would send the commit to the other repository.
            // GIT_GLOB_PATHSPECS does not go together with literal pathspecs: git refuses to work
            // with both set.
            const QString otherGit = QDir(other.work).filePath(QStringLiteral(".git"));
            ScopedVariable dir("GIT_DIR", QFile::encodeName(otherGit));
            ScopedVariable workTree("GIT_WORK_TREE", QFile::encodeName(other.work));
            ScopedVariable index("GIT_INDEX_FILE", QFile::encodeName(otherGit + QStringLiteral("/index")));
            ScopedVariable glob("GIT_GLOB_PATHSPECS", "1");
            FileGit fileGit(work(QStringLiteral("new.md")));
            QSignalSpy updates(&fileGit, &FileGit::Updated);
            QVERIFY(settle(fileGit, updates));
            QCOMPARE(fileGit.status(), Statuses::Untracked);
            fileGit.Add();
            QVERIFY(settle(fileGit, updates, 1));
            QCOMPARE(fileGit.status(), Statuses::NewlyStaged);
            fileGit.Commit(QStringLiteral("Into the document's repository"), QString());
            QVERIFY(settle(fileGit, updates, 2));
            QCOMPARE(fileGit.status(), Statuses::Unmodified);
        }
        // The checks stand outside the block, where the variables no longer exist, so they cannot
        // lead the plain git commands astray.
        QCOMPARE(gitOutput(m_repository.work, {QStringLiteral("log"), QStringLiteral("-1"), QStringLiteral("--format=%s"),
                                               QStringLiteral("--name-only")}),
                 QStringLiteral("Into the document's repository\n\nnew.md"));
        QCOMPARE(head(other.work), otherHead);
        // Empty output means that nothing is staged, changed or left untracked in the other
        // repository.
        QCOMPARE(gitOutput(other.work, {QStringLiteral("status"), QStringLiteral("--porcelain")}), QString());
    }

    // Each failure says what failed, and nothing changes in the repository.
    void failuresReportTheirReason_data()
    {
        // 128 is git's own exit code; RefusedCode marks what the driver turns down with a sentence
        // of its own.
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<qint64>("code");
        QTest::addColumn<QString>("text"); // what the status text holds
        QTest::newRow("locked index") << "locked index" << qint64(128) << "/.git/index.lock': File exists.";
        QTest::newRow("read-only repository") << "read-only" << qint64(128) << "/.git/index.lock': Permission denied";
        QTest::newRow("deleted document") << "deleted" << FileGit::RefusedCode << "The file \"notes.md\" does not exist.";
        QTest::newRow("authentication failure") << "authentication" << qint64(128) << "fatal: Authentication failed for 'http://127.0.0.1:";
        QTest::newRow("NUL in the subject") << "NUL" << FileGit::RefusedCode
                                            << "The commit message contains a NUL character, which git cannot keep.";
        QTest::newRow("empty subject and description") << "empty" << FileGit::RefusedCode << "A commit needs a message.";
        QTest::newRow("blank subject and description") << "blank" << FileGit::RefusedCode << "A commit needs a message.";
    }

    void failuresReportTheirReason()
    {
        QFETCH(QString, scenario);
        QFETCH(qint64, code);
        QFETCH(QString, text);
        makeRepository();
        const QString folder = m_repository.work;
        const QString notes = work(QStringLiteral("notes.md"));
        GitFixture::writeFile(folder, QStringLiteral("notes.md"), "# Notes\nedited\n");
        TestHttpServer server;
        if (scenario == QLatin1String("authentication")) {
            requireCredentials(server);
            QUrl url = server.url(QStringLiteral("/repo.git"));
            url.setUserName(QStringLiteral("alice"));
            // The address is stored with its password, so git has credentials to offer. The server
            // turns them down, and that makes it an authentication failure and not a missing user
            // name.
            url.setPassword(QStringLiteral("s3cret"));
            gitOutput(folder, {QStringLiteral("remote"), QStringLiteral("set-url"), QStringLiteral("origin"), url.toString()});
            gitOutput(folder, {QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-am"), QStringLiteral("ahead")});
        } else if (scenario != QLatin1String("locked index") && scenario != QLatin1String("read-only")
                   && scenario != QLatin1String("deleted")) {
            // The change is staged for the message scenarios, so that a commit would succeed but
            // for its message. In the other scenarios it stays unstaged and is what Add is asked
            // to take.
            gitOutput(folder, {QStringLiteral("add"), QStringLiteral("notes.md")}); // something to commit
        }
        const QString before = head(folder);
        const QString staged = gitOutput(folder, {QStringLiteral("diff"), QStringLiteral("--cached"), QStringLiteral("--name-status")});

        FileGit fileGit(notes);
        QSignalSpy updates(&fileGit, &FileGit::Updated);
        // The first chain must end before the obstacle is set up, so that the failure belongs to
        // the user's action alone.
        QVERIFY(settle(fileGit, updates));
        const QString gitFolder = work(QStringLiteral(".git"));
        if (scenario == QLatin1String("locked index")) {
            // Git locks the index by creating this file and gives up when it exists, even when it
            // is empty.
            TestEnvironment::writeFile(gitFolder + QStringLiteral("/index.lock"), {});
        } else if (scenario == QLatin1String("read-only")) {
            if (!permissionsHoldForGit())
                QSKIP("git started by this test ignores permissions");
            // Without the right to write in .git, git cannot create index.lock, which is where the
            // expected message comes from.
            QCOMPARE(QProcess::execute(QStringLiteral("chmod"), {QStringLiteral("-R"), QStringLiteral("a-w"), gitFolder}), 0);
        } else if (scenario == QLatin1String("deleted")) {
            QVERIFY(QFile::remove(notes));
        }

        if (scenario == QLatin1String("authentication"))
            fileGit.Push();
        else if (scenario == QLatin1String("NUL"))
            fileGit.Commit(QStringLiteral("Cut here") + QChar(u'\0') + QStringLiteral("and lost"), QStringLiteral("description"));
        else if (scenario == QLatin1String("empty"))
            fileGit.Commit(QString(), QString());
        else if (scenario == QLatin1String("blank"))
            fileGit.Commit(QStringLiteral("   "), QStringLiteral(" "));
        else
            fileGit.Add();
        QVERIFY(settle(fileGit, updates, 1));
        // Undone before the first comparison, because a failing one leaves the test at once and
        // the temporary folder could then not be removed. The right to write comes first, since
        // deleting the lock needs it. Both steps run for every row and change nothing where there
        // was no obstacle.
        QProcess::execute(QStringLiteral("chmod"), {QStringLiteral("-R"), QStringLiteral("u+w"), gitFolder});
        QFile::remove(gitFolder + QStringLiteral("/index.lock"));

        QCOMPARE(fileGit.statusCode(), code);
        QVERIFY2(fileGit.statusText().contains(text), qPrintable(fileGit.statusText()));
        // The status text can be shown to the user, so the password from the remote's address must
        // not be in it.
        QVERIFY(!fileGit.statusText().contains(QLatin1String("s3cret")));
        QCOMPARE(head(folder), before);
        // The index must be as it was: a failed Add has staged nothing, and a refused Commit has
        // kept what was staged.
        QCOMPARE(gitOutput(folder, {QStringLiteral("diff"), QStringLiteral("--cached"), QStringLiteral("--name-status")}), staged);
        if (scenario == QLatin1String("authentication"))
            QVERIFY(!server.requests().isEmpty());
    }
};

// The class is declared in a source file, so the moc output included below has to be compiled with
// it; without it the members that Q_OBJECT declares would have no definitions.
MARVOLIN_TEST_MAIN(TestFileGit)
#include "tst_filegit.moc"
