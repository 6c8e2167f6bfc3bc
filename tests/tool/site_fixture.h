#pragma once
// The passports of the site tests: a small festival of three works in two sections, one of them
// holding markup and script in its texts, and a file that is no passport.

#include <QDir>
#include <QString>
#include <QStringList>

#include "PassportFixture.h"
#include "TestFiles.h"

inline const QString kMarkupTitle = QStringLiteral("<script>alert('title')</script> & <b>Опыт</b>");
inline const QString kMarkupCaption = QStringLiteral("<img src=x onerror=alert(1)> Подпись");

// What a site of the fixture must never show in public: contacts, identifiers, notes, files.
inline QStringList PersonalData() {
    return {QStringLiteral("school@example.ru"), QStringLiteral("000-00-00"),
            QStringLiteral("Примерная"),         QStringLiteral("123456"),
            QStringLiteral("123-456-798"),       QStringLiteral("123456798"),
            QStringLiteral("765-432-193"),       QStringLiteral("234-567-869"),
            QStringLiteral("345-678-960"),       QStringLiteral("Примечание"),
            QStringLiteral("ewz.xml"),           QStringLiteral("mailto")};
}

// Writes the festival into folder/in: "a" (biology), "b" (biology and literature, the markup, no
// e-mail), "c" (literature, no picture, an identifier with wrong check digits) and "broken".
inline void WriteFestival(const QString& folder) {
    QDir(folder).mkpath(QStringLiteral("in"));
    const QString in = folder + QStringLiteral("/in/");
    PassportDocumentInput a = PlainPassport();
    WriteFixture(in + QStringLiteral("a.ewz.xml"), a);

    PassportDocumentInput b = PlainPassport();
    b.title = kMarkupTitle;
    b.description = QStringLiteral("</dd><script src=\"evil.js\"></script>\"кавычки\"");
    b.pictureCaption = kMarkupCaption;
    b.subjectIds = {2, 19, 0, 0, 0};
    b.email.clear();
    b.authors = {Person("234-567-869", QStringLiteral("Сидоров"), QStringLiteral("Пётр"),
                        QStringLiteral("Ильич"))};
    WriteFixture(in + QStringLiteral("b.ewz.xml"), b);

    PassportDocumentInput c = PlainPassport();
    c.title = QStringLiteral("Стихи о лесе");
    c.subjectIds = {19, 0, 0, 0, 0};
    c.picturePresent = false;
    c.pictureBase64.clear();
    c.pictureCaption.clear();
    c.authors = {Person("345-678-960", QStringLiteral("Лесная"), QStringLiteral("Вера"),
                        QStringLiteral("Олеговна"))};
    WriteFixture(in + QStringLiteral("c.ewz.xml"), c);

    WriteAll(in + QStringLiteral("broken.ewz.xml"), QByteArrayLiteral("<velmora><work"));
}

// Every file of a site, by its path inside the folder, with its bytes.
inline QMap<QString, QByteArray> SiteFiles(const QString& folder) {
    QMap<QString, QByteArray> files;
    QDir dir(folder);
    for (const QString& name :
         {QStringLiteral("."), QStringLiteral("works"), QStringLiteral("pictures")}) {
        const QDir inside(dir.filePath(name));
        for (const QString& file : inside.entryList(QDir::Files | QDir::Hidden)) {
            files.insert(name + QLatin1Char('/') + file, ReadAll(inside.filePath(file)));
        }
    }
    return files;
}
