/*
 * Turns a PassportDocumentInput into the passport's XML text and saves that text as a file.
 * BuildPassportXML opens velmora and work, then hands one XmlTreeWriter to the Write helpers in
 * turn, so the order of the calls is the order of the elements, and each helper closes what it
 * opened. Text typed by the user mostly passes through Trimmed, and memos through
 * WithCrLfLineBreaks. WritePassportFile takes the finished text and adds only what a file needs
 * around it.
 */
#include "PassportDocument.h"

#include <QStringList>
#include <utility>

#include "CodePages.h"
#include "SafeFiles.h"
#include "TrimmedBlanks.h"
#include "XmlText.h"

namespace {

const QLatin1String kCrLf("\r\n");

// The declaration is written by hand: the document names no encoding in its text form.
const QLatin1String kDeclaration("<?xml version=\"1.0\" standalone=\"yes\"?>");

// Goes into the version attribute of work; it is separate from the XML version in the declaration.
const QLatin1String kFormatVersion("2.2");

// A memo's lines stand on lines of their own in the file.
constexpr XmlTreeWriter::CrLf kMemoLineBreaks = XmlTreeWriter::CrLf::Literal;

// Memos hold "\n" between lines; the document holds CR LF.
QString WithCrLfLineBreaks(const QString& text) {
    // Existing CR LF pairs shrink to "\n" first, since otherwise the second replacement would turn
    // "\r\n" into "\r\r\n". So "a\r\nb\nc" becomes "a\nb\nc" and then "a\r\nb\r\nc".
    QString result = text;
    result.replace(kCrLf, QStringLiteral("\n"));
    result.replace(QLatin1Char('\n'), kCrLf);
    return result;
}

// Trimming comes after the removal of characters XML cannot carry, so a removed character never
// leaves blanks behind at an end.
QString Trimmed(const QString& text) {
    return TrimmedBlanks(XmlCarriable(text));
}

// Takes qint64 so that the stored Unix time passes through unnarrowed, like the int ids and sizes.
QString Number(qint64 value) {
    return QString::number(value);
}

// Slots are written in order, and the language ticks count only when linguistics is among them.
// With slots 6, 8, 0, 0, 0 and English and the other language ticked, subject 6 encloses subject
// 26 and a titled subject, and subject 8 follows beside it.
void WriteSubjects(XmlTreeWriter& xml, const PassportDocumentInput& input) {
    xml.StartElement(QLatin1String("subjects"));
    for (const int id : input.subjectIds) {
        // Zero marks an unused slot, and used ones may still follow it, so the loop goes on.
        if (id == 0) {
            continue;
        }
        xml.StartElement(QLatin1String("subject"));
        xml.Attribute(QLatin1String("sb_id"), Number(id));
        if (id == kLinguisticsSubjectId) {
            const LanguageChoice& languages = input.languages;
            const std::pair<bool, int> ticks[] = {{languages.russian, kRussianSubjectId},
                                                  {languages.english, kEnglishSubjectId},
                                                  {languages.german, kGermanSubjectId}};
            for (const auto& [ticked, languageId] : ticks) {
                if (ticked) {
                    xml.StartElement(QLatin1String("subject"));
                    xml.Attribute(QLatin1String("sb_id"), Number(languageId));
                    xml.EndElement();
                }
            }
            // This language has no id of its own, so its typed title takes the place of sb_id.
            if (languages.other) {
                xml.StartElement(QLatin1String("subject"));
                xml.Attribute(QLatin1String("title"), Trimmed(languages.otherTitle));
                xml.EndElement();
            }
        }
        xml.EndElement();
    }
    xml.EndElement();
}

// The record's 8-bit strings are decoded before trimming, which works on QString. The id is
// decoded but not trimmed.
void WritePerson(XmlTreeWriter& xml, const ParticipantRecord& person, bool teacher, bool leader) {
    xml.StartElement(QLatin1String("person"));
    xml.Attribute(QLatin1String("p_id_full"), FromWindows1251(person.id));
    xml.Attribute(QLatin1String("p_type"),
                  teacher ? QStringLiteral("teacher") : QStringLiteral("student"));
    xml.Attribute(QLatin1String("surname"), Trimmed(FromWindows1251(person.surname)));
    xml.Attribute(QLatin1String("name"), Trimmed(FromWindows1251(person.name)));
    xml.Attribute(QLatin1String("patronymic"), Trimmed(FromWindows1251(person.patronymic)));
    if (leader) {
        xml.Attribute(QLatin1String("status"), QStringLiteral("leader"));
    }
    xml.EndElement();
}

void WriteAuthors(XmlTreeWriter& xml, const PassportDocumentInput& input) {
    xml.StartElement(QLatin1String("authors"));
    for (const ParticipantRecord& author : input.authors) {
        WritePerson(xml, author, false, false);
    }
    for (std::size_t i = 0; i < input.teachers.size(); ++i) {
        // The sign is tested before the cast, so -1 marks nobody; an index past the last teacher
        // marks nobody either.
        const bool leader = input.leaderIndex >= 0 && std::size_t(input.leaderIndex) == i;
        WritePerson(xml, input.teachers[i], true, leader);
    }
    xml.EndElement();
}

void WritePublicRelations(XmlTreeWriter& xml, const PassportDocumentInput& input) {
    xml.StartElement(QLatin1String("public_relations"));
    xml.TextElement(QLatin1String("postal_code"), Trimmed(input.postIndex));
    xml.TextElement(QLatin1String("address"), Trimmed(input.postAddress));
    xml.TextElement(QLatin1String("phone"), Trimmed(input.phone));
    xml.TextElement(QLatin1String("email"), Trimmed(input.email));
    xml.EndElement();
}

void WritePicture(XmlTreeWriter& xml, const PassportDocumentInput& input) {
    if (!input.picturePresent) {
        return;
    }
    xml.StartElement(QLatin1String("img"));
    // ReadPassportPicture accepts src only with exactly this prefix, and it reports a width or
    // height that differs from the decoded picture.
    xml.Attribute(QLatin1String("src"),
                  QStringLiteral("data:image/jpeg;base64,") + input.pictureBase64);
    xml.Attribute(QLatin1String("width"), Number(input.pictureWidth));
    xml.Attribute(QLatin1String("height"), Number(input.pictureHeight));
    // Without a caption the attribute is left out, which ReadPassportPicture takes as no caption.
    if (!input.pictureCaption.isEmpty()) {
        xml.Attribute(QLatin1String("title"), input.pictureCaption);
    }
    xml.EndElement();
}

}  // namespace

const QString& PassportHeader() {
    // join puts CR LF only between entries, so the empty last entry is what ends the "-->" line;
    // without it the tree would start on that line.
    static const QString header =
        QStringList{
            QStringLiteral("<?xml-stylesheet type=\"text/xsl\" href=\"preview.ewz.xsl\" ?>"),
            QStringLiteral("<!--"),
            QString(),
            QStringLiteral("   Паспорт работы Фестиваля «Вельмора»"),
            QString(),
            QStringLiteral("   Файл создан в программе заполнения электронного паспорта"),
            QStringLiteral("   работы фестиваля «Вельмора». Не вносите исправлния вручную!"),
            QStringLiteral("   Это может повредить структуру данных и повлечь некорректную"),
            QStringLiteral("   обработку при добавлении в базу."),
            QString(),
            QStringLiteral("-->"),
            QString(),
        }
            .join(kCrLf);
    return header;
}

QString BuildPassportXML(const PassportDocumentInput& input, bool forPreview) {
    QString title = Trimmed(input.title);
    // Tested after trimming, so a title of blanks alone gets the placeholder too. The saved
    // document keeps the empty title.
    if (forPreview && title.isEmpty()) {
        title = QStringLiteral("Без названия");
    }

    XmlTreeWriter xml;
    xml.StartElement(QLatin1String("velmora"));
    xml.StartElement(QLatin1String("work"));
    xml.Attribute(QLatin1String("title"), title);
    xml.Attribute(QLatin1String("sz_id"), Number(input.schoolYearId));
    xml.Attribute(QLatin1String("stored"), Number(input.storedUnixTime));
    xml.Attribute(QLatin1String("version"), kFormatVersion);
    xml.TextElement(QLatin1String("description"), WithCrLfLineBreaks(input.description),
                    kMemoLineBreaks);
    xml.TextElement(QLatin1String("specification"), input.techRequest);
    xml.TextElement(QLatin1String("manual"), WithCrLfLineBreaks(input.manual), kMemoLineBreaks);
    WriteSubjects(xml, input);
    WriteAuthors(xml, input);
    WritePublicRelations(xml, input);
    // Exactly one of the two forPreview tests holds, so the picture is written at most once.
    if (!forPreview) {
        WritePicture(xml, input);
    }
    xml.TextElement(QLatin1String("comment"), Trimmed(WithCrLfLineBreaks(input.notes)),
                    kMemoLineBreaks);
    if (forPreview) {
        WritePicture(xml, input);
    }
    xml.EndElement();
    xml.EndElement();

    // The header brings its own final line break, so none is added between it and the tree.
    return QString(kDeclaration) + kCrLf + PassportHeader() + xml.Result() + kCrLf;
}

void WritePassportFile(const QString& path, const QString& documentText) {
    // The declaration names no encoding, so the byte-order mark is what announces UTF-8. The text
    // from BuildPassportXML already ends with CR LF, so the file ends with two.
    const QByteArray bytes = QByteArrayLiteral("\xEF\xBB\xBF") + (documentText + kCrLf).toUtf8();
    WriteFileReplacing(path, bytes);
}
