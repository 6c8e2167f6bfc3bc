/*
 * Builds the page of one work as a single string, from the frame's start through picture,
 * sections, people and texts to the frame's end. The helpers each return one fragment, and
 * WorkPageHtml decides by the public flag which of them run and whether people are listed with
 * their ids. Text of the work passes through Html where it is set into markup here. Nothing is
 * written to disk; the caller gets the string.
 */
#include "WorkPage.h"

#include "PassportTypes.h"
#include "SiteHtml.h"

namespace {

// The id is an index into the title table. Zero, a negative id, an id past the table's end and an
// empty title all give "?".
QString SectionName(int id) {
    const auto& titles = SubjectTitleTable();
    return id > 0 && id < int(titles.size()) && !titles[std::size_t(id)].isEmpty()
               ? titles[std::size_t(id)]
               : QStringLiteral("?");
}

QString PeopleList(const std::vector<SitePerson>& people, bool withIds) {
    if (people.empty()) {
        return QStringLiteral("<dd>—</dd>\n");
    }
    QString list = QStringLiteral("<dd><ul>\n");
    for (const SitePerson& person : people) {
        // Both values go into one arg call, which fills the places in a single pass: a "%2" inside
        // an id or a name stays plain text. Chained calls would replace it.
        list += QStringLiteral("<li>%1%2</li>\n")
                    .arg(withIds ? QStringLiteral("[%1] ").arg(Html(person.id)) : QString(),
                         Html(person.FullName()));
    }
    return list + QStringLiteral("</ul></dd>\n");
}

QString Memo(const QString& label, const QString& text) {
    return QStringLiteral("<dt>%1</dt>\n<dd class=\"memo\">%2</dd>\n").arg(label, Html(text));
}

QString Contacts(const SiteWork& work) {
    // The comma needs both parts: "123456" alone stays "123456", and with "Тверь" it becomes
    // "123456, Тверь".
    const QString address = work.postIndex.isEmpty() || work.postAddress.isEmpty()
                                ? work.postIndex + work.postAddress
                                : work.postIndex + QStringLiteral(", ") + work.postAddress;
    QString email = Html(work.email);
    // A blank address gets no link; otherwise the trimmed address serves as both target and text,
    // as one arg fills both %1.
    if (!work.email.trimmed().isEmpty()) {
        email = QStringLiteral("<a href=\"mailto:%1\">%1</a>").arg(Html(work.email.trimmed()));
    }
    return QStringLiteral(
               "<dt>Контактная информация:</dt>\n<dd>Адрес: %1</dd>\n<dd>Телефон: %2</dd>\n"
               "<dd>Эл. адрес: %3</dd>\n")
        .arg(Html(address), Html(work.phone), email);
}

QString Problems(const SiteWork& work) {
    QString block = QStringLiteral(
                        "<section class=\"problems\" aria-labelledby=\"problems\">\n"
                        "<h2 id=\"problems\">Замечания</h2>\n<p>Файл: %1</p>\n")
                        .arg(Html(work.file));
    if (work.problems.empty()) {
        return block + QStringLiteral("<p>Замечаний нет.</p>\n</section>\n");
    }
    block += QStringLiteral("<ul>\n");
    for (const ToolProblem& problem : work.problems) {
        // simplified() folds line breaks and runs of spaces in the detail into single spaces.
        block += QStringLiteral("<li>%1 <span class=\"code\">[%2]</span></li>\n")
                     .arg(Html(problem.detail.simplified()), Html(problem.code));
    }
    return block + QStringLiteral("</ul>\n</section>\n");
}

}  // namespace

// An unknown id still takes its place in the list, as "?".
QString SectionNames(const SiteWork& work) {
    QStringList names;
    for (const int id : work.sectionIds) {
        names << SectionName(id);
    }
    return names.isEmpty() ? QStringLiteral("не выбран") : names.join(QStringLiteral("; "));
}

QString WorkPageHtml(const SiteWork& work, int page, bool publicSite) {
    // The page lies one folder below the site's root, so its links go up one level.
    const PageFrame frame{QStringLiteral("../"), !publicSite};
    const QString title = work.ShownTitle();
    QString html = PageStart(
        frame, title + QStringLiteral(" — паспорт работы фестиваля «Вельмора»"), QString());
    html += QStringLiteral(
                "<article class=\"passport\" aria-labelledby=\"title\">\n<h1 id=\"title\">%1</h1>\n"
                "<p class=\"subtitle\">Электронный паспорт работы, представленной на фестиваль "
                "«Вельмора»</p>\n")
                .arg(Html(title));
    // SiteWriter::Add writes the picture file under this same condition, so keep the two alike or
    // the img points to nothing. The alt text falls back to the title, while an empty caption
    // stays empty.
    if (!work.pictureJpeg.isEmpty()) {
        html += QStringLiteral(
                    "<figure><img src=\"../%1\" width=\"%2\" height=\"%3\" alt=\"%4\">"
                    "<figcaption>%5</figcaption></figure>\n")
                    .arg(PicturePath(page), QString::number(work.pictureWidth),
                         QString::number(work.pictureHeight), Html(work.PictureText()),
                         Html(work.pictureCaption));
    }
    html += QStringLiteral("<p><b>Раздел%1:</b> %2</p>\n<p><b>Учебный год:</b> %3</p>\n<dl>\n")
                .arg(work.sectionIds.size() > 1 ? QStringLiteral("ы") : QString(),
                     Html(SectionNames(work)), Html(SchoolYearText(work.schoolYearId)));
    html += QStringLiteral("<dt>Автор(ы):</dt>\n") + PeopleList(work.authors, !publicSite);
    html += QStringLiteral("<dt>Руководитель(и):</dt>\n") + PeopleList(work.teachers, !publicSite);
    html += Memo(QStringLiteral("Описание работы:"), work.description);
    html += Memo(QStringLiteral("Технические требования:"), work.techRequest);
    html += Memo(QStringLiteral("Порядок знакомства:"), work.manual);
    if (!publicSite) {
        html += Contacts(work);
        html += Memo(QStringLiteral("Комментарии:"), work.notes);
    }
    html += QStringLiteral("</dl>\n");
    // The problems form a section of their own, so they follow the closed dl; the contacts and
    // notes above are dt and dd and must stay inside it.
    if (!publicSite) {
        html += Problems(work);
    }
    html += QStringLiteral("</article>\n");
    return html + PageEnd(frame);
}
