#pragma once

#include <vector>

#include "PassportReader.h"

struct _xmlNode;

// Thrown when the tree lacks what the schema promised; the schema makes it unreachable, and this
// keeps a gap in the schema from becoming a crash.
struct UnexpectedStructure {
    _xmlNode* node;
};

// The passport held in a schema-valid tree rooted at velmora, with the problems of its values
// (limits, check digits, sections, picture and the rules beyond the schema) added to problems.
ReadPassport ReadPassportContent(_xmlNode* root, std::vector<PassportProblem>& problems,
                                 PassportReading reading);
