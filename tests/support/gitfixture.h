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

} // namespace GitFixture
