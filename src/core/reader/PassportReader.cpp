/*
 * Turns a passport file or its bytes into a PassportReadResult, and the problems in that result
 * into text for the window. The file path reads a bounded number of bytes and hands them to the
 * byte path, which parses, validates against the schema and then reads the values. Each stage
 * needs the one before it to succeed, and all add to one problem list. Files that cannot be opened
 * or read raise AppError; bad content becomes problems.
 */
#include "PassportReader.h"

#include <libxml/tree.h>

#include <QDir>
#include <QFile>
#include <algorithm>

#include "AppError.h"
#include "FileNames.h"
#include "PassportContent.h"
#include "PassportNodes.h"
#include "PassportXml.h"
#include "SafeFiles.h"

namespace {

PassportReadResult TooBig(qint64 size) {
    PassportReadResult result;
    result.problems.push_back(
        {PassportProblemKind::Limit, 0,
         QStringLiteral("файл занимает %1 байт, а паспорт работы не бывает больше %2 байт")
             .arg(QString::number(size), QString::number(kMaxPassportFileBytes))});
    return result;
}

}  // namespace

PassportReadResult ReadPassportBytes(const QByteArray& bytes, PassportReading reading) {
    // Checked here too, for callers that bring their own bytes; it also keeps the size within the
    // int that the parser is given.
    if (bytes.size() > kMaxPassportFileBytes) {
        return TooBig(bytes.size());
    }
    PassportReadResult result;
    const XmlDocPtr doc = ParseUntrustedXml(bytes, result.problems);
    // On either failure the problems are already in result, and passport stays empty.
    if (!doc || !ValidatePassportSchema(doc.get(), result.problems)) {
        return result;
    }
    try {
        result.passport =
            ReadPassportContent(xmlDocGetRootElement(doc.get()), result.problems, reading);
    } catch (const UnexpectedStructure& unexpected) {
        // doc is declared outside the try, so the node is still alive here for its line number.
        result.problems.push_back(
            {PassportProblemKind::NotPassport,
             unexpected.node ? int(xmlGetLineNo(unexpected.node)) : 0,
             QStringLiteral("строение документа не соответствует формату паспорта")});
    }
    return result;
}

PassportReadResult ReadPassportFile(const QString& path, PassportReading reading) {
    const OpenedFile opened = OpenRegularFileForReading(path);
    if (!opened.file) {
        throw AppError(QStringLiteral("Не удается открыть файл «%1»: %2")
                           .arg(ShownFileName(path), opened.reason));
    }
    QFile& file = *opened.file;
    // One byte more than the limit is enough to tell a file that is too big, also one that grows;
    // a passport of usual size takes a buffer of its own size, not of the limit.
    const qint64 expected = std::min(file.size(), kMaxPassportFileBytes) + 1;
    QByteArray bytes = file.read(expected);
    // A full buffer means the file holds more than its size said: with size 1000, expected is
    // 1001, and getting all 1001 bytes calls for a second read, up to one byte past the limit.
    if (bytes.size() == expected && expected <= kMaxPassportFileBytes) {
        bytes += file.read(kMaxPassportFileBytes + 1 - expected);
    }
    if (bytes.size() > kMaxPassportFileBytes) {
        return TooBig(std::max(file.size(), qint64(bytes.size())));
    }
    if (file.error() != QFileDevice::NoError) {
        throw AppError(QStringLiteral("Не удается прочитать файл «%1»: %2")
                           .arg(ShownFileName(path), file.errorString()));
    }
    return ReadPassportBytes(bytes, reading);
}

QString PassportProblemsMessage(const QString& path, const std::vector<PassportProblem>& problems) {
    constexpr std::size_t kShownProblems = 12;
    QString text = QStringLiteral(
                       "Файл «%1» не открыт: это не паспорт работы или в нем есть "
                       "ошибки.")
                       .arg(ShownFileName(path));
    for (std::size_t i = 0; i < problems.size() && i < kShownProblems; ++i) {
        text += QLatin1Char('\n');
        if (problems[i].line > 0) {
            text += QStringLiteral("Строка %1: ").arg(problems[i].line);
        }
        text += problems[i].detail;
    }
    // With 15 problems, 12 are listed and 3 counted.
    if (problems.size() > kShownProblems) {
        text += QStringLiteral("\nИ еще ошибок: %1").arg(problems.size() - kShownProblems);
    }
    return text;
}
