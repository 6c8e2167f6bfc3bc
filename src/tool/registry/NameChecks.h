#pragma once

#include <QString>
#include <vector>

#include "PassportDocument.h"
#include "ToolRead.h"

class Registry;

// The problems of a passport's names, in the order of the title and the persons:
// - "mixed-script": a Cyrillic word of the title or of a person's names with Latin letters that
//   look like Cyrillic ones (a database would see two people, or two works, where there is one);
// - with a registry, "not-registered": an identifier with valid check digits that the registry
//   lacks, and "name-mismatch": one registered with another name (case, blanks and ё/е aside). A
//   name that differs from the registry only by look-alike letters is "mixed-script" alone.
std::vector<ToolProblem> NameProblems(const PassportDocumentInput& input, const Registry* registry);

// Names as the registry compares them: blanks at the ends and between words simplified, case
// folded, ё read as е.
QString ComparableName(const QString& name);

// text with the Latin look-alikes of its Cyrillic words replaced by the Cyrillic letters, and the
// look-alikes found, in order (empty when there are none).
struct LookAlikes {
    QString cyrillic;
    QString found;
};
LookAlikes FindLookAlikes(const QString& text);
