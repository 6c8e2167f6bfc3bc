#pragma once

#include <vector>

#include "ToolRead.h"

class Registry;

// Every problem of one read file that check reports and import records, in order: what the reader
// found, then for a passport the picture's size, what the save command would ask for, and the
// names (look-alike letters; with a registry, identifiers and names it does not know).
std::vector<ToolProblem> PassportProblems(ToolRead& read, const Registry* registry);
