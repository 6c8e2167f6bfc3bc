#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "PassportFiles.h"
#include "reader/PassportReader.h"

// One problem of one passport as the commands print it: a stable code and a Russian detail.
struct ToolProblem {
    QString code;
    QString detail;
};

// The code of a file that could not be read at all: missing, not a file, no permission, changed
// while it was read, or a folder that the walk skipped.
inline constexpr char kUnreadableCode[] = "unreadable";

// The code of a passport found in a folder under a name that does not end in ".ewz.xml": it is
// read, and the note asks for the name that the committee's tools and the program look for.
inline constexpr char kFileNameCode[] = "file-name";

// A walked path read as a passport. passport is present when the file is a passport by its
// structure; problems hold every problem the reader found, with its line.
struct ToolRead {
    std::optional<ReadPassport> passport;
    std::vector<ToolProblem> problems;
    bool structural = false;  // a not-xml, not-passport or unreadable problem among them
};

ToolRead ReadWalkedPassport(const WalkedPath& walked, PassportReading reading);
