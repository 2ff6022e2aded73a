#pragma once

#include <QString>

// Who the program is, as the build states it: every part that names the
// program's folders, lock, feed key or version asks here.
namespace Identity {

// "com.korvantivuduravuzozezo.marvolin": names the settings and
// application-data folder, the private temporary folder, the single-instance
// lock and the program's key in the update feed.
QString bundleIdentifier();

// The version ("1.1.1") and the build number (39).
QString version();
int buildNumber();

} // namespace Identity
