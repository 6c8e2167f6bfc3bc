/*
 * Makes the HTML pieces and file names that the site's pages share. PageStart opens the body and
 * the main element and PageEnd closes them, so a page puts its own content between the two and
 * gives both the same frame. Texts are escaped with Html, and the stylesheet and script are handed
 * out as bytes built into the program.
 */
#include "SiteHtml.h"

// The lengths come separately because sizeof cannot be taken of an array declared without its
// size.
extern const char SiteStylesheetText[];
extern const int SiteStylesheetTextLength;
extern const char SiteScriptText[];
extern const int SiteScriptTextLength;

// Works in one pass, so the ampersand of an entity just written is not escaped again. The extra
// eighth is only a first guess at the growth, 90 characters for a text of 80; the string still
// grows when it needs more.
QString Html(const QString& text) {
    QString escaped;
    escaped.reserve(text.size() + text.size() / 8);
    for (const QChar c : text) {
        switch (c.unicode()) {
            case '&':
                escaped += QLatin1String("&amp;");
                break;
            case '<':
                escaped += QLatin1String("&lt;");
                break;
            case '>':
                escaped += QLatin1String("&gt;");
                break;
            case '"':
                escaped += QLatin1String("&quot;");
                break;
            case '\'':
                escaped += QLatin1String("&#39;");
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

// The title is escaped here, but heading goes in as markup, so the caller must escape any passport
// text in it.
QString PageStart(const PageFrame& frame, const QString& title, const QString& heading) {
    const QString root = frame.root;
    // All five values are filled in by one arg call, so a title that contains "%3" is not taken
    // for a place marker, as it would be with chained calls.
    QString page = QStringLiteral(
                       "<!DOCTYPE html>\n<html lang=\"ru\">\n<head>\n<meta charset=\"utf-8\">\n"
                       "<meta http-equiv=\"Content-Security-Policy\" content=\"%1\">\n"
                       "<meta name=\"referrer\" content=\"no-referrer\">\n"
                       "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
                       "<title>%2</title>\n<link rel=\"stylesheet\" href=\"%3%4\">\n</head>\n"
                       "<body>\n<a class=\"skip\" href=\"#content\">К содержанию</a>\n"
                       "<header class=\"site\">\n<p class=\"site-links\"><a href=\"%3%5\">Все "
                       "работы фестиваля «Вельмора»</a>")
                       .arg(QLatin1String(kContentSecurityPolicy), Html(title), root,
                            QLatin1String(kStylesheetFile), QLatin1String(kIndexFile));
    if (frame.problemsLink) {
        page += QStringLiteral(" · <a href=\"%1%2\">Замечания к паспортам</a>")
                    .arg(root, QLatin1String(kProblemsFile));
    }
    page += QStringLiteral("</p>\n%1</header>\n<main id=\"content\">\n").arg(heading);
    return page;
}

QString PageEnd(const PageFrame& frame) {
    return QStringLiteral(
               "</main>\n<footer class=\"site\"><p>Фестиваль «Вельмора»: электронные паспорта "
               "работ</p></footer>\n<script src=\"%1%2\"></script>\n</body>\n</html>\n")
        .arg(frame.root, QLatin1String(kScriptFile));
}

namespace {

// Numbers of five digits and more, so that the files list in the order of the works.
QString PageNumber(int page) {
    return QStringLiteral("%1").arg(page, 5, 10, QLatin1Char('0'));
}

}  // namespace

// Page 42 gives works/00042.html, and its picture pictures/00042.jpg. Five is the least width, so
// page 123456 keeps its six digits.
QString WorkPagePath(int page) {
    return QStringLiteral("%1/%2.html").arg(QLatin1String(kWorksFolder), PageNumber(page));
}

QString PicturePath(int page) {
    return QStringLiteral("%1/%2.jpg").arg(QLatin1String(kPicturesFolder), PageNumber(page));
}

// fromRawData copies nothing: the result points at the built-in array, which lives as long as the
// program.
QByteArray SiteStylesheet() {
    return QByteArray::fromRawData(SiteStylesheetText, SiteStylesheetTextLength);
}

QByteArray SiteScript() {
    return QByteArray::fromRawData(SiteScriptText, SiteScriptTextLength);
}
