#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "PassportDocument.h"

// The committee's two tables, as ewz export writes them from the files and from the database.
QStringList WorksHeader();
QStringList PeopleHeader();

// A passport's row of the works table; file as printed.
QStringList ExportedWorkRow(const QString& file, const PassportDocumentInput& input);

// A passport's rows of the people table: the authors, then the teachers, in list order.
std::vector<QStringList> ExportedPeopleRows(const QString& file,
                                            const PassportDocumentInput& input);
