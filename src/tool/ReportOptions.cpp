/*
 * Declares the shared options to a parser and reads their values back from it. AddTo() has to run
 * before the parser parses, the other methods after it, on the same parser.
 */
#include "ReportOptions.h"

#include <QCommandLineParser>

#include "ToolCommands.h"

// The format has a default, so its value is "text" when the option is absent; the registry has
// none, so its presence is tested with isSet.
ReportOptions::ReportOptions()
    : format(QStringLiteral("format"), QStringLiteral("text or json"), QStringLiteral("FORMAT"),
             QStringLiteral("text")),
      registry(QStringLiteral("registry"), QStringLiteral("the committee's registry"),
               QStringLiteral("FILE.csv")) {}

void ReportOptions::AddTo(QCommandLineParser& parser) const {
    parser.addOptions({format, registry});
}

bool ReportOptions::WantsJson(const QCommandLineParser& parser) const {
    const QString name = parser.value(format);
    // The comparison is case-sensitive: "JSON" is refused.
    if (name != QLatin1String("text") && name != QLatin1String("json")) {
        throw UsageError{QStringLiteral("неизвестный формат «%1»: нужен text или json").arg(name)};
    }
    return name == QLatin1String("json");
}

QStringList ReportOptions::Paths(const QCommandLineParser& parser) {
    QStringList paths = parser.positionalArguments();
    if (paths.isEmpty()) {
        throw UsageError{QStringLiteral("не указан ни один файл или папка")};
    }
    return paths;
}

std::optional<Registry> ReportOptions::ReadRegistry(const QCommandLineParser& parser) const {
    // An empty value still counts as set and goes on to Registry::Read.
    if (!parser.isSet(registry)) {
        return std::nullopt;
    }
    return Registry::Read(parser.value(registry));
}
