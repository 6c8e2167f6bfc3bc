// ewz: the passport program's command-line companion for the organising committee and scripts.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringList>
#include <cstdio>
#include <functional>
#include <map>

#include "HeapTrimming.h"
#include "ProcessArguments.h"
#include "Progress.h"
#include "QtMessages.h"
#include "RegexJit.h"
#include "StandardStreams.h"
#include "ToolCommands.h"

namespace {

using Command = std::function<int(const QStringList&)>;

// The map is built on the first call, and its lookup in Run is case-sensitive. "help" is not in
// it, because Run passes that name to RunHelp before looking here.
const std::map<QString, Command>& Commands() {
    static const std::map<QString, Command> commands{
        {QStringLiteral("id"), RunIdCommand},
        {QStringLiteral("picture"), RunPictureCommand},
        {QStringLiteral("check"), RunCheckCommand},
        {QStringLiteral("export"), RunExportCommand},
        {QStringLiteral("import"), RunImportCommand},
        {QStringLiteral("render"), RunRenderCommand},
        {QStringLiteral("site"), RunSiteCommand},
    };
    return commands;
}

// The arguments are the words after "help": none prints the general usage, "check" prints the help
// of check, and "check id" is refused with "id" as the extra word.
int RunHelp(const QStringList& arguments) {
    if (arguments.size() > 1) {
        throw UsageError{QStringLiteral("лишний аргумент «%1»").arg(arguments[1])};
    }
    if (arguments.isEmpty()) {
        Print(stdout, UsageText());
        return 0;
    }
    // "ewz help --help" asks for the help of help, as "ewz check --help" does for check.
    const bool ofHelp =
        arguments.first() == QLatin1String("--help") || arguments.first() == QLatin1String("-h");
    const std::optional<QString> help =
        CommandHelpText(ofHelp ? QStringLiteral("help") : arguments.first());
    if (!help) {
        throw UsageError{QStringLiteral("неизвестная команда «%1»").arg(arguments.first())};
    }
    Print(stdout, *help);
    return 0;
}

int Run(const QStringList& arguments) {
    QCommandLineParser parser;
    // Everything after the command's name belongs to the command.
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("show the usage"));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("show the version"));
    parser.addOption(help);
    parser.addOption(version);
    // Unlike process(), parse() neither prints nor exits on a bad option, so the error can be
    // reported in Russian through UsageError.
    if (!parser.parse(arguments)) {
        throw UsageError{RussianParseError(parser)};
    }
    // Tested before the version and before a missing command, so "ewz -v -h" prints the usage and
    // "ewz -h" needs no command.
    if (parser.isSet(help)) {
        Print(stdout, UsageText());
        return 0;
    }
    if (parser.isSet(version)) {
        Print(stdout, QStringLiteral("ewz " VELMORA_VERSION "\n"));
        return 0;
    }
    QStringList rest = parser.positionalArguments();
    if (rest.isEmpty()) {
        throw UsageError{QStringLiteral("не указана команда")};
    }
    // For "ewz check -h" the rest is "check" and "-h"; taking the name off leaves "-h" for the
    // command.
    const QString name = rest.takeFirst();
    if (name == QLatin1String("help")) {
        return RunHelp(rest);
    }
    const auto command = Commands().find(name);
    if (command == Commands().end()) {
        throw UsageError{QStringLiteral("неизвестная команда «%1»").arg(name)};
    }
    return command->second(rest);
}

}  // namespace

// The exit code is what Run returns, or kUsageExitCode when a UsageError arrives, whose message
// goes to stderr. The usage text follows the message unless the error has withUsage false, as
// those leaving Registry::Read do: there the fault is in a file, not in the command line.
int main(int argc, char* argv[]) {
    KeepFreedMemoryForReuse();
    AvoidRegexJitWhereThreadsCannotEndWithIt();
    KeepQtMessagesOffTheTerminal();
    QCoreApplication application(argc, argv);
    PrepareStandardStreams();
    try {
        return Run(ProcessArguments(argc, argv));
    } catch (const UsageError& error) {
        Print(stderr, QStringLiteral("ewz: %1\n").arg(error.message) +
                          (error.withUsage ? UsageText() : QString()));
        return kUsageExitCode;
    }
}
