#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <memory>
#include <span>

#include "DatabaseTarget.h"
#include "SqlValue.h"

// A prepared statement of a store's connection. PostgreSQL's goes through Qt's driver. SQLite's
// single writer carries every work of an import, so its statements go to SQLite itself, on the
// connection Qt opened: the values are bound as they are, UTF-8 text and shared bytes, without
// the copies and conversions of Qt's driver.
class StoreStatement {
public:
    virtual ~StoreStatement() = default;

    // Bind keeps a share of the value until the next binding. BindRows binds the rows' values
    // one after another (for a statement of several value groups) as they are, without keeping
    // them: the rows must live until Run has returned.
    virtual void Bind(int index, const SqlValue& value) = 0;
    void BindRow(const SqlRow& row) { BindRows({&row, 1}); }
    // Binds a row of values made for this statement alone, keeping a share of each.
    void BindKept(const SqlRow& row) {
        for (std::size_t i = 0; i < row.size(); ++i) {
            Bind(int(i), row[i]);
        }
    }
    void BindRows(std::span<const SqlRow> rows);
    // Throws DatabaseError.
    virtual void Run() = 0;
    // The next row of a query that Run started; false after the last one.
    virtual bool Next() = 0;
    virtual QVariant Value(int column) const = 0;
    // Ends the query before its last row.
    virtual void Finish() = 0;

protected:
    // Binds the value where it is; Qt's driver copies it anyway.
    virtual void BindInPlace(int index, const SqlValue& value) { Bind(index, value); }
};

// Throws DatabaseError when the statement cannot be prepared.
std::unique_ptr<StoreStatement> PrepareStoreStatement(const QSqlDatabase& database,
                                                      const DatabaseTarget& target,
                                                      const QString& statement);
