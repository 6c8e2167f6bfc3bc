#pragma once

#include <QString>

class CsvTable;

// ewz export --db TARGET: the works and people tables written from the database, row for row as
// from the passports it holds. Either table may be absent. Returns 0, or 2 after printing why the
// database cannot be read.
int ExportFromDatabase(const QString& targetText, CsvTable* works, CsvTable* people);
