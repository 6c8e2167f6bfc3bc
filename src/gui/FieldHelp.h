#pragma once

#include <QString>

// The advice that the help panel shows for each field of the work page; lines are separated by
// CR LF and the text ends without a line break.
namespace FieldHelp {
QString Title();
QString Description();
QString TechRequest();
QString Manual();
QString Contacts();
}  // namespace FieldHelp
