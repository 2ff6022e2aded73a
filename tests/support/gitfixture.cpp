/*
 * Gives tests real repositories by running the git program. create builds a bare origin and a work
 * folder beside it, commits the given files and pushes them. Its steps go through mustSucceed,
 * which ends the whole test program on a failure, while callers of git get the exit code and
 * output to judge for themselves.
 */
#include "gitfixture.h"

#include "testenvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace GitFixture {

Result git(const QString &folder, const QStringList &arguments)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    // Error text lands in the same output, so the message of mustSucceed can show why git failed.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("git"), arguments);
    Result result;
    if (!process.waitForStarted(TestEnvironment::waitLimitMs))
        return result;
    // A command that reads its input now sees the end of it instead of waiting for more.
    process.closeWriteChannel();
    process.waitForFinished(TestEnvironment::waitLimitMs);
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.output = QString::fromUtf8(process.readAll());
    return result;
}

void writeFile(const QString &repositoryFolder, const QString &relativePath, const QByteArray &content)
{
    TestEnvironment::writeFile(QDir(repositoryFolder).filePath(relativePath), content);
}

namespace {

void mustSucceed(const QString &folder, const QStringList &arguments)
{
    const Result result = git(folder, arguments);
    if (result.exitCode != 0)
        qFatal("GitFixture: git %s failed in %s: %s", qPrintable(arguments.join(QLatin1Char(' '))),
               qPrintable(folder), qPrintable(result.output));
}

} // namespace

Repository create(const QString &parentFolder, const QMap<QString, QByteArray> &files)
{
    QDir parent(parentFolder);
    Repository repository;
    repository.origin = parent.filePath(QStringLiteral("origin.git"));
    repository.work = parent.filePath(QStringLiteral("work"));
    parent.mkpath(QStringLiteral("origin.git"));
    parent.mkpath(QStringLiteral("work"));

    // A bare repository has no checked-out files, so the later push to main is not refused. Naming
    // the branch makes the result independent of the user's init.defaultBranch.
    mustSucceed(repository.origin, {QStringLiteral("init"), QStringLiteral("--bare"), QStringLiteral("-q"),
                                    QStringLiteral("--initial-branch=main")});
    mustSucceed(repository.work, {QStringLiteral("init"), QStringLiteral("-q"), QStringLiteral("--initial-branch=main")});
    // Identity and signing are set in the repository, so the commit needs neither a name nor a key
    // from the user's own configuration.
    mustSucceed(repository.work, {QStringLiteral("config"), QStringLiteral("user.name"), QStringLiteral("Marvolin Test")});
    mustSucceed(repository.work, {QStringLiteral("config"), QStringLiteral("user.email"), QStringLiteral("test@marvolin.invalid")});
    mustSucceed(repository.work, {QStringLiteral("config"), QStringLiteral("commit.gpgsign"), QStringLiteral("false")});
    mustSucceed(repository.work, {QStringLiteral("remote"), QStringLiteral("add"), QStringLiteral("origin"), repository.origin});
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        writeFile(repository.work, it.key(), it.value());
    mustSucceed(repository.work, {QStringLiteral("add"), QStringLiteral("-A")});
    // With no files there is nothing to commit and git would fail without --allow-empty, leaving
    // no main to push.
    mustSucceed(repository.work, {QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("--allow-empty"),
                                  QStringLiteral("-m"), QStringLiteral("Initial commit")});
    mustSucceed(repository.work, {QStringLiteral("push"), QStringLiteral("-q"), QStringLiteral("-u"),
                                  QStringLiteral("origin"), QStringLiteral("main")});
    return repository;
}

bool available()
{
    QProcess process;
    process.start(QStringLiteral("git"), {QStringLiteral("--version")});
    return process.waitForStarted(TestEnvironment::waitLimitMs) && process.waitForFinished(TestEnvironment::waitLimitMs) && process.exitCode() == 0;
}

void writeExecutable(const QString &path, const QByteArray &script)
{
    TestEnvironment::writeFile(path, script);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

bool processEnded(const QString &pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    // The name in parentheses may itself hold blanks or parentheses, so the state is sought after
    // the last closing one: in "42 (git) Z 1" that is at 7 and the state at 9. Z marks a process
    // that has ended but is not yet collected by its parent.
    return line.mid(line.lastIndexOf(')') + 2, 1) == "Z";
}

// qgetenv gives an empty value for unset and empty variables alike, hence the separate flag that
// tells the destructor whether to restore or remove.
ScopedVariable::ScopedVariable(const char *name, const QByteArray &value)
    : m_name(name)
    , m_old(qgetenv(name))
    , m_wasSet(qEnvironmentVariableIsSet(name))
{
    qputenv(name, value);
}

ScopedVariable::~ScopedVariable()
{
    if (m_wasSet)
        qputenv(m_name, m_old);
    else
        qunsetenv(m_name);
}

} // namespace GitFixture
