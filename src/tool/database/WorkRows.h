#pragma once

#include <QSqlQuery>
#include <QString>

#include "ImportItem.h"

// The statements that write one passport's rows, with ? for every value, and the binding of a
// passport's values to them.
QString InsertWorkStatement();
QString InsertSectionStatement();
QString InsertPersonStatement();

void BindWork(QSqlQuery& query, const ImportItem& item);

// Binds the section in slot order position (from 1) with its subject id.
void BindSection(QSqlQuery& query, const ImportItem& item, int position, int sectionId);

// Binds a person: role "author" or "teacher", position within the role from 1.
void BindPerson(QSqlQuery& query, const ImportItem& item, const ParticipantRecord& person,
                bool teacher, int position, bool invoice);

// A null of a type, as the drivers want it bound.
QVariant NullText();
