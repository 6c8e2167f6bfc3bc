/*
 * Fills the works and people tables of an export from a database, inside one read transaction.
 * ExportFromDatabase opens the connection, starts the transaction and runs a writer for each table
 * asked for. WriteWorks folds the joined rows of a work into one PassportDocumentInput and lets
 * ExportedWorkRow make the row from it, while WritePeople writes a row for each person straight
 * from the query. Failures arrive as DatabaseError and end in one printed line and the result 2.
 */
#include "DatabaseExport.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include "CodePages.h"
#include "CsvTable.h"
#include "DatabaseMessages.h"
#include "DatabaseTarget.h"
#include "ExportRows.h"
#include "Progress.h"
#include "ReadingDatabase.h"

namespace {

// Names in the order of the bytes, the same in both databases.
QString ByName(const DatabaseTarget& target, const QString& column) {
    // COLLATE "C" sets aside the locale of the PostgreSQL database, which could sort the same
    // names differently on another server; for SQLite the column keeps its own collation.
    return target.IsPostgreSQL() ? column + QStringLiteral(" COLLATE \"C\"") : column;
}

// The passport's values that the works table shows, from a row of works joined with its sections.
struct WorkInput {
    // Tells where the rows of one work end; it is compared but not written to the table.
    QString key;
    QString file;
    PassportDocumentInput input;
};

// The join gives a row per section, so a work with three sections comes as three rows and one
// without any as a single row with a NULL section_id. Grouping relies on the ORDER BY: work_key
// keeps the rows of a work together even when two works share a file name, and s.position puts its
// sections in their slots in order.
void WriteWorks(QSqlDatabase& database, const DatabaseTarget& target, CsvTable& table) {
    QSqlQuery query = Select(
        database, target,
        QStringLiteral("SELECT w.work_key, w.file, w.title, w.post_index, w.post_address, "
                       "w.phone, w.email, w.notes, w.picture_present, w.invoice_participant_id, "
                       "s.section_id, s.language_russian, s.language_english, s.language_german, "
                       "s.language_other, "
                       "(SELECT count(*) FROM people p WHERE p.work_key = w.work_key AND "
                       "p.role = 'author'), "
                       "(SELECT count(*) FROM people p WHERE p.work_key = w.work_key AND "
                       "p.role = 'teacher') "
                       "FROM works w LEFT JOIN work_sections s ON s.work_key = w.work_key "
                       "ORDER BY %1, %2, s.position")
            .arg(ByName(target, QStringLiteral("w.file")),
                 ByName(target, QStringLiteral("w.work_key"))));
    std::optional<WorkInput> work;
    int slot = 0;
    // Writes the work gathered so far. It runs when the key changes and once more after the loop
    // for the last work; with no rows at all it writes nothing.
    const auto flush = [&] {
        if (work) {
            table.AddRow(ExportedWorkRow(work->file, work->input));
        }
    };
    while (query.next()) {
        const QString key = query.value(0).toString();
        if (!work || work->key != key) {
            flush();
            work = WorkInput{key, query.value(1).toString(), {}};
            PassportDocumentInput& input = work->input;
            input.title = query.value(2).toString();
            input.postIndex = query.value(3).toString();
            input.postAddress = query.value(4).toString();
            input.phone = query.value(5).toString();
            input.email = query.value(6).toString();
            input.notes = query.value(7).toString();
            input.picturePresent = query.value(8).toBool();
            // Only the counts of people and the leader's identifier show in this table.
            input.authors.resize(query.value(15).toULongLong());
            input.teachers.resize(query.value(16).toULongLong());
            // The leader's identifier goes to the first teacher, whichever teacher it belongs to,
            // because only the identifier shows. With no teachers there is no element to hold it
            // and leaderIndex is left alone.
            if (!query.value(9).isNull() && !input.teachers.empty()) {
                input.teachers[0].id = query.value(9).toString().toLatin1();
                input.leaderIndex = 0;
            }
            slot = 0;
        }
        // Sections beyond kSubjectSlots are dropped, which also keeps the index inside subjectIds.
        if (!query.value(10).isNull() && slot < kSubjectSlots) {
            PassportDocumentInput& input = work->input;
            input.subjectIds[std::size_t(slot++)] = query.value(10).toInt();
            // slot has already moved on, so slot - 1 is the entry just filled. The languages are
            // taken from the linguistics section alone; a NULL language_other means no other
            // language, which the fourth value records apart from the text.
            if (input.subjectIds[std::size_t(slot - 1)] == kLinguisticsSubjectId) {
                input.languages = {query.value(11).toBool(), query.value(12).toBool(),
                                   query.value(13).toBool(), !query.value(14).isNull(),
                                   query.value(14).toString()};
            }
        }
    }
    flush();
}

void WritePeople(QSqlDatabase& database, const DatabaseTarget& target, CsvTable& table) {
    // Sorting by p.role puts 'author' before 'teacher', so the authors of a work precede its
    // teachers, each group by position.
    QSqlQuery query = Select(
        database, target,
        QStringLiteral("SELECT w.file, w.title, p.role, p.participant_id, p.surname, p.name, "
                       "p.patronymic, p.invoice FROM people p JOIN works w ON w.work_key = "
                       "p.work_key ORDER BY %1, %2, p.role, p.position")
            .arg(ByName(target, QStringLiteral("w.file")),
                 ByName(target, QStringLiteral("w.work_key"))));
    while (query.next()) {
        const bool teacher = query.value(2).toString() == QLatin1String("teacher");
        table.AddRow({query.value(0).toString(), query.value(1).toString(),
                      teacher ? QStringLiteral("руководитель") : QStringLiteral("автор"),
                      query.value(3).toString(), query.value(4).toString(),
                      query.value(5).toString(), query.value(6).toString(),
                      query.value(7).toBool() ? QStringLiteral("да") : QStringLiteral("нет")});
    }
}

}  // namespace

int ExportFromDatabase(const QString& targetText, CsvTable* works, CsvTable* people) {
    const DatabaseTarget target = ParseDatabaseTarget(targetText);
    const QString name = QStringLiteral("ewz-export");
    try {
        QSqlDatabase database = OpenForReading(target, name);
        // One snapshot for both tables, also while an import writes.
        QSqlQuery(database).exec(target.IsPostgreSQL()
                                     ? QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ")
                                     : QStringLiteral("BEGIN"));
        // At PostgreSQL's default isolation each SELECT would see its own moment, and people could
        // name works missing from the works table.
        if (works) {
            WriteWorks(database, target, *works);
        }
        if (people) {
            WritePeople(database, target, *people);
        }
        QSqlQuery(database).exec(QStringLiteral("COMMIT"));
    } catch (const DatabaseError& error) {
        // What was read so far is no table of the database: the caller writes nothing of it.
        const QString message =
            error.cause == DatabaseError::Cause::ConnectionLost
                ? QStringLiteral("связь с базой «%1» потеряна; запустите выгрузку ещё раз")
                      .arg(target.shown)
                : error.message;
        // A lost connection is worded anew above because the shared message advises repeating an
        // import.
        Print(stderr, QStringLiteral("ewz: %1\n").arg(message));
        CloseDatabase(name);
        return 2;
    }
    // The QSqlDatabase handle lived only inside the try, so this function holds no copy of it when
    // the connection is closed by name.
    CloseDatabase(name);
    return 0;
}
