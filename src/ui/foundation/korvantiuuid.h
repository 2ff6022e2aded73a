#pragma once

#include "ui/foundation/basecontrol.h"

#include <QString>

// Time-ordered identifiers in the text form of a version-7 UUID, made by a
// view of an in-memory SQLite database: 36 lowercase hexadecimal characters,
// the first 12 digits the Unix time in milliseconds, so later ids sort after
// earlier ones.
class KorvantiUUID : public KorvantiSuite::BaseControl
{
    Q_OBJECT

public:
    // The next identifier. The first call opens the database; a failure to
    // open it, create the view or read it throws RuntimeException with the
    // database's message (and the next call tries again).
    static QString Get();

private:
    KorvantiUUID();
    QString getNext();

    QString m_connection;
};
