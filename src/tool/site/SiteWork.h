#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

#include "ToolRead.h"

// A person of a work as the site shows them.
struct SitePerson {
    QString id;  // XXX-XXX-XXX
    QString surname;
    QString name;
    QString patronymic;

    QString FullName() const;
};

// One work as the site shows it, from a passport file or from the committee's database alike.
struct SiteWork {
    QString file;  // the passport's file as shown to the committee
    QString title;
    std::vector<int> sectionIds;  // in the passport's order
    int schoolYearId = 0;
    std::vector<SitePerson> authors;
    std::vector<SitePerson> teachers;
    QString description;
    QString techRequest;
    QString manual;
    QString postIndex;
    QString postAddress;
    QString phone;
    QString email;
    QString notes;
    QByteArray pictureJpeg;  // empty without a picture that decodes
    int pictureWidth = 0;
    int pictureHeight = 0;
    QString pictureCaption;
    std::vector<ToolProblem> problems;  // the file's problems, in check's order

    // The title, or what the preview calls an untitled work.
    QString ShownTitle() const;
    // The picture's text alternative: its caption, or else the work's title.
    QString PictureText() const;
};

// A file that has problems, for the committee's page: the file, the contacts to ask and what the
// problems are. page is the number of the work's page on the site, 0 when it has none.
struct SiteProblemFile {
    QString file;
    QString title;
    QString email;
    QString phone;
    int page = 0;
    std::vector<ToolProblem> problems;
};

// The school year of a passport's sz_id, as "2013/2014".
QString SchoolYearText(int schoolYearId);
