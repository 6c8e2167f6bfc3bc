#pragma once

#include <QByteArray>
#include <QString>

// The pieces that every page of the site is made of. Every text that comes from a passport goes
// through Html(), so that markup or script in a passport is shown as the text it is.

// Text for an element's content or a double-quoted attribute value.
QString Html(const QString& text);

// What every page may load: the site's own stylesheet, script and pictures, nothing inline and
// nothing from elsewhere.
inline constexpr char kContentSecurityPolicy[] =
    "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; "
    "base-uri 'none'; form-action 'none'";

// How a page reaches the site's top folder ("" for the top's own pages, "../" below it), and
// whether the committee's problems page is linked from the header.
struct PageFrame {
    QString root;
    bool problemsLink = false;
};

// A page's start up to its main landmark's opening, and its end from the main landmark's closing.
QString PageStart(const PageFrame& frame, const QString& title, const QString& heading);
QString PageEnd(const PageFrame& frame);

// The names of the site's fixed files and folders.
inline constexpr char kIndexFile[] = "index.html";
inline constexpr char kProblemsFile[] = "problems.html";
inline constexpr char kStylesheetFile[] = "site.css";
inline constexpr char kScriptFile[] = "site.js";
inline constexpr char kWorksFolder[] = "works";
inline constexpr char kPicturesFolder[] = "pictures";

// The work page's and picture's names of the work numbered page (from 1), from the top folder.
QString WorkPagePath(int page);
QString PicturePath(int page);

// The site's stylesheet and script as compiled into the program.
QByteArray SiteStylesheet();
QByteArray SiteScript();
