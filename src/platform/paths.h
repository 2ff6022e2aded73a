#pragma once

#include <QString>

#include <filesystem>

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

// Whether writing to one path would write the file the other leads to: they
// name it alike (sameFile), or the links in them (of folders or of the file
// itself, also a link that leads to a file not made yet) end at one path.
// Two hard links of one file are two files here, as a save that replaces one
// leaves the other as it was.
bool leadToSameFile(const QString &a, const QString &b);

// What a file looks like from outside: what it is, its size and when it was
// last modified (to the nanosecond where the file system keeps that). Equal
// stamps taken at two moments: nobody changed the file in between.
struct FileStamp
{
    std::filesystem::file_type type = std::filesystem::file_type::not_found;
    std::uintmax_t size = 0;
    std::filesystem::file_time_type modified;
    bool operator==(const FileStamp &) const = default;
};
FileStamp stampOf(const QString &nativePath);

} // namespace Paths
