// ewz id: completes identifier bodies with their check digits, or checks identifiers, exactly as
// the passport program judges an identifier typed into its dialog.
#include <QCommandLineParser>
#include <QIODevice>
#include <QTextStream>
#include <algorithm>
#include <cstdio>
#include <optional>

#include "FileNames.h"
#include "ParticipantId.h"
#include "StandardStreams.h"
#include "ToolCommands.h"

namespace {

const QString kStdinValue = QStringLiteral("-");

// The identifier of a seven-digit body; nothing when the body is not seven digits or gives an
// identifier that the program's dialog would not accept (one beginning with "0").
std::optional<QByteArray> CompleteBody(const QString& value) {
    const QByteArray body = NormalizeParticipantId(value);
    const bool digits =
        std::all_of(body.begin(), body.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (body.size() != kParticipantIdBodyLength || !digits) {
        return std::nullopt;
    }
    const QByteArray id = body + ParticipantIdCheckDigits(body);
    if (!ParticipantIdEnablesAdd(QString::fromLatin1(id))) {
        return std::nullopt;
    }
    return CheckParticipantId(id);
}

// The stored form of an identifier that the program would accept: its dialog lets it through and
// its check digits hold.
std::optional<QByteArray> CheckValue(const QString& value) {
    if (!ParticipantIdEnablesAdd(value)) {
        return std::nullopt;
    }
    return CheckParticipantId(NormalizeParticipantId(value));
}

// Prints the outcome of one value as one line, a refused value named as typed (and with its line
// when read from standard input, line above 0); stdout is flushed so that the lines of both streams
// keep the order of the values.
bool ReportValue(bool checking, const QString& value, int line = 0) {
    const std::optional<QByteArray> stored = checking ? CheckValue(value) : CompleteBody(value);
    if (stored) {
        Print(stdout, QString::fromLatin1(*stored) + QLatin1Char('\n'));
        std::fflush(stdout);
        return true;
    }
    const QString shown = WithControlsEscaped(value);
    QString message =
        checking
            ? QStringLiteral("Введен ошибочный ID «%1»").arg(shown)
            : QStringLiteral("Ошибочное начало ID «%1»: нужны семь цифр, первая не 0").arg(shown);
    if (line > 0) {
        message = QStringLiteral("строка %1: %2").arg(QString::number(line), message);
    }
    Print(stderr, message + QLatin1Char('\n'));
    return false;
}

}  // namespace

int RunIdCommand(const QStringList& arguments) {
    QCommandLineParser parser;
    // Options stand before the values; a value such as "--check" after them is a mistake.
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    const QCommandLineOption check(QStringLiteral("check"), QStringLiteral("check identifiers"));
    parser.addOption(check);
    if (!ParseCommandArguments(parser, QStringLiteral("id"), arguments)) {
        return 0;
    }
    const bool checking = parser.isSet(check);
    const QStringList values = parser.positionalArguments();
    for (const QString& value : values) {
        if (value.startsWith(QLatin1String("--"))) {
            throw UsageError{QStringLiteral("параметр «%1» стоит после значений").arg(value)};
        }
    }
    if (values.isEmpty()) {
        throw UsageError{checking ? QStringLiteral("не указан ни один ID")
                                  : QStringLiteral("не указано ни одно начало ID")};
    }
    bool allPassed = true;
    for (const QString& value : values) {
        if (value != kStdinValue) {
            allPassed = ReportValue(checking, value) && allPassed;
            continue;
        }
        QTextStream input(stdin, QIODevice::ReadOnly);
        QString line;
        int number = 0;
        while (input.readLineInto(&line)) {
            ++number;
            // A file written on Windows ends its lines with CR LF.
            if (line.endsWith(QLatin1Char('\r'))) {
                line.chop(1);
            }
            // A blank line (a trailing empty line of a file, say) holds no value.
            if (line.trimmed().isEmpty()) {
                continue;
            }
            allPassed = ReportValue(checking, line, number) && allPassed;
        }
    }
    return allPassed ? 0 : 1;
}
