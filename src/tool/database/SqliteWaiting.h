#pragma once

#include <QString>

struct sqlite3;

// How a connection waits for an SQLite file that another connection holds (another import, or a
// program holding a transaction): it waits quietly for a moment, then says once on standard
// error that it waits and for how long at most, and gives up after that limit. Once any wait of
// the process has given up, every later one gives up at once, so that the import ends instead of
// waiting again for each of its files.
class SqliteWaiting {
public:
    static constexpr int kLimitSeconds = 120;

    // Makes the connection wait so for every lock it asks for; shown names the file in messages.
    static void Install(sqlite3* connection, const QString& shown);

    // Whether a wait of this process went past the limit.
    static bool GaveUp();
    // The one line that says so.
    static QString GaveUpMessage(const QString& shown);

private:
    // The busy handler: false when the wait is over its limit.
    static bool Wait(const QString& shown, int count);
};
