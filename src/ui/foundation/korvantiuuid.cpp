/*
 * Makes time-ordered identifiers by letting SQLite evaluate a view over its clock and random
 * source. The first request creates one shared object, whose constructor opens an in-memory
 * database and installs the view. Later requests only query it through the same named connection,
 * which has to stay open because the view exists nowhere else.
 */
#include "ui/foundation/korvantiuuid.h"

#include "platform/runtimeexception.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace {

KorvantiUUID *s_instance = nullptr;

// The view stores no rows, so each query computes a new id. A time of 0x0123456789ab milliseconds
// gives 01234567-89ab, followed by a group from 7000 to 7ffe (version 7) and one from 8000 to bffe
// (the variant bits).
const char *const CreateView = "CREATE VIEW uuid7 AS\n"
                               "WITH unixtime AS (\n"
                               "SELECT CAST((STRFTIME('%s') * 1000) + ((STRFTIME('%f') * 1000) % 1000) AS INTEGER) AS time\n"
                               ")\n"
                               "SELECT PRINTF('%08x-%04x-%04x-%04x-%012x', \n"
                               "(select time from unixtime) >> 16,\n"
                               "(select time from unixtime) & 0xffff,\n"
                               "ABS(RANDOM()) % 0x0fff + 0x7000,\n"
                               "ABS(RANDOM()) % 0x3fff + 0x8000,\n"
                               "ABS(RANDOM()) >> 16) AS next";

[[noreturn]] void fail(const QSqlError &error)
{
    throw RuntimeException(error.text(), error.nativeErrorCode().toInt());
}

} // namespace

KorvantiUUID::KorvantiUUID()
    : m_connection(QStringLiteral("KorvantiUUID"))
{
    // A failed attempt leaves the connection registered, so a retry picks it up by name; false
    // keeps the lookup from opening it.
    QSqlDatabase db = QSqlDatabase::contains(m_connection)
                          ? QSqlDatabase::database(m_connection, false)
                          : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    db.setDatabaseName(QStringLiteral(":memory:"));
    if (!db.open())
        fail(db.lastError());
    QSqlQuery create(db);
    if (!create.exec(QString::fromLatin1(CreateView)))
        fail(create.lastError());
}

QString KorvantiUUID::Get()
{
    if (!s_instance) {
        // Only a finished constructor counts: after a failure the next call
        // starts again.
        auto *made = new KorvantiUUID();
        s_instance = made;
    }
    return s_instance->getNext();
}

QString KorvantiUUID::getNext()
{
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    if (!query.exec(QStringLiteral("SELECT next FROM uuid7;")))
        fail(query.lastError());
    if (!query.next())
        fail(query.lastError());
    return query.value(QStringLiteral("next")).toString();
}
