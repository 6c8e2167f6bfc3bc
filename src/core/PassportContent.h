#pragma once

#include <vector>

#include "PassportReader.h"

struct _xmlNode;

// Thrown when the tree lacks what the schema promised; the schema makes it unreachable, and this
// keeps a gap in the schema from becoming a crash.
struct UnexpectedStructure {
    _xmlNode* node;
};

// The picture of an img element into passport (input's picture fields and the picture), with its
// problems: a data URI of JPEG Base64 text, a whole JPEG, kept when it fits 300 × 300 and prepared
// as an added picture otherwise, size attributes that match, a caption within its edit's limit.
void ReadPassportPicture(_xmlNode* img, ReadPassport& passport,
                         std::vector<PassportProblem>& problems, PassportReading reading);

// The passport held in a schema-valid tree rooted at velmora, with the problems of its values
// (limits, check digits, sections, picture and the rules beyond the schema) added to problems.
ReadPassport ReadPassportContent(_xmlNode* root, std::vector<PassportProblem>& problems,
                                 PassportReading reading);
