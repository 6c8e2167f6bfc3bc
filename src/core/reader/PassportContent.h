#pragma once

#include <vector>

#include "PassportReadTypes.h"

struct _xmlNode;

// The passport held in a schema-valid tree rooted at velmora, with the problems of its values
// (limits, check digits, sections, picture and the rules beyond the schema) added to problems.
ReadPassport ReadPassportContent(_xmlNode* root, std::vector<PassportProblem>& problems,
                                 PassportReading reading);
