#pragma once

#include <QSaveFile>
#include <QString>
#include <QStringList>

// A CSV table written row by row for the committee's spreadsheets and database import: UTF-8 with
// a byte-order mark (Excel reads a file without one in the system's ANSI code page), ";" between
// fields (the list separator of Russian settings, where "," is the decimal sign), CR LF between
// rows, fields quoted when they hold ";", ",", a quote, a line break or blanks at an end. The file
// appears only when Commit succeeds; an earlier file stays whole until then.
class CsvTable {
public:
    explicit CsvTable(const QString& path);

    // Opens the file and writes the header row; false with error() on failure.
    bool Open(const QStringList& header);
    void AddRow(const QStringList& fields);
    bool Commit();
    QString error() const;

private:
    QSaveFile m_file;
};

// A field as written: quoted when needed; text that a spreadsheet would take for a formula
// ("=…", "@…", "+…" or "-…" with more than a number or telephone number) gets a leading
// apostrophe, so that opening the table never runs what a passport holds.
QString CsvField(const QString& value);
