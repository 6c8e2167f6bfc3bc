/*
 * Walks the XML tree of a passport and gathers its values in the form the window would hold them.
 * Reader takes the elements in document order and hands subjects, persons, contact details and the
 * picture to methods of their own, which fill one shared ReadPassport. Failures go two ways: a
 * value that breaks a rule is added to the caller's problem list and reading goes on, while an
 * element out of place throws UnexpectedStructure and ends it. A returned passport may therefore
 * still have problems listed against it.
 */
#include "PassportContent.h"

#include <libxml/tree.h>

#include <QSet>
#include <algorithm>

#include "AppError.h"
#include "Base64.h"
#include "CodePages.h"
#include "ParticipantId.h"

namespace {

// What each control holds (the window's limits; a memo counts a line break as two characters).
constexpr int kTitleLimit = 250;
constexpr int kMemoLimit = 500;  // description, manual
constexpr int kTechRequestLimit = 250;
constexpr int kPostIndexLimit = 10;
constexpr int kPostAddressLimit = 250;
constexpr int kPhoneLimit = 150;
constexpr int kEmailLimit = 150;
constexpr int kNotesLimit = 2000;
constexpr int kNameLimit = 50;
constexpr int kOtherLanguageLimit = 50;
constexpr int kCaptionLimit = 32767;
constexpr int kPictureFileLimit = 300000;  // bytes of the working picture file the window reads

// Its length also marks where the Base64 text begins in src.
const QLatin1String kPicturePrefix("data:image/jpeg;base64,");

QString Quoted(const QString& text) {
    return QStringLiteral("«%1»").arg(text);
}

// A value short enough to stand in a message, line breaks shown as blanks.
QString Shown(const QString& value) {
    // Line breaks are replaced one for one after the cut, so the shown part stays at 40
    // characters; a value of 41 loses its last one and gains the ellipsis.
    constexpr int kShownLength = 40;
    QString shown = value.left(kShownLength);
    shown.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return Quoted(value.size() > kShownLength ? shown + QStringLiteral("…") : shown);
}

// libxml2 keeps names and values in UTF-8 whatever encoding the document was written in.
QString Utf8(const xmlChar* text) {
    return QString::fromUtf8(reinterpret_cast<const char*>(text));
}

// A null node matches no name, which lets Expect treat a missing element like a wrong one.
bool IsNamed(const xmlNode* node, const char* name) {
    return node != nullptr && xmlStrEqual(node->name, reinterpret_cast<const xmlChar*>(name));
}

// Returns the node itself when it is already an element. Text and comment nodes are passed over,
// so indentation between elements does not matter.
xmlNode* NextElement(xmlNode* node) {
    while (node != nullptr && node->type != XML_ELEMENT_NODE) {
        node = node->next;
    }
    return node;
}

xmlNode* FirstChildElement(xmlNode* parent) {
    return parent ? NextElement(parent->children) : nullptr;
}

xmlNode* FollowingElement(xmlNode* node) {
    return node ? NextElement(node->next) : nullptr;
}

// Keeps an absent attribute (nullopt) apart from an empty one, which ReadLanguages and the status
// check in ReadPersons depend on. libxml2 returns an allocated copy, so it must be released with
// xmlFree.
std::optional<QString> Attribute(xmlNode* node, const char* name) {
    xmlChar* value = xmlGetNoNsProp(node, reinterpret_cast<const xmlChar*>(name));
    if (value == nullptr) {
        return std::nullopt;
    }
    QString text = Utf8(value);
    xmlFree(value);
    return text;
}

// The content includes the text of nested elements; the copy libxml2 allocates is released here.
QString Text(xmlNode* node) {
    xmlChar* content = xmlNodeGetContent(node);
    QString text = Utf8(content);
    xmlFree(content);
    return text;
}

// A memo holds "\n" between its lines; the document's CR LF reaches us as "\n" already, a CR
// written as a reference as itself.
QString MemoFromDocument(QString text) {
    // The pair has to go first: replacing single CRs before it would turn one CR LF into two line
    // breaks.
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
        .replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

// The length with each "\n" counted as CR LF: "a\nb" has three characters but counts as four.
int MemoDocumentLength(const QString& memo) {
    return int(memo.size() + memo.count(QLatin1Char('\n')));
}

// Throws for a null node too, so the thrown structure carries a null pointer when the element is
// missing at the end of its parent. Nothing here catches it, so it reaches the caller of
// ReadPassportContent.
xmlNode* Expect(xmlNode* node, const char* name) {
    if (!IsNamed(node, name)) {
        throw UnexpectedStructure{node};
    }
    return node;
}

// The child elements of one element in their order, each taken by the name the format gives it.
class ChildElements {
public:
    explicit ChildElements(xmlNode* parent) : m_next(FirstChildElement(parent)) {}

    // Moves on only after the name has matched, so the order of the Take calls is the order the
    // document must have.
    xmlNode* Take(const char* name) {
        xmlNode* node = Expect(m_next, name);
        m_next = FollowingElement(node);
        return node;
    }
    // The first element not yet taken, or null when none is left; calling it consumes nothing.
    xmlNode* Rest() const { return m_next; }

private:
    xmlNode* m_next;
};

// Reads one passport. It refers to the caller's problem list, which must outlive it and is added
// to, not cleared.
class Reader {
public:
    Reader(std::vector<PassportProblem>& problems, PassportReading reading)
        : m_problems(problems), m_reading(reading) {}

    ReadPassport Read(xmlNode* root);

private:
    void Problem(PassportProblemKind kind, xmlNode* node, const QString& detail) {
        m_problems.push_back({kind, node ? int(xmlGetLineNo(node)) : 0, detail});
    }
    static QString Place(xmlNode* node, const char* attribute = nullptr) {
        QString place = QStringLiteral("элемент %1").arg(Quoted(Utf8(node->name)));
        if (attribute != nullptr) {
            place += QStringLiteral(", атрибут %1").arg(Quoted(QString::fromLatin1(attribute)));
        }
        return place;
    }
    void CheckLength(xmlNode* node, const char* attribute, const QString& value, int length,
                     int limit);
    QString LineValue(xmlNode* node, const char* attribute, int limit);
    QString LineText(xmlNode* node, int limit);
    QString MemoText(xmlNode* node, int limit);
    QByteArray HeldName(xmlNode* person, const char* attribute, bool throughOem);

    void ReadSubjects(xmlNode* subjects);
    void ReadLanguages(xmlNode* linguistics);
    void ReadPersons(xmlNode* authors);
    void ReadPublicRelations(xmlNode* relations);
    void ReadPicture(xmlNode* img);

    std::vector<PassportProblem>& m_problems;
    PassportReading m_reading;
    ReadPassport m_passport;
};

// The length comes separately from the value because a memo counts its line breaks twice. An
// overlong value is reported but not cut, so the callers still store it whole.
void Reader::CheckLength(xmlNode* node, const char* attribute, const QString& value, int length,
                         int limit) {
    if (length > limit) {
        Problem(PassportProblemKind::Limit, node,
                QStringLiteral("%1: длина значения %2 — %3, а поле вмещает не больше %4 знаков")
                    .arg(Place(node, attribute), Shown(value))
                    .arg(length)
                    .arg(limit));
    }
}

// A missing attribute reads as an empty string and is not reported here.
QString Reader::LineValue(xmlNode* node, const char* attribute, int limit) {
    const QString value = Attribute(node, attribute).value_or(QString());
    CheckLength(node, attribute, value, int(value.size()), limit);
    return value;
}

QString Reader::LineText(xmlNode* node, int limit) {
    const QString value = Text(node);
    CheckLength(node, nullptr, value, int(value.size()), limit);
    return value;
}

// Line breaks are unified before measuring, so each counts as two however it was written. A memo
// of 490 characters, 11 of them line breaks, counts as 501 and exceeds a limit of 500.
QString Reader::MemoText(xmlNode* node, int limit) {
    const QString value = MemoFromDocument(Text(node));
    CheckLength(node, nullptr, value, MemoDocumentLength(value), limit);
    return value;
}

// A name as its edit would hold it: typed names pass through Windows-1251 (the teacher's
// patronymic through CP866 first), so a character lost on that way cannot be taken silently.
QByteArray Reader::HeldName(xmlNode* person, const char* attribute, bool throughOem) {
    // Composing comes first because a letter such as "й" may arrive as "и" plus a combining breve.
    // Windows-1251 has the composed letter but not the combining mark, so the comparison below
    // would report a loss.
    const QString value =
        LineValue(person, attribute, kNameLimit).normalized(QString::NormalizationForm_C);
    const QString held =
        throughOem ? ThroughWindows1251(ThroughOemCodePage(value)) : ThroughWindows1251(value);
    if (held != value) {
        // Finds the first character that did not survive, to name it in the message. If the held
        // text is merely shorter, the loop stops at its end and the next character of the value is
        // named.
        qsizetype i = 0;
        while (i < held.size() && i < value.size() && held.at(i) == value.at(i)) {
            ++i;
        }
        Problem(PassportProblemKind::Limit, person,
                QStringLiteral("%1: знака %2 в значении %3 нет в кодовой странице %4")
                    .arg(Place(person, attribute), Quoted(value.mid(i, 1)), Shown(value),
                         throughOem ? QStringLiteral("CP866") : QStringLiteral("Windows-1251")));
    }
    // The held form is returned even when a loss was reported, so the record shows what the edit
    // would contain.
    return ToWindows1251(held);
}

// Fills m_passport step by step and moves it out at the end, so a Reader can be used for one call
// only.
ReadPassport Reader::Read(xmlNode* root) {
    PassportDocumentInput& input = m_passport.input;
    xmlNode* work = Expect(FirstChildElement(Expect(root, "velmora")), "work");
    input.title = LineValue(work, "title", kTitleLimit);
    // toInt and toLongLong give 0 for a missing or non-numeric attribute, and no problem is
    // reported for it here.
    input.schoolYearId = Attribute(work, "sz_id").value_or(QString()).toInt();
    input.storedUnixTime = Attribute(work, "stored").value_or(QString()).toLongLong();

    // These six elements are required in exactly this order; an absent or misplaced one throws.
    ChildElements children(work);
    input.description = MemoText(children.Take("description"), kMemoLimit);
    input.techRequest = LineText(children.Take("specification"), kTechRequestLimit);
    input.manual = MemoText(children.Take("manual"), kMemoLimit);
    ReadSubjects(children.Take("subjects"));
    ReadPersons(children.Take("authors"));
    ReadPublicRelations(children.Take("public_relations"));
    // A saved passport has the picture before the comment, a preview after it.
    for (xmlNode* node = children.Rest(); node != nullptr; node = FollowingElement(node)) {
        if (IsNamed(node, "img")) {
            ReadPicture(node);
        } else {
            input.notes = MemoText(Expect(node, "comment"), kNotesLimit);
        }
    }
    return std::move(m_passport);
}

// Also called with single bytes: one above 127 converts to a code unit that equals none of these
// four, whether char is signed or not.
bool IsBlankOrLineBreak(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

// The schema's pattern for src, "data:image/jpeg;base64," and then only Base64 characters, blanks
// and line breaks; the reader checks it here instead of through the schema (see PassportXml.cpp).
// It reads the value's UTF-8 bytes: the picture's text is far too long to convert to UTF-16 and
// back; a byte of a character beyond ASCII is never a Base64 character.
bool IsPictureDataUri(const QByteArray& src) {
    if (!src.startsWith(QByteArrayView(kPicturePrefix.data(), kPicturePrefix.size()))) {
        return false;
    }
    // Pad characters pass here wherever they stand; IsWholeBase64 judges their place and number
    // afterwards.
    for (qsizetype i = kPicturePrefix.size(); i < src.size(); ++i) {
        const char c = src.at(i);
        if (!IsBlankOrLineBreak(char16_t(c)) && Base64Value(c) == kBase64SkipValue) {
            return false;
        }
    }
    return true;
}

// Whole groups of four, padded only at the end; blanks and line breaks anywhere. The decoder
// itself would pass over a cut-off group or text after the pad.
bool IsWholeBase64(const QByteArray& text) {
    qsizetype count = 0;
    qsizetype pads = 0;
    for (const char c : text) {
        if (IsBlankOrLineBreak(char16_t(c))) {
            continue;
        }
        // The pad is tested first, so a second pad is accepted while a data character after a pad
        // is refused, as in "QUI=QUJD".
        const int value = Base64Value(c);
        if (value == kBase64PadValue) {
            ++pads;
        } else if (value == kBase64SkipValue || pads > 0) {
            return false;
        }
        ++count;
    }
    // "QUI=" counts four characters with one pad and passes; "QUI" counts three and fails; "Q==="
    // fails for its three pads. Text without any characters passes as zero groups.
    return count % 4 == 0 && pads <= 2;
}

// The id is the index into the title table. An id outside the table, or one whose title is empty,
// is shown as the bare number, so ids straight from the document can be passed in.
QString SubjectName(int id) {
    const auto& titles = SubjectTitleTable();
    const QString title = id >= 0 && id < int(titles.size()) ? titles[std::size_t(id)] : QString();
    return title.isEmpty() ? Quoted(QString::number(id))
                           : QStringLiteral("%1 (%2)").arg(Quoted(title)).arg(id);
}

// The section dialog allows at most two main sections (ids 1 to 21), the additional ones (22 and
// 24) only beside a main one, and languages only under linguistics; the window assigns them in
// ascending order, each once.
void Reader::ReadSubjects(xmlNode* subjects) {
    PassportDocumentInput& input = m_passport.input;
    // slot is the next free place in subjectIds, and previous the highest id so far.
    std::size_t slot = 0;
    int previous = 0;
    int mainCount = 0;
    xmlNode* additional = nullptr;
    for (xmlNode* subject = FirstChildElement(subjects); subject != nullptr;
         subject = FollowingElement(subject)) {
        Expect(subject, "subject");
        // A missing or non-numeric sb_id becomes 0, which is never above previous and is thus
        // reported as out of order.
        const int id = Attribute(subject, "sb_id").value_or(QString()).toInt();
        // There is no place to store a further section, so this ends the reading instead of adding
        // a problem.
        if (slot >= input.subjectIds.size()) {
            throw UnexpectedStructure{subject};
        }
        if (id <= previous) {
            Problem(PassportProblemKind::Sections, subject,
                    QStringLiteral("%1: раздел %2 стоит после раздела %3, а разделы идут по "
                                   "возрастанию номера, каждый один раз")
                        .arg(Place(subject, "sb_id"), SubjectName(id), SubjectName(previous)));
        }
        // Keeping the maximum measures later sections against the highest one: in 5, 3, 4 both 3
        // and 4 are reported as standing after 5.
        previous = std::max(previous, id);
        input.subjectIds[slot++] = id;
        if (id >= kFirstMainSubjectId && id <= kLastMainSubjectId) {
            ++mainCount;
        } else if ((id == kTeacherHelpSubjectId || id == kProjectContestSubjectId) &&
                   additional == nullptr) {
            // Only the first additional section is remembered; it gives the place for the message
            // after the loop.
            additional = subject;
        }
        // The languages are read even if the linguistics section itself was reported as out of
        // order.
        if (id == kLinguisticsSubjectId) {
            ReadLanguages(subject);
        } else if (FirstChildElement(subject) != nullptr) {
            Problem(PassportProblemKind::Sections, FirstChildElement(subject),
                    QStringLiteral("%1: языки указаны у раздела %2, а бывают только у раздела %3")
                        .arg(Place(subject), SubjectName(id), SubjectName(kLinguisticsSubjectId)));
        }
    }
    // Both remaining rules need the complete count, so they wait for the end of the loop. Sections
    // 3 and 22 pass, while 22 alone is reported because mainCount stays 0.
    if (mainCount > 2) {
        Problem(PassportProblemKind::Sections, subjects,
                QStringLiteral("%1: основных разделов %2, а работу можно отнести не больше чем к "
                               "двум")
                    .arg(Place(subjects))
                    .arg(mainCount));
    }
    if (additional != nullptr && mainCount == 0) {
        const int id = Attribute(additional, "sb_id").value_or(QString()).toInt();
        Problem(PassportProblemKind::Sections, additional,
                QStringLiteral("%1: раздел %2 указан без основного раздела, а его можно указать "
                               "только в дополнение к основному")
                    .arg(Place(additional, "sb_id"), SubjectName(id)));
    }
}

// The languages stand in the dialog's order (Russian, English, German, another), each once.
void Reader::ReadLanguages(xmlNode* linguistics) {
    LanguageChoice& languages = m_passport.input.languages;
    int previousRank = -1;
    for (xmlNode* language = FirstChildElement(linguistics); language != nullptr;
         language = FollowingElement(language)) {
        const std::optional<QString> id = Attribute(language, "sb_id");
        const std::optional<QString> title = Attribute(language, "title");
        // Equal answers mean both attributes or neither, and then it is unclear which language is
        // meant; the entry is reported and skipped.
        if (id.has_value() == title.has_value()) {
            Problem(PassportProblemKind::Sections, language,
                    QStringLiteral("%1: у языка должен быть либо номер sb_id, либо название "
                                   "title")
                        .arg(Place(language)));
            continue;
        }
        // Ranks follow the dialog's order: ids 25, 26 and 27 give 0, 1 and 2, and a titled
        // language gives 3. An id below 25 gives a negative rank and is reported below, since
        // previousRank starts at -1.
        const int rank = id ? id->toInt() - kRussianSubjectId : 3;
        if (rank <= previousRank) {
            Problem(PassportProblemKind::Sections, language,
                    QStringLiteral("%1: язык %2 повторяется или стоит не на своем месте (порядок: "
                                   "русский, английский, немецкий, другой)")
                        .arg(Place(language), id ? SubjectName(id->toInt()) : Shown(*title)));
            // previousRank stays as it was, so a rejected entry does not affect how the following
            // ones are judged.
            continue;
        }
        previousRank = rank;
        switch (rank) {
            case 0:
                languages.russian = true;
                break;
            case 1:
                languages.english = true;
                break;
            case 2:
                languages.german = true;
                break;
            default:
                languages.other = true;
                languages.otherTitle = *title;
                CheckLength(language, "title", *title, int(title->size()), kOtherLanguageLimit);
        }
    }
}

void Reader::ReadPersons(xmlNode* authors) {
    PassportDocumentInput& input = m_passport.input;
    QSet<QString> seen;
    for (xmlNode* person = FirstChildElement(authors); person != nullptr;
         person = FollowingElement(person)) {
        Expect(person, "person");
        const QString id = Attribute(person, "p_id_full").value_or(QString());
        // A person whose type is absent or anything else than "teacher" is treated as an author.
        const bool teacher = Attribute(person, "p_type") == QStringLiteral("teacher");
        // A teacher already in the list means the authors' part has ended; the late author is
        // reported but still added to the authors.
        if (!teacher && !input.teachers.empty()) {
            Problem(PassportProblemKind::NotPassport, person,
                    QStringLiteral("%1: автор %2 стоит после руководителей, а сначала идут все "
                                   "авторы")
                        .arg(Place(person), Quoted(id)));
        }
        // Only hyphens are dropped, unlike in NormalizeParticipantId: a blank or a letter stays
        // in, and CheckParticipantId then refuses the text as not being nine digits.
        QByteArray normalized = id.toLatin1();
        normalized.replace('-', QByteArray());
        if (!CheckParticipantId(normalized)) {
            Problem(PassportProblemKind::CheckDigits, person,
                    QStringLiteral("%1: у идентификатора %2 неверные контрольные цифры")
                        .arg(Place(person, "p_id_full"), Quoted(id)));
        }
        // Authors and teachers share this set, so the same identifier in both roles is reported as
        // well.
        if (seen.contains(id)) {
            Problem(PassportProblemKind::NotPassport, person,
                    QStringLiteral("%1: идентификатор %2 указан второй раз")
                        .arg(Place(person, "p_id_full"), Quoted(id)));
        }
        seen.insert(id);

        ParticipantRecord record;
        record.id = id.toLatin1();
        record.surname = HeldName(person, "surname", false);
        record.name = HeldName(person, "name", false);
        // For a teacher the flag sends the patronymic through CP866 first, so a character missing
        // from that code page is reported too.
        record.patronymic = HeldName(person, "patronymic", teacher);
        // The presence of the attribute is what counts; its value is not looked at.
        if (Attribute(person, "status").has_value()) {
            if (!teacher) {
                Problem(PassportProblemKind::NotPassport, person,
                        QStringLiteral("%1: счет можно направить только руководителю, а %2 — "
                                       "автор")
                            .arg(Place(person, "status"), Quoted(id)));
            } else if (input.leaderIndex >= 0) {
                Problem(PassportProblemKind::NotPassport, person,
                        QStringLiteral("%1: счет направлен второму руководителю %2, а его "
                                       "получает один")
                            .arg(Place(person, "status"), Quoted(id)));
            } else {
                // The teacher's index is the list's size before the record is appended at the end
                // of the loop body, so this has to stay ahead of push_back.
                input.leaderIndex = int(input.teachers.size());
            }
        }
        (teacher ? input.teachers : input.authors).push_back(record);
    }
    // Checked once after the loop, so a list that is too long gives one problem with its full
    // count, and its surplus records are kept.
    const std::pair<std::size_t, int> counts[] = {{input.authors.size(), kMaxAuthors},
                                                  {input.teachers.size(), kMaxTeachers}};
    for (const auto& [count, limit] : counts) {
        if (count > std::size_t(limit)) {
            // The noun is picked by comparing the limit with kMaxAuthors, so equal limits would
            // make both messages speak of authors.
            Problem(PassportProblemKind::Limit, authors,
                    QStringLiteral("%1: %2 %3, а в паспорте их не больше %4")
                        .arg(Place(authors), limit == kMaxAuthors ? QStringLiteral("авторов")
                                                                  : QStringLiteral("руководителей"))
                        .arg(count)
                        .arg(limit));
        }
    }
}

// All four elements must be there in this order, though any of them may be empty.
void Reader::ReadPublicRelations(xmlNode* relations) {
    PassportDocumentInput& input = m_passport.input;
    ChildElements children(relations);
    input.postIndex = LineText(children.Take("postal_code"), kPostIndexLimit);
    input.postAddress = LineText(children.Take("address"), kPostAddressLimit);
    input.phone = LineText(children.Take("phone"), kPhoneLimit);
    input.email = LineText(children.Take("email"), kEmailLimit);
}

// The picture as an added one would be: a JPEG that fits 300 × 300 keeps its bytes, a larger one
// is scaled and encoded. Either way the size attributes must be the size shown.
void Reader::ReadPicture(xmlNode* img) {
    PassportDocumentInput& input = m_passport.input;
    // Set before any check, so a picture that turns out unreadable still counts as present in the
    // input.
    input.picturePresent = true;
    if (const std::optional<QString> caption = Attribute(img, "title")) {
        input.pictureCaption = *caption;
        CheckLength(img, "title", *caption, int(caption->size()), kCaptionLimit);
    }
    xmlChar* value = xmlGetNoNsProp(img, reinterpret_cast<const xmlChar*>("src"));
    // The array copies the bytes up to the terminating zero, so libxml2's value can be freed at
    // once. A missing src gives an empty array, which fails the prefix check below.
    const QByteArray src(reinterpret_cast<const char*>(value));
    xmlFree(value);
    if (!IsPictureDataUri(src)) {
        Problem(PassportProblemKind::NotPassport, img,
                QStringLiteral("%1: значение %2 не допускается")
                    .arg(Place(img, "src"), Shown(QString::fromUtf8(src))));
        return;
    }
    const QByteArray text = src.mid(kPicturePrefix.size());
    // Checked before decoding, because the decoder would accept a damaged text without complaint.
    if (!IsWholeBase64(text)) {
        Problem(PassportProblemKind::Picture, img,
                QStringLiteral("%1: текст Base64 картинки неполон или продолжается после конца")
                    .arg(Place(img, "src")));
        return;
    }
    const QByteArray bytes = Base64DecodeToBytes(text);
    PassportPicture& picture = m_passport.picture;
    PictureSize size;   // the picture's own, upright
    PictureSize shown;  // the size the window shows: the picture's own, or fitted into 300 × 300
    try {
        PictureDecoder decoder(bytes, QStringLiteral("картинка паспорта"));
        size = decoder.Size();
        picture.fileSize = size;
        shown = FitPictureSize(size.width, size.height);
        // When only a verdict is wanted, the picture is verified but no pixels are kept. The
        // document's bytes are stored even for a larger picture, since the size check below needs
        // them for a kept one.
        if (m_reading == PassportReading::VerdictOnly) {
            decoder.Verify();
            picture.jpeg = bytes;
        } else if (shown == size) {
            picture.pixels = decoder.DecodeSampled(size);
            picture.jpeg = bytes;
        } else {
            // The bytes and pixels now come from the scaled picture, and prepared marks that they
            // differ from those in the document.
            PreparedPicture prepared = PreparePicture(decoder);
            picture.pixels = std::move(prepared.picture);
            picture.jpeg = std::move(prepared.jpeg);
            picture.prepared = true;
        }
    } catch (const AppError& error) {
        // fileSize may already be set when decoding fails, so the whole picture is reset rather
        // than left half filled.
        picture = PassportPicture();
        Problem(PassportProblemKind::Picture, img,
                QStringLiteral("%1: %2").arg(Place(img, "src"), error.message()));
        return;
    }
    // A larger picture is encoded anew, far below the limit; only a kept one can pass it.
    const bool kept = shown == size;
    if (kept && picture.jpeg.size() > kPictureFileLimit) {
        Problem(PassportProblemKind::Limit, img,
                QStringLiteral("%1: файл картинки занимает %2 байт, а программа берет не больше "
                               "%3")
                    .arg(Place(img, "src"))
                    .arg(picture.jpeg.size())
                    .arg(kPictureFileLimit));
    }
    // A missing or non-numeric attribute reads as 0 and so is reported as a mismatch with the size
    // of a real picture.
    const int width = Attribute(img, "width").value_or(QString()).toInt();
    const int height = Attribute(img, "height").value_or(QString()).toInt();
    if (width != shown.width || height != shown.height) {
        Problem(PassportProblemKind::Picture, img,
                QStringLiteral("%1: размер %2 × %3 не совпадает с размером картинки %4 × %5")
                    .arg(Place(img))
                    .arg(width)
                    .arg(height)
                    .arg(shown.width)
                    .arg(shown.height));
    }
    // Encoded again from the bytes rather than copied from src: the line grouping becomes uniform,
    // and a scaled picture gets its new bytes. Other readings leave pictureBase64 untouched.
    if (m_reading == PassportReading::ForWindow) {
        input.pictureBase64 =
            QString::fromLatin1(Base64EncodeToBytes(picture.jpeg, kPictureBase64GroupsPerLine));
    }
    // The size worked out from the picture is stored, not the document's attributes, even when the
    // two were found to differ.
    input.pictureWidth = shown.width;
    input.pictureHeight = shown.height;
}

}  // namespace

// A null root throws UnexpectedStructure just as a wrongly named one does. Problems found before a
// throw remain in the caller's list, while the partly read passport is lost.
ReadPassport ReadPassportContent(_xmlNode* root, std::vector<PassportProblem>& problems,
                                 PassportReading reading) {
    return Reader(problems, reading).Read(root);
}
