#include "ToolCommands.h"

int RunIdCommand(const QStringList&) { return kUsageExitCode; }
