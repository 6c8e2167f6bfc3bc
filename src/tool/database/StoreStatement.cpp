/*
 * Runs prepared SQL on a store's connection, through Qt's query class for PostgreSQL and straight
 * through SQLite's C interface otherwise. A caller prepares a statement once and then repeats the
 * cycle of binding, Run and, for a query, Next and Value; binding indexes and columns count from 0
 * on both paths. The SQLite class already steps onto the first row inside Run, so two flags tell
 * Next whether a row is waiting and whether a query is still under way. A failure reported by
 * either database while preparing, binding in SQLite or running leaves as an exception built for
 * the target.
 */
#include "StoreStatement.h"

#include <QSqlError>
#include <QSqlQuery>
#include <vector>

#include "DatabaseMessages.h"
#include "SqliteHandle.h"

namespace {

// PostgreSQL's statements.
class QtStatement final : public StoreStatement {
public:
    QtStatement(const QSqlDatabase& database, const DatabaseTarget& target,
                const QString& statement)
        : m_target(target), m_query(database) {
        if (!m_query.prepare(statement)) {
            throw StatementError(m_target, m_query.lastError());
        }
    }

    void Bind(int index, const SqlValue& value) override {
        m_query.bindValue(index, value.ToVariant());
    }

    void Run() override {
        if (!m_query.exec()) {
            throw StatementError(m_target, m_query.lastError());
        }
    }

    bool Next() override { return m_query.next(); }
    QVariant Value(int column) const override { return m_query.value(column); }
    void Finish() override { m_query.finish(); }

private:
    // Held by reference: the target must outlive the statement, which needs it to build its
    // errors.
    const DatabaseTarget& m_target;
    QSqlQuery m_query;
};

class SqliteStatement final : public StoreStatement {
public:
    SqliteStatement(const QSqlDatabase& database, const DatabaseTarget& target,
                    const QString& statement)
        : m_target(target), m_database(SqliteHandle(database)) {
        const QByteArray text = statement.toUtf8();
        // On an error SQLite leaves m_statement null, so the throw below leaks nothing although
        // the destructor does not run for a half-built object.
        if (sqlite3_prepare_v3(m_database, text.constData(), int(text.size()),
                               SQLITE_PREPARE_PERSISTENT, &m_statement, nullptr) != SQLITE_OK) {
            throw Failure();
        }
        // One slot for each placeholder, so that Bind with an index past the last one throws from
        // at() instead of reaching SQLite.
        m_values.resize(std::size_t(sqlite3_bind_parameter_count(m_statement)));
    }
    ~SqliteStatement() override { sqlite3_finalize(m_statement); }
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    void Bind(int index, const SqlValue& value) override {
        // The statement's own share of the value keeps its bytes alive until the next binding.
        SqlValue& kept = m_values.at(std::size_t(index));
        kept = value;
        BindInPlace(index, kept);
    }

    // A statement without rows is finished here, and its changes are made when Run returns. For a
    // query of two rows, Run steps onto the first, the first Next hands it out without stepping,
    // the second Next steps onto the second, and the third meets the end, resets and returns
    // false.
    void Run() override {
        Reset();
        const int result = sqlite3_step(m_statement);
        if (result == SQLITE_ROW) {
            m_stepped = true;
            m_rowWaiting = true;
            return;
        }
        if (result != SQLITE_DONE) {
            // The error is read before the reset. Reset() would do nothing here, as m_stepped is
            // still false, hence the direct call.
            const DatabaseError failure = Failure();
            sqlite3_reset(m_statement);
            throw failure;
        }
        sqlite3_reset(m_statement);
    }

    bool Next() override {
        if (m_rowWaiting) {
            m_rowWaiting = false;
            return true;
        }
        // Without this check, stepping a finished statement would start it again, so Next after an
        // INSERT would insert a second time.
        if (!m_stepped) {
            return false;
        }
        const int result = sqlite3_step(m_statement);
        if (result == SQLITE_ROW) {
            return true;
        }
        if (result == SQLITE_DONE) {
            Reset();
            return false;
        }
        const DatabaseError failure = Failure();  // before the reset clears the message
        Reset();
        throw failure;
    }

    // Valid only while a row is current, that is after Next returned true. Text and blobs are
    // copied out, so the result outlives the next step; an SQL NULL comes back as an invalid
    // QVariant.
    QVariant Value(int column) const override {
        switch (sqlite3_column_type(m_statement, column)) {
            case SQLITE_INTEGER:
                return qint64(sqlite3_column_int64(m_statement, column));
            case SQLITE_FLOAT:
                return sqlite3_column_double(m_statement, column);
            case SQLITE_TEXT:
                return QString::fromUtf8(
                    reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column)),
                    sqlite3_column_bytes(m_statement, column));
            case SQLITE_BLOB:
                return QByteArray(
                    static_cast<const char*>(sqlite3_column_blob(m_statement, column)),
                    sqlite3_column_bytes(m_statement, column));
            default:
                return {};
        }
    }

    void Finish() override { Reset(); }

protected:
    // SQLite reads the bytes where they are, when the statement runs.
    void BindInPlace(int index, const SqlValue& value) override {
        // SQLite refuses to bind to a statement that is still being stepped. The reset keeps the
        // values bound so far, so binding the next index does not lose the earlier ones.
        Reset();
        // SQLite numbers its placeholders from 1: index 0 goes to slot 1.
        const int slot = index + 1;
        int result = SQLITE_OK;
        // Tested before the type, because a NULL carries a type too.
        if (value.null) {
            result = sqlite3_bind_null(m_statement, slot);
        } else if (value.type == SqlValue::Type::Text) {
            result =
                sqlite3_bind_text64(m_statement, slot, value.bytes.constData(),
                                    sqlite3_uint64(value.bytes.size()), SQLITE_STATIC, SQLITE_UTF8);
        } else if (value.type == SqlValue::Type::Blob) {
            result = sqlite3_bind_blob64(m_statement, slot, value.bytes.constData(),
                                         sqlite3_uint64(value.bytes.size()), SQLITE_STATIC);
        } else {
            // Every type other than text and blob is bound from the number field.
            result = sqlite3_bind_int64(m_statement, slot, value.number);
        }
        if (result != SQLITE_OK) {
            throw Failure();
        }
    }

private:
    // Reads the connection's latest error code, so it has to be called before any other call on
    // that connection.
    DatabaseError Failure() const {
        return SqliteError(m_target, sqlite3_extended_errcode(m_database));
    }

    void Reset() {
        if (m_stepped) {
            sqlite3_reset(m_statement);
            m_stepped = false;
            m_rowWaiting = false;
        }
    }

    const DatabaseTarget& m_target;
    // Borrowed from Qt's connection and not closed here; the statement must be destroyed before
    // that connection is closed.
    sqlite3* m_database;
    sqlite3_stmt* m_statement = nullptr;
    std::vector<SqlValue> m_values;
    bool m_stepped = false;     // a query is under way: reset before binding or running again
    bool m_rowWaiting = false;  // Run stepped onto the first row, which Next hands out
};

}  // namespace

// The index runs on across the rows: with rows of 8 values, the second row starts at index 8,
// which is SQLite's slot 9. The rows together must therefore fill the statement's placeholders in
// their written order.
void StoreStatement::BindRows(std::span<const SqlRow> rows) {
    int index = 0;
    for (const SqlRow& row : rows) {
        for (const SqlValue& value : row) {
            BindInPlace(index++, value);
        }
    }
}

std::unique_ptr<StoreStatement> PrepareStoreStatement(const QSqlDatabase& database,
                                                      const DatabaseTarget& target,
                                                      const QString& statement) {
    if (target.IsPostgreSQL()) {
        return std::make_unique<QtStatement>(database, target, statement);
    }
    return std::make_unique<SqliteStatement>(database, target, statement);
}
