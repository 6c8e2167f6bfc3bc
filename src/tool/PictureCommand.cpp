#include "ToolCommands.h"

int RunPictureCommand(const QStringList&) {
    return kUsageExitCode;
}
