#pragma once

#include <sqlite3.h>

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>

#include "DatabaseTarget.h"

// The SQLite connection under an open connection of Qt's SQLite driver, which links the same
// SQLite library as this program. Throws DatabaseError for any other driver.
inline sqlite3* SqliteHandle(const QSqlDatabase& database) {
    const QVariant handle = database.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0) {
        throw DatabaseError{QStringLiteral("драйвер SQLite не дает своего соединения")};
    }
    return *static_cast<sqlite3* const*>(handle.constData());
}
