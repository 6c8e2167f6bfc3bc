#pragma once

#include <vector>

#include "PassportReadTypes.h"

struct _xmlNode;

// The picture of an img element into passport (input's picture fields and the picture), with its
// problems: a data URI of JPEG Base64 text, a whole JPEG, kept when it fits 300 × 300 and prepared
// as an added picture otherwise, size attributes that match, a caption within its edit's limit.
void ReadPassportPicture(_xmlNode* img, ReadPassport& passport,
                         std::vector<PassportProblem>& problems, PassportReading reading);
