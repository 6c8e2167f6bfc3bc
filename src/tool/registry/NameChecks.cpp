/*
 * Finds names in a passport that would not match elsewhere: Cyrillic words with Latin look-alikes
 * in them, and persons whose names differ from the registry. The title goes first, then the
 * authors, then the teachers, and the findings are appended to one list in that order.
 * FindLookAlikes serves both title and persons: it judges a text word by word and also yields a
 * corrected copy, which CheckPerson uses for a second try at the registry comparison. Both sides
 * of that comparison pass through ComparableName, so they follow the same rules.
 */
#include "NameChecks.h"

#include <QStringList>
#include <array>

#include "CodePages.h"
#include "ParticipantId.h"
#include "Registry.h"

namespace {

// The Latin letters that a Russian keyboard layout's neighbour types for a Cyrillic one, with the
// Cyrillic letter each stands for.
constexpr std::array<std::pair<char16_t, char16_t>, 18> kLookAlikes{{
    {u'a', u'а'},
    {u'c', u'с'},
    {u'e', u'е'},
    {u'o', u'о'},
    {u'p', u'р'},
    {u'x', u'х'},
    {u'y', u'у'},
    {u'A', u'А'},
    {u'B', u'В'},
    {u'C', u'С'},
    {u'E', u'Е'},
    {u'H', u'Н'},
    {u'K', u'К'},
    {u'M', u'М'},
    {u'O', u'О'},
    {u'P', u'Р'},
    {u'T', u'Т'},
    {u'X', u'Х'},
}};

// Returns 0 for a character outside the table, which callers read as "no look-alike". Case
// matters: Latin "K" has an entry and "k" has none.
char16_t CyrillicFor(QChar latin) {
    for (const auto& [from, to] : kLookAlikes) {
        if (latin.unicode() == from) {
            return to;
        }
    }
    return 0;
}

// Marks count as part of a word so that a letter written as a base and a combining mark, such as
// "й" as "и" plus a breve, does not split it.
bool IsWordCharacter(QChar c) {
    return c.isLetter() || c.isMark();
}

// A word is Cyrillic with look-alikes when it has a Cyrillic letter and every Latin letter in it
// is a look-alike: "Мaкс" is one, "iPhoneа" (a Latin word with a stray letter) is not.
bool IsMixedWord(QStringView word) {
    bool cyrillic = false;
    bool lookAlike = false;
    for (const QChar c : word) {
        if (c.script() == QChar::Script_Cyrillic) {
            cyrillic = true;
        } else if (c.script() == QChar::Script_Latin) {
            // One Latin letter without a Cyrillic twin settles the matter: the word is taken as
            // Latin and left alone, whatever else it holds.
            if (CyrillicFor(c) == 0) {
                return false;
            }
            lookAlike = true;
        }
    }
    return cyrillic && lookAlike;
}

// The record's names are Windows-1251 bytes and are decoded part by part. The last simplified()
// removes the double blank that an empty part leaves after the join.
QString PersonText(const ParticipantRecord& person) {
    QStringList names;
    for (const QByteArray* part : {&person.surname, &person.name, &person.patronymic}) {
        names << FromWindows1251(*part).simplified();
    }
    return names.join(QLatin1Char(' ')).simplified();
}

// Joins the parts in the same order and with the same blanks as PersonText, since the two results
// are compared as whole strings.
QString RegisteredText(const Registry::Names& names) {
    return QStringList{names.surname.simplified(), names.name.simplified(),
                       names.patronymic.simplified()}
        .join(QLatin1Char(' '))
        .simplified();
}

ToolProblem MixedScript(const QString& where, const LookAlikes& lookAlikes) {
    return {QStringLiteral("mixed-script"),
            QStringLiteral("%1: латинские буквы среди русских: %2").arg(where, lookAlikes.found)};
}

// Appends what it finds for one person. The script check needs no registry, so it comes before the
// null test.
void CheckPerson(const ParticipantRecord& person, const Registry* registry,
                 std::vector<ToolProblem>& problems) {
    const QString id = QString::fromLatin1(person.id);
    const QString names = PersonText(person);
    const LookAlikes lookAlikes = FindLookAlikes(names);
    if (!lookAlikes.found.isEmpty()) {
        problems.push_back(MixedScript(QStringLiteral("ID %1 «%2»").arg(id, names), lookAlikes));
    }
    if (!registry) {
        return;
    }
    const std::optional<QByteArray> stored = CheckParticipantId(NormalizeParticipantId(id));
    if (!stored) {
        return;  // the reader reports wrong check digits already
    }
    const Registry::Names* registered = registry->Find(*stored);
    if (!registered) {
        problems.push_back({QStringLiteral("not-registered"),
                            QStringLiteral("ID %1 («%2») нет в реестре").arg(id, names)});
        return;
    }
    const QString registeredNames = RegisteredText(*registered);
    const QString wanted = ComparableName(registeredNames);
    // The second comparison keeps one cause from being reported twice. With "Макс" registered and
    // "Мaкс" (Latin "a") in the passport, the first fails and the corrected text matches, so
    // "mixed-script" stands alone.
    if (ComparableName(names) == wanted ||
        (!lookAlikes.found.isEmpty() && ComparableName(lookAlikes.cyrillic) == wanted)) {
        return;
    }
    problems.push_back({QStringLiteral("name-mismatch"),
                        QStringLiteral("ID %1 записан в паспорте как «%2», а в реестре как «%3»")
                            .arg(id, names, registeredNames)});
}

}  // namespace

// Folding comes before the replacement: it turns "Ё" into "ё", so one replacement covers both
// cases.
QString ComparableName(const QString& name) {
    return name.simplified().toCaseFolded().replace(QChar(u'ё'), QChar(u'е'));
}

// The corrected copy starts as the text itself, and one code unit replaces one code unit, so an
// index means the same place in both. "Мaкс" with a Latin "a" gives "Макс" in Cyrillic and "a" as
// found.
LookAlikes FindLookAlikes(const QString& text) {
    LookAlikes result{text, {}};
    QStringList found;
    for (qsizetype begin = 0; begin < text.size();) {
        if (!IsWordCharacter(text[begin])) {
            ++begin;
            continue;
        }
        qsizetype end = begin;
        while (end < text.size() && IsWordCharacter(text[end])) {
            ++end;
        }
        if (IsMixedWord(QStringView(text).mid(begin, end - begin))) {
            for (qsizetype i = begin; i < end; ++i) {
                if (const char16_t cyrillic = CyrillicFor(text[i])) {
                    // A letter is listed once, at its first appearance, however often it is
                    // replaced; "a" and "A" count as two.
                    if (!found.contains(text[i])) {
                        found << text[i];
                    }
                    result.cyrillic[i] = QChar(cyrillic);
                }
            }
        }
        begin = end;
    }
    result.found = found.join(QStringLiteral(", "));
    return result;
}

std::vector<ToolProblem> NameProblems(const PassportDocumentInput& input,
                                      const Registry* registry) {
    std::vector<ToolProblem> problems;
    const LookAlikes title = FindLookAlikes(input.title);
    if (!title.found.isEmpty()) {
        problems.push_back(
            MixedScript(QStringLiteral("название «%1»").arg(input.title.trimmed()), title));
    }
    for (const auto* group : {&input.authors, &input.teachers}) {
        for (const ParticipantRecord& person : *group) {
            CheckPerson(person, registry, problems);
        }
    }
    return problems;
}
