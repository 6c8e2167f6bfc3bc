#pragma once

#include <QString>
#include <QStringList>
#include <optional>

class QCommandLineParser;

// The exit code of a usage error: main prints the error's line to stderr, and then UsageText()
// when the command line itself is wrong.
inline constexpr int kUsageExitCode = 2;

// A wrong argument, with a one-line Russian message naming it. withUsage is false for a file named
// by an argument that cannot be used (the registry), where the usage text would say nothing.
struct UsageError {
    QString message;
    bool withUsage = true;
};

QString UsageText();

// The help of one command; nothing for a name that is not a command.
std::optional<QString> CommandHelpText(const QString& command);

// The parser's error in Russian (QCommandLineParser words its errors in English).
QString RussianParseError(const QCommandLineParser& parser);

// Parses a command's arguments (those after its name). Returns false when its help was asked for,
// after printing it to stdout. Throws UsageError.
bool ParseCommandArguments(QCommandLineParser& parser, const QString& command,
                           const QStringList& arguments);

// ewz id BODY... | ewz id --check ID... ("-" reads one value per line from stdin).
int RunIdCommand(const QStringList& arguments);

// ewz picture IN.jpg OUT.jpg: prepares a picture exactly as the program does.
int RunPictureCommand(const QStringList& arguments);

// ewz check PATH... [--format json] [--registry FILE.csv]: every problem of every passport, and
// across them.
int RunCheckCommand(const QStringList& arguments);

// ewz export PATH... --works FILE.csv --people FILE.csv: the committee's tables (also from the
// database, with --db TARGET instead of PATH).
int RunExportCommand(const QStringList& arguments);

// ewz import PATH... --db TARGET [--registry FILE.csv] [--format json]: loads the passports into
// the committee's database.
int RunImportCommand(const QStringList& arguments);

// ewz render PATH... [-o DIR]: each passport's page, as the preview builds it.
int RunRenderCommand(const QStringList& arguments);

// ewz site PATH... -o DIR | ewz site --db TARGET -o DIR [--public]: the works as a static site
// that opens from its folder.
int RunSiteCommand(const QStringList& arguments);
