/*
 * Turns the failures of SQLite and PostgreSQL into DatabaseError values with a Russian message
 * that says what to do next. OpenError and StatementError choose the translation by the kind of
 * target: SQLite failures go by result code, PostgreSQL statements by SQLSTATE, and PostgreSQL
 * connections by the text of the error. Beside the message an error carries marks that steer the
 * callers, such as the cause that BusyWait reads to decide between waiting and giving up. The
 * functions here return errors and leave the throwing to the caller.
 */
#include "DatabaseMessages.h"

#include <sqlite3.h>

#include <QStringList>

#include "Schema.h"

namespace {

using Cause = DatabaseError::Cause;

// The cause stays Other unless a caller can act on it: BusyWait goes on waiting for Busy and
// TooManyConnections and throws the rest at once, and the export rewords ConnectionLost.
DatabaseError Error(QString message, Cause cause = Cause::Other) {
    DatabaseError error;
    error.message = std::move(message);
    error.cause = cause;
    return error;
}

// For values the database will not store: refusedContent marks the passport as the reason, as
// opposed to the state of the server or the file.
DatabaseError RefusedContent(QString message) {
    DatabaseError error = Error(std::move(message));
    error.refusedContent = true;
    return error;
}

// The name to show in a message: the one in the target, else PGUSER, else USER. With PGUSER=anna
// and no user in the target it gives "anna"; with none of them set it is empty.
QString UserName(const DatabaseTarget& target) {
    if (!target.user.isEmpty()) {
        return target.user;
    }
    const QString fromEnvironment = qEnvironmentVariable("PGUSER");
    return fromEnvironment.isEmpty() ? qEnvironmentVariable("USER") : fromEnvironment;
}

DatabaseError WrongPassword(const DatabaseTarget& target) {
    return Error(QStringLiteral("сервер базы «%1» не принял пользователя «%2» с этим паролем; "
                                "проверьте имя и пароль (PGPASSWORD, ~/.pgpass или адрес)")
                     .arg(target.shown, UserName(target)));
}

DatabaseError NoSuchDatabase(const DatabaseTarget& target) {
    return Error(QStringLiteral("на сервере нет базы «%1»; создайте её (createdb) или исправьте "
                                "имя базы в адресе")
                     .arg(target.shown));
}

// Serves both a refused connection and SQLSTATE 53300. Its cause makes BusyWait try again for up
// to kSlotWaitSeconds before this message reaches the user.
DatabaseError TooManyConnections(const DatabaseTarget& target) {
    return Error(QStringLiteral("сервер базы «%1» не даёт больше соединений (их число ограничено "
                                "для сервера или пользователя); подождите, пока закончат "
                                "другие, или попросите администратора поднять предел")
                     .arg(target.shown),
                 Cause::TooManyConnections);
}

DatabaseError NoRightToConnect(const DatabaseTarget& target) {
    return Error(QStringLiteral("сервер базы «%1» не пускает пользователя «%2» к этой базе или "
                                "с этого компьютера; попросите администратора дать право "
                                "(GRANT CONNECT, pg_hba.conf)")
                     .arg(target.shown, UserName(target)));
}

DatabaseError Unreachable(const DatabaseTarget& target) {
    return Error(QStringLiteral("база «%1» недоступна: сервер не отвечает; проверьте адрес и "
                                "порт, сеть и что сервер запущен")
                     .arg(target.shown));
}

DatabaseError StartingOrStopping(const DatabaseTarget& target) {
    return Error(QStringLiteral("сервер базы «%1» сейчас запускается или останавливается; "
                                "запустите команду ещё раз через минуту")
                     .arg(target.shown));
}

// The wording is for an import. Code that only reads should look at the cause and choose its own
// words, as ExportFromDatabase does.
DatabaseError ConnectionLost(const DatabaseTarget& target) {
    return Error(QStringLiteral("связь с базой «%1» потеряна; уже записанные работы целы; "
                                "запустите импорт ещё раз")
                     .arg(target.shown),
                 Cause::ConnectionLost);
}

// libpq gives no SQLSTATE for a connection that was not made, only its text (in English: the
// client's own texts are not translated here, and the server's come before its language is set).
DatabaseError PostgreSqlOpenError(const DatabaseTarget& target, const QString& text) {
    // True when the text contains at least one of the phrases, in any case of letters. Conditions
    // that need two phrases together call it twice.
    const auto says = [&](std::initializer_list<const char*> phrases) {
        for (const char* phrase : phrases) {
            if (text.contains(QLatin1String(phrase), Qt::CaseInsensitive)) {
                return true;
            }
        }
        return false;
    };
    // A missing role is reported like a wrong password, since the remedy is the same: check the
    // name and the password. Both halves are needed, because "does not exist" is also said of a
    // database.
    if (says({"password authentication failed", "no password supplied", "fe_sendauth",
              "authentication failed"}) ||
        (says({"role \""}) && says({"does not exist"}))) {
        return WrongPassword(target);
    }
    // The second phrase matters: "permission denied for database "x"" and "too many connections
    // for database "x"" also contain the first one and must pass on to the tests below.
    if (says({"database \""}) && says({"does not exist"})) {
        return NoSuchDatabase(target);
    }
    if (says({"too many clients", "too many connections", "connection slots are reserved"})) {
        return TooManyConnections(target);
    }
    if (says({"permission denied for database", "not permitted to log in", "pg_hba.conf"})) {
        return NoRightToConnect(target);
    }
    if (says({"starting up", "shutting down", "in recovery mode", "not yet accepting"})) {
        return StartingOrStopping(target);
    }
    // What matched no phrase ends here, such as a refused connection, a timeout or a host name
    // that was not resolved.
    return Unreachable(target);
}

// Goes from exact codes to whole classes. SQLSTATE's first two characters are its class, so a code
// with its own message must be tested before the prefix that would swallow it.
DatabaseError PostgreSqlStatementError(const DatabaseTarget& target, const QString& state) {
    const QString& name = target.shown;
    // No SQLSTATE at all means that no answer came from the server. Class 08 is connection
    // exceptions; 57P01 and 57P02 are sessions ended by a shutdown or by the crash of another
    // server process.
    if (state.isEmpty() || state.startsWith(QLatin1String("08")) ||
        state == QLatin1String("57P01") || state == QLatin1String("57P02")) {
        return ConnectionLost(target);
    }
    if (state == QLatin1String("57P03")) {
        return StartingOrStopping(target);
    }
    // lock_not_available, which PostgreSQL raises when lock_timeout runs out. With the cause Busy,
    // RetryWhileBusy repeats the statement, so the message shows only where nobody waits.
    if (state == QLatin1String("55P03")) {
        return Error(QStringLiteral("база «%1» занята другим сеансом").arg(name), Cause::Busy);
    }
    // insufficient_privilege. One text serves import and export, as the SQLSTATE does not tell
    // which of them was running.
    if (state == QLatin1String("42501")) {
        return Error(QStringLiteral("пользователю «%1» не хватает прав в базе «%2»: импорту нужно "
                                    "право создавать таблицы и писать в них, выгрузке — читать "
                                    "их; попросите владельца базы дать права (GRANT)")
                         .arg(UserName(target), name));
    }
    // disk_full, tested ahead of the rest of class 53 because the user can do something definite
    // about it.
    if (state == QLatin1String("53100")) {
        return Error(QStringLiteral("на сервере базы «%1» кончилось место на диске; уже "
                                    "записанные работы целы; освободите место и запустите импорт "
                                    "ещё раз")
                         .arg(name));
    }
    // Also of class 53, but it must keep the cause TooManyConnections, which the general branch
    // below would lose.
    if (state == QLatin1String("53300")) {
        return TooManyConnections(target);
    }
    if (state.startsWith(QLatin1String("53"))) {
        return Error(QStringLiteral("серверу базы «%1» не хватает памяти или других ресурсов; "
                                    "запустите команду ещё раз позже")
                         .arg(name));
    }
    // The character has no equivalent in the encoding of the database. Both codes belong to class
    // 22 and come first because the remedy is another database, not another value.
    if (state == QLatin1String("22P05") || state == QLatin1String("22021")) {
        return RefusedContent(QStringLiteral("база «%1» не принимает паспорт: в её кодировке нет "
                                             "символа из него; нужна база в кодировке UTF8")
                                  .arg(name));
    }
    // Other data exceptions, and a program limit exceeded. For example 22001, a string too long
    // for its column, passes the test above and is reported here with its code.
    if (state.startsWith(QLatin1String("22")) || state == QLatin1String("54000")) {
        return RefusedContent(QStringLiteral("база «%1» не принимает паспорт: значение в нём не "
                                             "годится для её столбца (SQLSTATE %2)")
                                  .arg(name, state));
    }
    if (state == QLatin1String("25006")) {
        return Error(QStringLiteral("база «%1» открыта только для чтения (резервный сервер); "
                                    "укажите основной сервер")
                         .arg(name));
    }
    // undefined_table and undefined_column: the tables differ from what the statements expect.
    if (state == QLatin1String("42P01") || state == QLatin1String("42703")) {
        return Error(QStringLiteral("таблицы базы «%1» не те, что пишет ewz (SQLSTATE %2); "
                                    "проверьте, что это база оргкомитета")
                         .arg(name, state));
    }
    if (state.startsWith(QLatin1String("XX"))) {
        return Error(QStringLiteral("база «%1» повреждена на сервере (SQLSTATE %2); сообщите "
                                    "администратору сервера")
                         .arg(name, state));
    }
    // Codes without a branch of their own end here with the SQLSTATE in the text. That includes
    // the ones WorthRetrying accepts, so this is what the user sees if repeating does not help.
    return Error(QStringLiteral("база «%1» отказала (SQLSTATE %2); запустите команду ещё раз, "
                                "а если это повторится, сообщите администратору сервера")
                     .arg(name, state));
}

}  // namespace

// Deadlock, serialization failure and unique violation: each can come from a clash with another
// session, and the same work may succeed when its transaction is run again from the start. Waiting
// for a lock is a separate matter, carried by the cause Busy.
bool WorthRetrying(const QString& state) {
    return state == QLatin1String("40P01") || state == QLatin1String("40001") ||
           state == QLatin1String("23505");
}

DatabaseError OpenError(const DatabaseTarget& target, const QSqlError& error) {
    if (target.IsPostgreSQL()) {
        return PostgreSqlOpenError(target, error.databaseText());
    }
    // The driver gives the code as a string. An empty or non-numeric one becomes 0, which no case
    // in SqliteError matches, so the general message is used.
    return SqliteError(target, error.nativeErrorCode().toInt());
}

// Expects the error of a statement on an open connection; failures to connect belong to OpenError,
// because an empty SQLSTATE would be read here as a lost connection.
DatabaseError StatementError(const DatabaseTarget& target, const QSqlError& error) {
    if (!target.IsPostgreSQL()) {
        return SqliteError(target, error.nativeErrorCode().toInt());
    }
    const QString state = error.nativeErrorCode();
    DatabaseError translated = PostgreSqlStatementError(target, state);
    // Set apart from the message, so a code can become retryable without changing its text. SQLite
    // errors return earlier and never get the mark here.
    translated.retryable = WorthRetrying(state);
    return translated;
}

DatabaseError SqliteError(const DatabaseTarget& target, int resultCode) {
    const QString& name = target.shown;
    // The low byte is the primary code and the higher bits are an extended detail.
    // SQLITE_BUSY_SNAPSHOT is 517, and 517 & 0xff is 5, SQLITE_BUSY; without the mask it would
    // fall to default.
    switch (resultCode & 0xff) {
        // SQLite looks at the header of a file when it first reads it, so this can come from a
        // statement after the opening itself went well.
        case SQLITE_NOTADB:
            return NotSqliteFile(target);
        case SQLITE_CORRUPT:
            return Error(QStringLiteral("файл базы «%1» повреждён; восстановите его из резервной "
                                        "копии или импортируйте паспорта в новый файл")
                             .arg(name));
        case SQLITE_FULL:
            return Error(QStringLiteral("на диске с базой «%1» нет места; уже записанные работы "
                                        "целы; освободите место и запустите импорт ещё раз")
                             .arg(name));
        case SQLITE_READONLY:
            return Error(QStringLiteral("в базу «%1» нельзя писать: нет права на файл или его "
                                        "папку, или носитель только для чтения; дайте право на "
                                        "запись или укажите другой файл")
                             .arg(name));
        case SQLITE_CANTOPEN:
            return Error(QStringLiteral("файл базы «%1» не открывается: нет права на него или на "
                                        "его папку; проверьте путь и права")
                             .arg(name));
        case SQLITE_PERM:
        case SQLITE_AUTH:
            return Error(
                QStringLiteral("нет права на файл базы «%1»; проверьте права на файл и его папку")
                    .arg(name));
        // BUSY is a lock of another connection, LOCKED a conflict within one connection or a
        // shared cache. Both carry the cause Busy, so RetryWhileBusy treats them like a PostgreSQL
        // lock.
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return Error(QStringLiteral("база «%1» занята другой программой; дождитесь, пока она "
                                        "закончит, и запустите команду ещё раз")
                             .arg(name),
                         Cause::Busy);
        case SQLITE_IOERR:
            return Error(QStringLiteral("файл базы «%1» не читается или не пишется (ошибка диска "
                                        "или носителя); проверьте носитель и запустите команду "
                                        "ещё раз")
                             .arg(name));
        // The only SQLite code blamed on the passport: the value itself exceeds SQLite's limit, so
        // repeating the import with it would not help.
        case SQLITE_TOOBIG:
            return RefusedContent(QStringLiteral("база «%1» не принимает паспорт: значение в нём "
                                                 "больше, чем SQLite может сохранить")
                                      .arg(name));
        // Blamed on the database rather than the passport, so it is not marked as refused content.
        // The whole resultCode is printed, not the masked one, since the extended part tells which
        // kind of constraint failed.
        case SQLITE_CONSTRAINT:
            return Error(QStringLiteral("база «%1» не принимает работу: её не пропускает условие "
                                        "или триггер в самой базе (код SQLite %2); проверьте, "
                                        "что в базу не добавлено чужих условий")
                             .arg(name, QString::number(resultCode)));
        case SQLITE_NOMEM:
            return Error(QStringLiteral("не хватает памяти для работы с базой «%1»; закройте "
                                        "другие программы и запустите команду ещё раз")
                             .arg(name));
        default:
            return Error(QStringLiteral("база «%1» отказала (код SQLite %2); запустите команду "
                                        "ещё раз, а если это повторится, проверьте файл "
                                        "программой sqlite3")
                             .arg(name, QString::number(resultCode)));
    }
}

DatabaseError NotSqliteFile(const DatabaseTarget& target) {
    return Error(QStringLiteral("«%1» не файл базы SQLite; укажите файл базы ewz или имя нового "
                                "файла, а этот файл ewz не тронет")
                     .arg(target.shown));
}

// tables is a ready list, already shortened by RequireOurs. The target's name is put into where
// first, and then both values go in with one arg call, so a percent sign in a file name is not
// taken for a placeholder.
DatabaseError ForeignDatabase(const DatabaseTarget& target, const QString& tables) {
    const QString where =
        target.IsPostgreSQL() ? QStringLiteral("в базе «%1»") : QStringLiteral("в файле «%1»");
    return Error(QStringLiteral("%1 база другой программы (таблицы %2), а не база ewz; укажите "
                                "другую базу, а эту ewz не тронет")
                     .arg(where.arg(target.shown), tables));
}

// Reached through RequireOurs for a version above kSchemaVersion or below zero. With
// kSchemaVersion at 3, a stored 4 reads as "версии 4" against the known "1–3".
DatabaseError UnknownSchemaVersion(const DatabaseTarget& target, int version) {
    return Error(QStringLiteral("таблицы базы «%1» версии %2, а эта программа знает версии 1–%3; "
                                "нужна другая версия ewz")
                     .arg(target.shown, QString::number(version), QString::number(kSchemaVersion)));
}

DatabaseError NoTables(const DatabaseTarget& target) {
    return Error(QStringLiteral("в базе «%1» нет таблиц ewz: она пуста; сначала импортируйте в "
                                "неё паспорта (ewz import)")
                     .arg(target.shown));
}

// Both %1 are filled by the one argument: for the folder "data" the suggestion reads
// "data/festival.sqlite".
DatabaseError TargetIsFolder(const DatabaseTarget& target) {
    return Error(QStringLiteral("«%1» — папка, а не файл базы; укажите файл в ней, например "
                                "«%1/festival.sqlite»")
                     .arg(target.shown));
}

// The arguments go in the order of the sentence, the folder first and the database second, which
// is the reverse of the parameters.
DatabaseError NoFolder(const DatabaseTarget& target, const QString& folder) {
    return Error(QStringLiteral("нет папки «%1» для базы «%2»; создайте её или укажите файл в "
                                "существующей папке")
                     .arg(folder, target.shown));
}

DatabaseError NoDatabaseFile(const DatabaseTarget& target) {
    return Error(QStringLiteral("базы «%1» нет; проверьте имя файла").arg(target.shown));
}

DatabaseError NoDriver(const DatabaseTarget& target) {
#ifdef Q_OS_WIN
    // The drivers travel with the program, in its folder: a missing one is a damaged copy.
    return Error(
        QStringLiteral("у этой программы нет драйвера %1 (файлы %2 в папке программы); "
                       "установите программу заново")
            .arg(target.IsPostgreSQL() ? QStringLiteral("PostgreSQL") : QStringLiteral("SQLite"),
                 target.IsPostgreSQL() ? QStringLiteral("sqldrivers\\qsqlpsql.dll и libpq.dll")
                                       : QStringLiteral("sqldrivers\\qsqlite.dll")));
#endif
    // Outside Windows the driver is a system package, so the advice names the package to install.
    // No database is named, because the lack is the program's own.
    return target.IsPostgreSQL()
               ? Error(QStringLiteral("у этой программы нет драйвера PostgreSQL; установите пакет "
                                      "libqt6sql6-psql"))
               : Error(QStringLiteral("у этой программы нет драйвера SQLite; установите пакет "
                                      "libqt6sql6-sqlite"));
}

// BusyWait throws this once its limit has passed. The cause is still Busy, yet RetryWhileBusy does
// not catch it again: it is thrown from inside the catch block and leaves the loop.
DatabaseError BusyTooLong(const DatabaseTarget& target, int seconds) {
    return Error(QStringLiteral("база «%1» занята дольше %2 с; уже записанные работы целы; "
                                "запустите импорт ещё раз")
                     .arg(target.shown, QString::number(seconds)),
                 Cause::Busy);
}

// Gives code outside this unit the same error as a lost connection recognised by its SQLSTATE,
// with the same cause, for a loss noticed in another way.
DatabaseError LostDuringImport(const DatabaseTarget& target) {
    return ConnectionLost(target);
}
