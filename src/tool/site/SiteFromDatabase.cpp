/*
 * Builds the site from the database in one pass over the works and one over the problems.
 * WriteSiteFromDatabase opens the connection; WriteWorks turns each row into a SiteWork and hands
 * it to the writer, and the page numbers it gets back go to WriteProblems, so the works have to be
 * written first. A work's people, sections and problems travel inside its own row as packed text:
 * Packed builds that text in SQL and Records takes it apart. A DatabaseError on the way ends the
 * run with exit code 2.
 */
#include "SiteFromDatabase.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <cstdio>

#include "AppError.h"
#include "DatabaseMessages.h"
#include "Progress.h"
#include "SiteDatabase.h"

namespace {

// The rows a work's people, sections and problems give, packed into one text each by the query:
// records apart by U+001E, fields by U+001F, characters that no passport text can hold.
constexpr QChar kRecordMark(0x1e);
constexpr QChar kFieldMark(0x1f);

// Paths in the order of their bytes, the same in both databases and as the walk of files gives.
QString ByBytes(const DatabaseTarget& target, const QString& column) {
    // COLLATE "C" makes PostgreSQL compare bytes instead of following the locale of the database;
    // SQLite's default collation compares bytes already.
    return target.IsPostgreSQL() ? column + QStringLiteral(" COLLATE \"C\"") : column;
}

// A correlated aggregate of the rows of table (as alias) that match where: fields joined by
// kFieldMark, records in order, in either dialect.
QString Packed(const DatabaseTarget& target, const QString& fields, const QString& table,
               const QString& where, const QString& order) {
    // The alias is what follows the first space: "people p" gives "p". The SQLite form gives the
    // same alias to its subquery, so that fields such as p.role resolve outside it too.
    const QString alias = table.section(QLatin1Char(' '), 1);
    QString joined = fields;
    if (target.IsPostgreSQL()) {
        // 31 and 30 are the codes of kFieldMark and kRecordMark, on which Records splits, so the
        // SQL and the constants must change together. The replacement finds only " || " with one
        // space on each side: "r.code || r.message" becomes "r.code || chr(31) || r.message".
        joined.replace(QLatin1String(" || "), QStringLiteral(" || chr(31) || "));
        return QStringLiteral("(SELECT string_agg(%1, chr(30) ORDER BY %4) FROM %2 WHERE %3)")
            .arg(joined, table, where, order);
    }
    joined.replace(QLatin1String(" || "), QStringLiteral(" || char(31) || "));
    // SQLite keeps the order of the inner query in group_concat.
    return QStringLiteral(
               "(SELECT group_concat(%1, char(30)) FROM (SELECT * FROM %2 WHERE %3 ORDER BY %4) "
               "%5)")
        .arg(joined, table, where, order, alias);
}

// Undoes Packed. An aggregate over no rows is NULL and gives no records; the check is needed
// because splitting an empty string would give one record with one empty field.
std::vector<QStringList> Records(const QVariant& packed) {
    std::vector<QStringList> records;
    if (packed.isNull()) {
        return records;
    }
    for (const QString& record : packed.toString().split(kRecordMark)) {
        records.push_back(record.split(kFieldMark));
    }
    return records;
}

// The numbers are positions in the select list of WriteWorks, so a column added there shifts them
// here. Column 1, the file's path, is left out because WriteWorks reads it itself; 16 to 18 are
// the packed texts.
SiteWork WorkOfRow(const QSqlQuery& row) {
    SiteWork work;
    work.file = row.value(0).toString();
    work.title = row.value(2).toString();
    work.description = row.value(3).toString();
    work.techRequest = row.value(4).toString();
    work.manual = row.value(5).toString();
    work.postIndex = row.value(6).toString();
    work.postAddress = row.value(7).toString();
    work.phone = row.value(8).toString();
    work.email = row.value(9).toString();
    work.pictureJpeg = row.value(10).toByteArray();
    work.pictureWidth = row.value(11).toInt();
    work.pictureHeight = row.value(12).toInt();
    work.pictureCaption = row.value(13).toString();
    work.notes = row.value(14).toString();
    work.schoolYearId = row.value(15).toInt();
    for (const QStringList& person : Records(row.value(16))) {
        // The fields are role, id, surname, name and patronymic, in the order WriteWorks packs
        // them. Any role but "teacher" counts as an author, and a record with another number of
        // fields is passed over.
        if (person.size() == 5) {
            SitePerson shown{person[1], person[2], person[3], person[4]};
            (person[0] == QLatin1String("teacher") ? work.teachers : work.authors)
                .push_back(std::move(shown));
        }
    }
    for (const QStringList& section : Records(row.value(17))) {
        // split returns at least one part, so first() has something to read.
        work.sectionIds.push_back(section.first().toInt());
    }
    for (const QStringList& problem : Records(row.value(18))) {
        if (problem.size() == 2) {
            work.problems.push_back({problem[0], problem[1]});
        }
    }
    return work;
}

// Writes every work's page; returns the page of each file that holds a work.
QHash<QString, int> WriteWorks(QSqlDatabase& database, const DatabaseTarget& target,
                               SiteWriter& writer) {
    const QString people = Packed(
        target, QStringLiteral("p.role || p.participant_id || p.surname || p.name || p.patronymic"),
        QStringLiteral("people p"), QStringLiteral("p.work_key = w.work_key"),
        QStringLiteral("p.role, p.position"));
    const QString sections = Packed(
        target, QStringLiteral("CAST(s.section_id AS TEXT)"), QStringLiteral("work_sections s"),
        QStringLiteral("s.work_key = w.work_key"), QStringLiteral("s.position"));
    // Problems are matched by file path, not by work key, so works that came from one file each
    // show all problems of that file.
    const QString problems =
        Packed(target, QStringLiteral("r.code || r.message"), QStringLiteral("problems r"),
               QStringLiteral("r.file_path = w.file_path"), QStringLiteral("r.position"));
    // The work key breaks ties between works of one file, so the pages are added in the same order
    // on every run over the same data.
    QSqlQuery query = Select(
        database, target,
        QStringLiteral("SELECT w.file, w.file_path, w.title, w.description, w.tech_request, "
                       "w.manual, w.post_index, w.post_address, w.phone, w.email, w.picture, "
                       "w.picture_width, w.picture_height, w.picture_caption, w.notes, "
                       "w.school_year_id, %1, %2, %3 FROM works w ORDER BY %4, %5")
            .arg(people, sections, problems, ByBytes(target, QStringLiteral("w.file_path")),
                 ByBytes(target, QStringLiteral("w.work_key"))));
    QHash<QString, int> pages;
    Progress progress(QStringLiteral("Записано работ"));
    while (query.next()) {
        const int page = writer.Add(WorkOfRow(query));
        // A public site gets no problem files, so nothing would look these pages up. When several
        // works share a path, the last one's page replaces the earlier ones.
        if (!writer.Public()) {
            pages.insert(query.value(1).toString(), page);
        }
        progress.Step();
    }
    // next() returns false both at the end of the rows and on a failure. Without this check a read
    // that broke off halfway would pass for a complete, shorter site.
    if (query.lastError().isValid()) {
        throw StatementError(target, query.lastError());
    }
    return pages;
}

// Feeds Finish through a callback that fills one file per call and returns false when none is
// left, so the problem rows are never all held here at once.
void WriteProblems(QSqlDatabase& database, const DatabaseTarget& target, SiteWriter& writer,
                   const QHash<QString, int>& pages) {
    if (writer.Public()) {
        writer.Finish(0, [](SiteProblemFile&) { return false; });
        return;
    }
    // The total is passed to Finish beside the callback, before the rows have been gone through,
    // so it needs a query of its own. Both queries run in the snapshot that OpenSiteDatabase
    // began.
    QSqlQuery count =
        Select(database, target, QStringLiteral("SELECT count(DISTINCT file_path) FROM problems"));
    const long long files = count.next() ? count.value(0).toLongLong() : 0;
    QSqlQuery query = Select(
        database, target,
        QStringLiteral("SELECT r.file_path, r.file, r.code, r.message, w.title, w.email, w.phone "
                       "FROM problems r LEFT JOIN works w ON w.work_key = r.work_key "
                       "ORDER BY %1, r.position")
            .arg(ByBytes(target, QStringLiteral("r.file_path"))));
    // While more is true, the query stands on a row that no file has taken yet. The row that ends
    // one file's group is therefore kept as the first row of the next.
    bool more = query.next();
    writer.Finish(files, [&](SiteProblemFile& file) {
        if (!more) {
            return false;
        }
        const QString path = query.value(0).toString();
        file.file = query.value(1).toString();
        // The LEFT JOIN keeps problems that have no work; their title, email and phone are NULL
        // and become empty text.
        file.title = query.value(4).toString();
        file.email = query.value(5).toString();
        file.phone = query.value(6).toString();
        // Page 0 means that no work page was written for this path.
        file.page = pages.value(path, 0);
        // Relies on the rows being ordered by path. With rows a, a, b the first call takes both
        // a's and stops on b, the second takes b and clears more, and the third returns false.
        while (more && query.value(0).toString() == path) {
            file.problems.push_back({query.value(2).toString(), query.value(3).toString()});
            more = query.next();
        }
        return true;
    });
}

}  // namespace

int WriteSiteFromDatabase(const QString& targetText, SiteWriter& writer) {
    const DatabaseTarget target = ParseDatabaseTarget(targetText);
    const QString name = QStringLiteral("ewz-site");
    try {
        {
            // The inner block destroys the handle before CloseDatabase runs, because Qt wants no
            // QSqlDatabase or query still using a connection when it is removed. When an exception
            // is thrown, unwinding does the same before the handler.
            QSqlDatabase database = OpenSiteDatabase(target, name);
            const QHash<QString, int> pages = WriteWorks(database, target, writer);
            WriteProblems(database, target, writer, pages);
        }
        CloseDatabase(name);
    } catch (const DatabaseError& error) {
        CloseDatabase(name);
        Print(stderr, QStringLiteral("ewz: %1\n").arg(error.message));
        return 2;
    }
    return 0;
}
