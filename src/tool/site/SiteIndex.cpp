/*
 * Builds the index page, which groups by section the works that arrive one by one. Add renders a
 * work's card and appends it to a temporary spool file for each of its sections, so the cards need
 * not stay in memory. Write then makes the top of the page from the spools' counts and copies the
 * spools in behind it. It closes each spool as it goes, so it is to be called once, after the last
 * Add.
 */
#include "SiteIndex.h"

#include <QDir>
#include <algorithm>

#include "AppError.h"
#include "PassportTypes.h"
#include "SiteHtml.h"

namespace {

// Shares the indexes of m_spools with the subject ids, so it must stay different from every
// assignable id.
constexpr int kNoSection = 0;

QString SectionTitle(int section) {
    return section == kNoSection ? QStringLiteral("Раздел не выбран")
                                 : SubjectTitleTable()[std::size_t(section)];
}

// The sections in the order the index shows them: as the section dialog lists them, then none.
std::vector<int> SectionOrder() {
    std::vector<int> order(kAssignableSubjectIds.begin(), kAssignableSubjectIds.end());
    order.push_back(kNoSection);
    return order;
}

// Returns plain text, which Card escapes; an empty list gives a dash, so the entry on the card is
// never blank.
QString Names(const std::vector<SitePerson>& people) {
    QStringList names;
    for (const SitePerson& person : people) {
        names << person.FullName();
    }
    return names.isEmpty() ? QStringLiteral("—") : names.join(QStringLiteral(", "));
}

// The same markup goes into every section of the work, so it carries no id attribute, which would
// then occur twice on the page. The copies share one data-work number.
QString Card(const SiteWork& work, int page) {
    QString card =
        QStringLiteral("<li class=\"card\" data-work=\"%1\">\n<h3><a href=\"%2\">%3</a></h3>\n")
            .arg(QString::number(page), WorkPagePath(page), Html(work.ShownTitle()));
    // The width and height let the browser keep room for a picture that it loads only when the
    // reader comes near it.
    if (!work.pictureJpeg.isEmpty()) {
        card += QStringLiteral(
                    "<figure class=\"picture\"><img src=\"%1\" width=\"%2\" height=\"%3\" "
                    "alt=\"%4\" loading=\"lazy\" decoding=\"async\"><figcaption>%5</figcaption>"
                    "</figure>\n")
                    .arg(PicturePath(page), QString::number(work.pictureWidth),
                         QString::number(work.pictureHeight), Html(work.PictureText()),
                         Html(work.pictureCaption));
    }
    card += QStringLiteral(
                "<dl><dt>Авторы:</dt> <dd>%1</dd> <dt>Руководители:</dt> <dd>%2</dd> "
                "<dt>Учебный год:</dt> <dd>%3</dd></dl>\n<p class=\"description\">%4</p>\n</li>\n")
                .arg(Html(Names(work.authors)), Html(Names(work.teachers)),
                     Html(SchoolYearText(work.schoolYearId)), Html(work.description));
    return card;
}

// A failed write returns -1, which differs from the size as a short write does. QFile buffers, so
// an error may show only later, which is why Write also checks flush.
void WriteAll(QFile& file, const QByteArray& bytes) {
    if (file.write(bytes) != bytes.size()) {
        throw AppError(QStringLiteral("Не удается записать файл «%1»: %2")
                           .arg(QDir::toNativeSeparators(file.fileName()), file.errorString()));
    }
}

}  // namespace

// Picks the Russian plural by the last digits: 1 and 21 take "работа", 3 and 24 "работы", 5 and 20
// "работ". Numbers ending in 11 to 14 take "работ" whatever their last digit, so 111 does not
// follow 1.
QString WorksCount(long long count) {
    const long long tens = count % 100;
    const long long ones = count % 10;
    QString word = QStringLiteral("работ");
    if (tens < 11 || tens > 14) {
        if (ones == 1) {
            word = QStringLiteral("работа");
        } else if (ones >= 2 && ones <= 4) {
            word = QStringLiteral("работы");
        }
    }
    return QStringLiteral("%1 %2").arg(QString::number(count), word);
}

SiteIndex::SiteIndex(bool publicSite) : m_public(publicSite) {
    // A folder that could not be made is reported only through isValid, so it is checked before
    // any spool needs it.
    if (!m_folder.isValid()) {
        throw AppError(
            QStringLiteral("Не удается создать временную папку: %1").arg(m_folder.errorString()));
    }
}

// Counts a card as well as finding its file, so it must be called exactly once for each card
// written. The file is made at the first card; a section without works keeps count 0 and no file.
QFile& SiteIndex::SpoolOf(int section) {
    Spool& spool = m_spools[std::size_t(section)];
    if (!spool.file) {
        spool.file = std::make_unique<QFile>(
            m_folder.filePath(QStringLiteral("section-%1.html").arg(QString::number(section))));
        // Opened for reading too, because Write reads the cards back through this same QFile.
        if (!spool.file->open(QIODevice::ReadWrite | QIODevice::Truncate)) {
            throw AppError(QStringLiteral("Не удается создать временный файл «%1»: %2")
                               .arg(QDir::toNativeSeparators(spool.file->fileName()),
                                    spool.file->errorString()));
        }
    }
    ++spool.count;
    return *spool.file;
}

void SiteIndex::Add(const SiteWork& work, int page) {
    const QByteArray card = Card(work, page).toUtf8();
    // Keeps a work whose ids repeat from appearing twice in one section: ids 3, 3, with 3
    // assignable, give one card.
    std::vector<int> placed;
    for (const int id : work.sectionIds) {
        if (IsAssignableSubjectId(id) &&
            std::find(placed.begin(), placed.end(), id) == placed.end()) {
            WriteAll(SpoolOf(id), card);
            placed.push_back(id);
        }
    }
    // A work with no assignable section still gets a card, so every work added is on the index at
    // least once.
    if (placed.empty()) {
        WriteAll(SpoolOf(kNoSection), card);
    }
}

void SiteIndex::Write(const QString& path, int works) {
    QFile page(path);
    // NewOnly makes the open fail when the file already exists, so an earlier index is never
    // overwritten.
    if (!page.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        throw AppError(QStringLiteral("Не удается записать файл «%1»: %2")
                           .arg(QDir::toNativeSeparators(path), page.errorString()));
    }
    QString links;
    QString options;
    int sections = 0;
    // Takes the sections in the same order as the loop that writes them below, and skips empty
    // ones in both, so each link has its section on the page.
    for (const int section : SectionOrder()) {
        const int count = m_spools[std::size_t(section)].count;
        if (count > 0) {
            ++sections;
            links += QStringLiteral("<li><a href=\"#section-%1\">%2</a> (%3)</li>\n")
                         .arg(QString::number(section), Html(SectionTitle(section)),
                              QString::number(count));
            options += QStringLiteral("<option value=\"%1\">%2</option>\n")
                           .arg(QString::number(section), Html(SectionTitle(section)));
        }
    }
    // works counts each work once, while a work in two sections is counted in both of them, so the
    // section counts may add up to more. The ending follows the number: 1 and 21 take "разделе", 2
    // and 11 "разделах".
    const QString heading =
        QStringLiteral("<h1>Работы фестиваля «Вельмора»</h1>\n<p>%1 в %2 %3</p>\n")
            .arg(WorksCount(works), QString::number(sections),
                 sections % 10 == 1 && sections % 100 != 11 ? QStringLiteral("разделе")
                                                            : QStringLiteral("разделах"));
    // The root is empty because the index lies in the site's top folder; the problems page is
    // linked only when the site is not public.
    QString top = PageStart(PageFrame{QString(), !m_public},
                            QStringLiteral("Работы фестиваля «Вельмора»"), heading);
    // The form starts hidden, so a reader without scripts sees the noscript text instead of a
    // search that cannot run.
    top += QStringLiteral(
               "<nav class=\"sections\" aria-label=\"Разделы\">\n<ul>\n%1</ul>\n</nav>\n"
               "<form id=\"finder\" class=\"finder\" role=\"search\" hidden>\n"
               "<div><label for=\"search\">Поиск по названию, авторам и руководителям</label>"
               "<input id=\"search\" type=\"search\" autocomplete=\"off\"></div>\n"
               "<div><label for=\"section-filter\">Раздел</label><select id=\"section-filter\">\n"
               "<option value=\"\">Все разделы</option>\n%2</select></div>\n</form>\n"
               "<noscript><p class=\"noscript\">Поиск и выбор раздела работают, когда в браузере "
               "включены сценарии (JavaScript).</p></noscript>\n"
               "<p id=\"status\" class=\"status\" role=\"status\" aria-live=\"polite\"></p>\n")
               .arg(links, options);
    WriteAll(page, top.toUtf8());
    for (const int section : SectionOrder()) {
        Spool& spool = m_spools[std::size_t(section)];
        if (spool.count == 0) {
            continue;
        }
        // The id is the one that the links at the top point to; arg fills every %1 with the
        // section's number.
        WriteAll(page, QStringLiteral("<section class=\"work-section\" id=\"section-%1\" "
                                      "data-section=\"%1\" aria-labelledby=\"section-%1-title\">\n"
                                      "<h2 id=\"section-%1-title\">%2 <span class=\"count\">(%3)"
                                      "</span></h2>\n<ul class=\"cards\">\n")
                           .arg(QString::number(section), Html(SectionTitle(section)),
                                WorksCount(spool.count))
                           .toUtf8());
        // After the last card the position is at the end of the spool, so without going back
        // nothing would be read.
        spool.file->seek(0);
        while (!spool.file->atEnd()) {
            // At most 1 MiB at a time, so the memory used does not grow with the section.
            WriteAll(page, spool.file->read(1 << 20));
        }
        // Closes the spool once it is copied, so finished sections hold no open files.
        spool.file.reset();
        WriteAll(page, QByteArrayLiteral("</ul>\n</section>\n"));
    }
    if (works == 0) {
        WriteAll(page, QStringLiteral("<p>Работ нет.</p>\n").toUtf8());
    }
    WriteAll(page, PageEnd(PageFrame{QString(), !m_public}).toUtf8());
    // The last bytes may still be in QFile's buffer, and closing the file in the destructor would
    // report no error, so a full disk has to be noticed here.
    if (!page.flush()) {
        throw AppError(QStringLiteral("Не удается записать файл «%1»: %2")
                           .arg(QDir::toNativeSeparators(path), page.errorString()));
    }
}
