#pragma once

#include <QString>
#include <vector>

#include "SqlValue.h"

struct ImportItem;
struct PassportDocumentInput;
class QByteArray;

// The statements that write one passport's rows, with ? for every value: its work, and its
// sections and its people, so many rows at once.
QString InsertWorkStatement();
QString InsertSectionsStatement(int rows);
QString InsertPeopleStatement(int rows);
// PostgreSQL's one statement for a work with so many sections and people: the work's values,
// then the sections', then the people's.
QString InsertWholeWorkStatement(int sections, int people);

// A passport's rows for those statements, in their order of values: made where the passport is
// read, written by whichever thread holds the database.
struct WorkRows {
    SqlRow work;
    std::vector<SqlRow> sections;  // in the passport's order, from position 1
    std::vector<SqlRow> people;    // the authors, then the teachers
};

// The rows of a passport read for the item, with its picture as stored (empty for none).
WorkRows BuildWorkRows(const ImportItem& item, const PassportDocumentInput& input,
                       const QByteArray& pictureJpeg);

// A registry's digest as stored: empty, never NULL, when no registry was given.
QString RegistryText(const QByteArray& registrySha256);
