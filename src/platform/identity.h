#pragma once

#include <QDateTime>
#include <QString>

// Who the program is, as the build states it: every part that names the
// program's folders, lock, feed key, version or build date asks here.
namespace Identity {

// "com.korvantivuduravuzozezo.marvolin": names the settings and
// application-data folder, the private temporary folder, the single-instance
// lock and the program's key in the update feed.
QString bundleIdentifier();

// The version ("1.1.1") and the build number (39).
QString version();
int buildNumber();

// When this build was made, in the local time zone: the time of the build
// that last changed one of the program's sources (SOURCE_DATE_EPOCH instead,
// when the build sets it, for builds that must come out the same).
QDateTime buildDateTime();

} // namespace Identity
