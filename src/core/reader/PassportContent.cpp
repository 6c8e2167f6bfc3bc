/*
 * Walks the parsed tree from velmora through work to its children, converts each value into the
 * form the passport input holds, and gathers the broken rules as problems. A broken rule adds an
 * entry and reading goes on, so one pass can report several; an element out of its place throws
 * UnexpectedStructure and ends the reading. The Read methods fill the shared m_passport and have
 * to run in document order, because ChildElements only moves forward. Rules that span several
 * elements, such as the number of main sections, are checked after the loop that counts them.
 */
#include "PassportContent.h"

#include <libxml/tree.h>

#include <QSet>
#include <algorithm>

#include "CodePages.h"
#include "FieldLimits.h"
#include "ParticipantId.h"
#include "PassportNodes.h"
#include "PassportPicture.h"

namespace {

// A memo holds "\n" between its lines; the document's CR LF reaches us as "\n" already, a CR
// written as a reference as itself. A memo takes the Unicode line and paragraph separators as
// line breaks too.
QString MemoFromDocument(QString text) {
    // The pairs go first. A CR written as a reference just before a line end arrives as CR LF, and
    // the loop alone would turn "a\r\nb" into two line breaks instead of one.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    for (QChar& c : text) {
        if (c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator) {
            c = u'\n';
        }
    }
    return text;
}

// Counts each line break as two characters, the CR LF it takes in a document: "ab\ncd" has size 5
// and counts as 6. Expects text that MemoFromDocument has already brought to "\n".
int MemoDocumentLength(const QString& memo) {
    return int(memo.size() + memo.count(QLatin1Char('\n')));
}

// Serves a single reading: Read moves m_passport out at its end, so a further reading needs a new
// Reader. The problems vector is held by reference and has to outlive it.
class Reader {
public:
    Reader(std::vector<PassportProblem>& problems, PassportReading reading)
        : m_problems(problems), m_reading(reading) {}

    ReadPassport Read(xmlNode* root);

private:
    void Problem(PassportProblemKind kind, xmlNode* node, const QString& detail) {
        m_problems.push_back(ProblemAt(kind, node, detail));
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

    std::vector<PassportProblem>& m_problems;
    // Matters to the picture alone: Read hands it to ReadPassportPicture, and no other check looks
    // at it.
    PassportReading m_reading;
    ReadPassport m_passport;
};

// The length is passed beside the value because the two kinds of text count differently: lines by
// size(), memos by MemoDocumentLength.
void Reader::CheckLength(xmlNode* node, const char* attribute, const QString& value, int length,
                         int limit) {
    CheckValueLength(m_problems, node, attribute, value, length, limit);
}

// An absent attribute reads as an empty value of length 0. A value past the limit is reported and
// still returned whole, not cut.
QString Reader::LineValue(xmlNode* node, const char* attribute, int limit) {
    QString value = NodeAttribute(node, attribute).value_or(QString());
    CheckLength(node, attribute, value, int(value.size()), limit);
    return value;
}

QString Reader::LineText(xmlNode* node, int limit) {
    QString value = NodeText(node);
    CheckLength(node, nullptr, value, int(value.size()), limit);
    return value;
}

// Line breaks are unified before counting, so a lone CR or a Unicode separator also counts as two
// characters.
QString Reader::MemoText(xmlNode* node, int limit) {
    QString value = MemoFromDocument(NodeText(node));
    CheckLength(node, nullptr, value, MemoDocumentLength(value), limit);
    return value;
}

// A name as its edit would hold it: typed names pass through Windows-1251 (the teacher's
// patronymic through CP866 first), so a character lost on that way cannot be taken silently.
QByteArray Reader::HeldName(xmlNode* person, const char* attribute, bool throughOem) {
    // Composition joins a letter with its combining mark: "и" followed by a breve becomes "й",
    // which Windows-1251 has, where the separate breve would be lost. LineValue checks the limit
    // before this, so there the pair still counts as two characters.
    const QString value =
        LineValue(person, attribute, kNameLimit).normalized(QString::NormalizationForm_C);
    const QString held =
        throughOem ? ThroughWindows1251(ThroughOemCodePage(value)) : ThroughWindows1251(value);
    if (held != value) {
        // Finds the first character that changed, so that the message can name it. Both sizes
        // bound the walk, so it does not rely on the conversion keeping the length.
        qsizetype i = 0;
        while (i < held.size() && i < value.size() && held.at(i) == value.at(i)) {
            ++i;
        }
        Problem(PassportProblemKind::Limit, person,
                QStringLiteral("%1: знака %2 в значении %3 нет в кодовой странице %4")
                    .arg(ElementPlace(person, attribute), QuotedValue(value.mid(i, 1)),
                         ShownValue(value),
                         throughOem ? QStringLiteral("CP866") : QStringLiteral("Windows-1251")));
    }
    // Even after a reported loss the result is the converted name, as the edit would hold it, not
    // the document's spelling.
    return ToWindows1251(held);
}

ReadPassport Reader::Read(xmlNode* root) {
    PassportDocumentInput& input = m_passport.input;
    // The inner check runs first and throws on a null or differently named root, before its
    // children are looked at.
    xmlNode* work = ExpectElement(FirstChildElement(ExpectElement(root, "velmora")), "work");
    input.title = LineValue(work, "title", kTitleLimit);
    // An absent attribute or one that is not a number gives 0 here, and no problem is added.
    input.schoolYearId = NodeAttribute(work, "sz_id").value_or(QString()).toInt();
    input.storedUnixTime = NodeAttribute(work, "stored").value_or(QString()).toLongLong();

    // Each Take names the next element exactly, so these calls must keep the order of the format;
    // swapping two of them makes a valid document throw.
    ChildElements children(work);
    input.description = MemoText(children.Take("description"), kMemoLimit);
    input.techRequest = LineText(children.Take("specification"), kTechRequestLimit);
    input.manual = MemoText(children.Take("manual"), kMemoLimit);
    ReadSubjects(children.Take("subjects"));
    ReadPersons(children.Take("authors"));
    ReadPublicRelations(children.Take("public_relations"));
    // A saved passport has the picture before the comment, a preview after it.
    for (xmlNode* node = children.Rest(); node != nullptr; node = FollowingElement(node)) {
        // Both kinds of element may be absent, and then the loop does not run. Anything that is
        // neither img nor comment makes ExpectElement throw.
        if (IsElementNamed(node, "img")) {
            ReadPassportPicture(node, m_passport, m_problems, m_reading);
        } else {
            input.notes = MemoText(ExpectElement(node, "comment"), kNotesLimit);
        }
    }
    // m_passport is a member, so a plain return would copy it.
    return std::move(m_passport);
}

// Gives «title» (id) for messages, or just the quoted id when it lies outside the table or its
// title is empty, so any number found in a document can be passed.
QString SubjectName(int id) {
    const auto& titles = SubjectTitleTable();
    const QString title = id >= 0 && id < int(titles.size()) ? titles[std::size_t(id)] : QString();
    return title.isEmpty() ? QuotedValue(QString::number(id))
                           : QStringLiteral("%1 (%2)").arg(QuotedValue(title), QString::number(id));
}

// The section dialog allows at most two main sections (ids 1 to 21), the additional ones (22 and
// 24) only beside a main one, and languages only under linguistics; the window assigns them in
// ascending order, each once.
void Reader::ReadSubjects(xmlNode* subjects) {
    PassportDocumentInput& input = m_passport.input;
    std::size_t slot = 0;
    int previous = 0;
    int mainCount = 0;
    xmlNode* additional = nullptr;
    for (xmlNode* subject = FirstChildElement(subjects); subject != nullptr;
         subject = FollowingElement(subject)) {
        ExpectElement(subject, "subject");
        const int id = NodeAttribute(subject, "sb_id").value_or(QString()).toInt();
        // Checked before the id is stored, so a document with more subjects than subjectIds has
        // slots ends the reading instead of writing past the array.
        if (slot >= input.subjectIds.size()) {
            throw UnexpectedStructure{subject};
        }
        // Since previous starts at 0, this also reports an id of 0 or below. The id is stored and
        // counted all the same.
        if (id <= previous) {
            Problem(
                PassportProblemKind::Sections, subject,
                QStringLiteral("%1: раздел %2 стоит после раздела %3, а разделы идут по "
                               "возрастанию номера, каждый один раз")
                    .arg(ElementPlace(subject, "sb_id"), SubjectName(id), SubjectName(previous)));
        }
        // Keeps the highest id so far, so one misplaced section does not lower the bar: in 5, 3, 4
        // both 3 and 4 are reported.
        previous = std::max(previous, id);
        input.subjectIds[slot++] = id;
        if (id >= kFirstMainSubjectId && id <= kLastMainSubjectId) {
            ++mainCount;
        } else if ((id == kTeacherHelpSubjectId || id == kProjectContestSubjectId) &&
                   additional == nullptr) {
            // The first additional section is kept as the place to report. Whether a main one
            // stands beside it is known only after the loop.
            additional = subject;
        }
        if (id == kLinguisticsSubjectId) {
            ReadLanguages(subject);
        } else if (FirstChildElement(subject) != nullptr) {
            // Reported once for a section, at its first child, however many languages it lists.
            Problem(PassportProblemKind::Sections, FirstChildElement(subject),
                    QStringLiteral("%1: языки указаны у раздела %2, а бывают только у раздела %3")
                        .arg(ElementPlace(subject), SubjectName(id),
                             SubjectName(kLinguisticsSubjectId)));
        }
    }
    if (mainCount > 2) {
        Problem(PassportProblemKind::Sections, subjects,
                QStringLiteral("%1: основных разделов %2, а работу можно отнести не больше чем к "
                               "двум")
                    .arg(ElementPlace(subjects), QString::number(mainCount)));
    }
    if (additional != nullptr && mainCount == 0) {
        const int id = NodeAttribute(additional, "sb_id").value_or(QString()).toInt();
        Problem(PassportProblemKind::Sections, additional,
                QStringLiteral("%1: раздел %2 указан без основного раздела, а его можно указать "
                               "только в дополнение к основному")
                    .arg(ElementPlace(additional, "sb_id"), SubjectName(id)));
    }
}

// The languages stand in the dialog's order (Russian, English, German, another), each once.
void Reader::ReadLanguages(xmlNode* linguistics) {
    LanguageChoice& languages = m_passport.input.languages;
    int previousRank = -1;
    for (xmlNode* language = FirstChildElement(linguistics); language != nullptr;
         language = FollowingElement(language)) {
        const std::optional<QString> id = NodeAttribute(language, "sb_id");
        const std::optional<QString> title = NodeAttribute(language, "title");
        // Equal means both are present or both are missing; exactly one of them has to be given.
        if (id.has_value() == title.has_value()) {
            Problem(PassportProblemKind::Sections, language,
                    QStringLiteral("%1: у языка должен быть либо номер sb_id, либо название "
                                   "title")
                        .arg(ElementPlace(language)));
            continue;
        }
        // Turns the dialog's order into numbers: the Russian id gives 0, the next two ids 1 and 2,
        // and a language given by title 3. An id below the Russian one comes out negative and
        // fails the next test, as previousRank starts at -1.
        const int rank = id ? id->toInt() - kRussianSubjectId : 3;
        if (rank <= previousRank) {
            Problem(PassportProblemKind::Sections, language,
                    QStringLiteral("%1: язык %2 повторяется или стоит не на своем месте (порядок: "
                                   "русский, английский, немецкий, другой)")
                        .arg(ElementPlace(language),
                             id ? SubjectName(id->toInt()) : ShownValue(*title)));
            // A rejected language sets no flag and leaves previousRank alone: with English,
            // Russian, German (1, 0, 2) Russian is reported and German is still accepted.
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
        ExpectElement(person, "person");
        const QString id = NodeAttribute(person, "p_id_full").value_or(QString());
        const bool teacher = NodeAttribute(person, "p_type") == QStringLiteral("teacher");
        // Relies on persons being sorted into the two lists as they are read: once teachers has an
        // entry, a later author is out of order.
        if (!teacher && !input.teachers.empty()) {
            Problem(PassportProblemKind::NotPassport, person,
                    QStringLiteral("%1: автор %2 стоит после руководителей, а сначала идут все "
                                   "авторы")
                        .arg(ElementPlace(person), QuotedValue(id)));
        }
        // The hyphens are dropped for the check digits only; the record and the messages keep the
        // id as the document writes it.
        QByteArray normalized = id.toLatin1();
        normalized.replace('-', QByteArray());
        if (!CheckParticipantId(normalized)) {
            Problem(PassportProblemKind::CheckDigits, person,
                    QStringLiteral("%1: у идентификатора %2 неверные контрольные цифры")
                        .arg(ElementPlace(person, "p_id_full"), QuotedValue(id)));
        }
        if (seen.contains(id)) {
            Problem(PassportProblemKind::NotPassport, person,
                    QStringLiteral("%1: идентификатор %2 указан второй раз")
                        .arg(ElementPlace(person, "p_id_full"), QuotedValue(id)));
        }
        seen.insert(id);

        ParticipantRecord record;
        record.id = id.toLatin1();
        record.surname = HeldName(person, "surname", false);
        record.name = HeldName(person, "name", false);
        record.patronymic = HeldName(person, "patronymic", teacher);
        // Only the presence of status counts; its value is not read.
        if (NodeAttribute(person, "status").has_value()) {
            if (!teacher) {
                Problem(PassportProblemKind::NotPassport, person,
                        QStringLiteral("%1: счет можно направить только руководителю, а %2 — "
                                       "автор")
                            .arg(ElementPlace(person, "status"), QuotedValue(id)));
            } else if (input.leaderIndex >= 0) {
                Problem(PassportProblemKind::NotPassport, person,
                        QStringLiteral("%1: счет направлен второму руководителю %2, а его "
                                       "получает один")
                            .arg(ElementPlace(person, "status"), QuotedValue(id)));
            } else {
                // Taken before the push_back below, so the current size is the index this teacher
                // is about to get: with one teacher already read, the leader becomes 1.
                input.leaderIndex = int(input.teachers.size());
            }
        }
        (teacher ? input.teachers : input.authors).push_back(record);
    }
    const std::pair<std::size_t, int> counts[] = {{input.authors.size(), kMaxAuthors},
                                                  {input.teachers.size(), kMaxTeachers}};
    // Runs after all persons are stored, so lists past their limit stay whole in the input. The
    // noun in the message is chosen by comparing limits, which works while kMaxAuthors and
    // kMaxTeachers differ.
    for (const auto& [count, limit] : counts) {
        if (count > std::size_t(limit)) {
            Problem(PassportProblemKind::Limit, authors,
                    QStringLiteral("%1: %2 %3, а в паспорте их не больше %4")
                        .arg(ElementPlace(authors),
                             limit == kMaxAuthors ? QStringLiteral("авторов")
                                                  : QStringLiteral("руководителей"),
                             QString::number(count), QString::number(limit)));
        }
    }
}

// The four elements are taken in the order of the format, and one that is absent throws. An empty
// one gives an empty string.
void Reader::ReadPublicRelations(xmlNode* relations) {
    PassportDocumentInput& input = m_passport.input;
    ChildElements children(relations);
    input.postIndex = LineText(children.Take("postal_code"), kPostIndexLimit);
    input.postAddress = LineText(children.Take("address"), kPostAddressLimit);
    input.phone = LineText(children.Take("phone"), kPhoneLimit);
    input.email = LineText(children.Take("email"), kEmailLimit);
}

}  // namespace

// Adds to problems without clearing it and returns the passport even when some were found, so the
// caller has to look at both. UnexpectedStructure passes through to the caller.
ReadPassport ReadPassportContent(_xmlNode* root, std::vector<PassportProblem>& problems,
                                 PassportReading reading) {
    return Reader(problems, reading).Read(root);
}
