/*
 * Builds one HTML page of files with their problems and writes it piece by piece.
 * WriteProblemsPage pulls a file from next, FileBlock turns it into a section, and Contacts
 * supplies the line on whom to ask, so the page is never held in memory as a whole. Text taken
 * from a file's record goes through Html before it enters the markup. A failed open, write or
 * flush raises AppError with the path.
 */
#include "ProblemsPage.h"

#include <QDir>
#include <QFile>

#include "AppError.h"
#include "SiteHtml.h"

namespace {

QString Contacts(const SiteProblemFile& file) {
    QStringList contacts;
    if (!file.email.trimmed().isEmpty()) {
        contacts << QStringLiteral("эл. адрес <a href=\"mailto:%1\">%1</a>")
                        .arg(Html(file.email.trimmed()));
    }
    if (!file.phone.trimmed().isEmpty()) {
        contacts << QStringLiteral("телефон %1").arg(Html(file.phone.trimmed()));
    }
    return contacts.isEmpty() ? QStringLiteral("<p>Контактов в паспорте нет.</p>\n")
                              : QStringLiteral("<p>Кого спросить: %1</p>\n")
                                    .arg(contacts.join(QStringLiteral(", ")));
}

QString FileBlock(const SiteProblemFile& file, long long number) {
    // The number makes the heading's id unique on the page, and aria-labelledby refers to it. Both
    // values go into one arg call, so a file name containing "%1" is not taken for a place to fill
    // in.
    QString block = QStringLiteral(
                        "<section class=\"problem-file\" aria-labelledby=\"file-%1\">\n"
                        "<h2 id=\"file-%1\">%2</h2>\n")
                        .arg(QString::number(number), Html(file.file));
    // A page number above 0 gives a link, with a substitute text for a blank title. Without a page
    // the title stands alone, and a blank one leaves the line out.
    if (file.page > 0) {
        block += QStringLiteral("<p>Работа: <a href=\"%1\">%2</a></p>\n")
                     .arg(WorkPagePath(file.page),
                          Html(file.title.trimmed().isEmpty() ? QStringLiteral("Без названия")
                                                              : file.title));
    } else if (!file.title.trimmed().isEmpty()) {
        block += QStringLiteral(
                     "<p>Работа: %1 (на сайте другой файл этой работы или ни "
                     "одного)</p>\n")
                     .arg(Html(file.title));
    }
    block += Contacts(file) + QStringLiteral("<ul>\n");
    for (const ToolProblem& problem : file.problems) {
        block += QStringLiteral("<li>%1 <span class=\"code\">[%2]</span></li>\n")
                     .arg(Html(problem.detail.simplified()), Html(problem.code));
    }
    return block + QStringLiteral("</ul>\n</section>\n");
}

}  // namespace

void WriteProblemsPage(const QString& path, long long files,
                       const std::function<bool(SiteProblemFile&)>& next) {
    QFile page(path);
    const auto write = [&](const QString& text) {
        const QByteArray bytes = text.toUtf8();
        // The size is compared in UTF-8 bytes, not characters, and a partial write counts as a
        // failure.
        if (page.write(bytes) != bytes.size()) {
            throw AppError(QStringLiteral("Не удается записать файл «%1»: %2")
                               .arg(QDir::toNativeSeparators(path), page.errorString()));
        }
    };
    // With NewOnly an existing file is an error and is left as it was.
    if (!page.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        throw AppError(QStringLiteral("Не удается записать файл «%1»: %2")
                           .arg(QDir::toNativeSeparators(path), page.errorString()));
    }
    const PageFrame frame{QString(), true};
    write(PageStart(frame, QStringLiteral("Замечания к паспортам — фестиваль «Вельмора»"),
                    QStringLiteral("<h1>Замечания к паспортам</h1>\n<p>Файлов с замечаниями: "
                                   "%1</p>\n")
                        .arg(QString::number(files))));
    // This line depends on files and the loop below on next, so the caller must keep the two in
    // agreement.
    if (files == 0) {
        write(QStringLiteral("<p>Замечаний нет.</p>\n"));
    }
    SiteProblemFile file;
    long long number = 0;
    while (next(file)) {
        write(FileBlock(file, ++number));
        // Starts each round with an empty record, so a field that next leaves unset cannot show
        // the previous file's contacts or problems.
        file = SiteProblemFile();
    }
    write(PageEnd(frame));
    // QFile buffers what it writes, so a full disk may show only here; closing in the destructor
    // would report nothing.
    if (!page.flush()) {
        throw AppError(QStringLiteral("Не удается записать файл «%1»: %2")
                           .arg(QDir::toNativeSeparators(path), page.errorString()));
    }
}
