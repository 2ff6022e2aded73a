#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

// Real git repositories for tests: a working repository whose origin is a bare
// repository beside it, with an initial commit pushed and "main" tracking
// "origin/main". The test environment keeps git's system and global
// configuration out (see TestEnvironment::prepare).
namespace GitFixture {

struct Result
{
    int exitCode = -1;
    QString output; // standard output and error together
};

// Runs git with `arguments` in `folder`.
Result git(const QString &folder, const QStringList &arguments);

struct Repository
{
    QString origin; // the bare repository
    QString work;   // the working repository
};

// Creates "origin.git" and "work" inside `parentFolder`; `files` (relative
// path -> content) make up the initial commit.
Repository create(const QString &parentFolder,
                  const QMap<QString, QByteArray> &files = {{QStringLiteral("README.md"), QByteArray("# Readme\n")}});

// Writes `content` to `relativePath` in `repositoryFolder`, creating folders.
void writeFile(const QString &repositoryFolder, const QString &relativePath, const QByteArray &content);

// Whether git can be run at all.
bool available();

// Writes `script` to the file at `path` and makes it executable by its owner.
void writeExecutable(const QString &path, const QByteArray &script);

// Whether the process with this number has ended; a zombie that nobody
// collects has ended too.
bool processEnded(const QString &pid);

// Sets an environment variable for one scope.
class ScopedVariable
{
public:
    ScopedVariable(const char *name, const QByteArray &value);
    ~ScopedVariable();
    ScopedVariable(const ScopedVariable &) = delete;
    ScopedVariable &operator=(const ScopedVariable &) = delete;

private:
    const char *m_name;
    QByteArray m_old;
    bool m_wasSet;
};

} // namespace GitFixture
