#pragma once
// The databases that the import tests fill: SQLite files and databases of a throw-away PostgreSQL
// server, opened by the tests themselves to read back what ewz wrote.

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QVariant>
#include <memory>

#include "PostgresCluster.h"

// The Windows build is tested with PostgreSQL only when a server was started for it (see
// PostgresCluster.h); without one, with SQLite alone.
#ifdef Q_OS_WIN
inline const bool kPostgresTests = qEnvironmentVariableIsSet(PostgresCluster::kPortVariable);
#else
inline constexpr bool kPostgresTests = true;
#endif

// The test's backends as data rows: SQLite, and PostgreSQL where it is tested.
inline void AddDatabaseRows() {
    QTest::addColumn<bool>("postgres");
    QTest::newRow("sqlite") << false;
    if (kPostgresTests) {
        QTest::newRow("postgresql") << true;
    }
}

// A started cluster where PostgreSQL is tested, nothing elsewhere.
inline std::unique_ptr<PostgresCluster> StartTestCluster() {
    if (!kPostgresTests) {
        return nullptr;
    }
    auto cluster = std::make_unique<PostgresCluster>();
    qputenv("PGPASSWORD", PostgresCluster::kPassword);
    return cluster;
}

struct TestDatabase {
    QString target;  // what --db names
    QString connection;

    QSqlDatabase Handle() const { return QSqlDatabase::database(connection); }
};

// A new, empty database: an SQLite file in folder, or a database of the cluster named name.
inline TestDatabase NewTestDatabase(bool postgres, const QString& name, const QString& folder,
                                    const PostgresCluster* cluster) {
    TestDatabase database;
    database.connection = QStringLiteral("test-") + name;
    QSqlDatabase handle;
    if (postgres) {
        database.target = cluster->Uri(name);
        QSqlDatabase admin =
            QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("admin-") + name);
        admin.setHostName(cluster->Host());
        admin.setPort(cluster->Port());
        admin.setUserName(QLatin1String(PostgresCluster::kUser));
        admin.setPassword(QLatin1String(PostgresCluster::kPassword));
        admin.setDatabaseName(QStringLiteral("postgres"));
        if (!admin.open() || !QSqlQuery(admin).exec(QStringLiteral("CREATE DATABASE ") +
                                                    cluster->DatabaseName(name))) {
            qFatal("cannot create database %s: %s", qPrintable(name),
                   qPrintable(admin.lastError().text()));
        }
        handle = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), database.connection);
        handle.setHostName(cluster->Host());
        handle.setPort(cluster->Port());
        handle.setUserName(QLatin1String(PostgresCluster::kUser));
        handle.setPassword(QLatin1String(PostgresCluster::kPassword));
        handle.setDatabaseName(cluster->DatabaseName(name));
    } else {
        database.target = folder + QLatin1Char('/') + name + QStringLiteral(".sqlite");
        handle = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), database.connection);
        handle.setDatabaseName(database.target);
    }
    if (!handle.open()) {
        qFatal("cannot open %s: %s", qPrintable(database.target),
               qPrintable(handle.lastError().text()));
    }
    return database;
}

// The rows of a query, one line each, fields joined by " | "; NULL shows as "NULL", a blob as
// its size.
inline QStringList Rows(const TestDatabase& database, const QString& statement) {
    QSqlQuery query(database.Handle());
    if (!query.exec(statement)) {
        return {QStringLiteral("query failed: ") + query.lastError().text()};
    }
    QStringList rows;
    while (query.next()) {
        QStringList fields;
        for (int i = 0; i < query.record().count(); ++i) {
            const QVariant value = query.value(i);
            if (value.isNull()) {
                fields << QStringLiteral("NULL");
            } else if (value.typeId() == QMetaType::QByteArray) {
                fields << QStringLiteral("%1 bytes").arg(value.toByteArray().size());
            } else if (value.typeId() == QMetaType::Bool) {
                fields << QString::number(value.toBool() ? 1 : 0);
            } else {
                fields << value.toString();
            }
        }
        rows << fields.join(QStringLiteral(" | "));
    }
    return rows;
}

// Everything the import wrote, but the time of the import, in a fixed order.
inline QStringList DumpAll(const TestDatabase& database) {
    QStringList dump;
    dump << Rows(database,
                 QStringLiteral("SELECT work_key, file, title, description, tech_request, manual, "
                                "post_index, post_address, phone, email, picture_present, picture, "
                                "picture_width, picture_height, picture_caption, notes, "
                                "invoice_participant_id, school_year_id, stored, source_sha256 "
                                "FROM works ORDER BY work_key"));
    dump << Rows(database,
                 QStringLiteral("SELECT * FROM work_sections ORDER BY work_key, position"));
    dump << Rows(database,
                 QStringLiteral("SELECT * FROM people ORDER BY work_key, role, position"));
    dump << Rows(database, QStringLiteral("SELECT file, position, work_key, code, message FROM "
                                          "problems ORDER BY file, position"));
    dump << Rows(database,
                 QStringLiteral("SELECT file, work_key, stored, file_modified, source_sha256, "
                                "registry_sha256, clean FROM files ORDER BY file"));
    return dump;
}
