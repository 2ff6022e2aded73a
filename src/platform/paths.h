#pragma once

#include <QString>

// File paths in the three forms the program meets: native paths, shell paths
// (the native path with the characters a shell treats specially escaped by a
// backslash, as the single-instance hand-over carries them) and the question of
// whether two paths name the same file.
namespace Paths {

// "/tmp/My File (1).md" -> "/tmp/My\ File\ \(1\).md". Letters beyond ASCII stay.
QString shellFromNative(const QString &nativePath);

// Undoes shellFromNative: a backslash keeps the character after it literally.
// A trailing lone backslash is kept as it is.
QString nativeFromShell(const QString &shellPath);

// Whether two native paths name the same file the way the file system compares
// names: exactly on Linux, ignoring letter case on macOS and Windows.
bool sameFile(const QString &a, const QString &b);

} // namespace Paths
