# Writes the program's build date into OUTPUT (cmake -DOUTPUT=... -P): the
# current time, or SOURCE_DATE_EPOCH when it is set (string(TIMESTAMP) reads it).
string(TIMESTAMP seconds "%s" UTC)
file(WRITE "${OUTPUT}" "// Made at build time by cmake/scripts/build-date.cmake.
#include \"platform/identity.h\"

namespace Identity {

QDateTime buildDateTime()
{
    return QDateTime::fromSecsSinceEpoch(${seconds}, Qt::UTC).toLocalTime();
}

} // namespace Identity
")
