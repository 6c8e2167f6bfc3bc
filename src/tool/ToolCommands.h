#pragma once

#include <QString>
#include <QStringList>

// A command returns this for arguments it cannot use; main then prints UsageText() to stderr.
inline constexpr int kUsageExitCode = 2;

QString UsageText();

// ewz id BODY... | ewz id --check ID... ("-" reads one value per line from stdin).
int RunIdCommand(const QStringList& arguments);

// ewz picture IN.jpg OUT.jpg: prepares a picture exactly as the program does.
int RunPictureCommand(const QStringList& arguments);
