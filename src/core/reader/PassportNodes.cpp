/*
 * Wraps libxml2's tree for the passport reader: steps between elements, copies values into Qt
 * strings and words the problems found in them. The steps accept null and return null, so a walk
 * can run off the end, and ExpectElement is where a null or wrong node turns into an exception.
 */
#include "PassportNodes.h"

#include <libxml/tree.h>

namespace {

QString Utf8(const xmlChar* text) {
    return QString::fromUtf8(reinterpret_cast<const char*>(text));
}

// Starts with the node itself, so callers pass the first candidate. Blank text, comments and
// processing instructions between elements are skipped.
xmlNode* NextElement(xmlNode* node) {
    while (node != nullptr && node->type != XML_ELEMENT_NODE) {
        node = node->next;
    }
    return node;
}

}  // namespace

QString QuotedValue(const QString& text) {
    return QStringLiteral("«%1»").arg(text);
}

// A value short enough to stand in a message, line breaks shown as blanks.
QString ShownValue(const QString& value) {
    // A value of 40 characters is shown whole; one of 41 loses its last and gains the ellipsis.
    constexpr int kShownLength = 40;
    QString shown = value.left(kShownLength);
    shown.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return QuotedValue(value.size() > kShownLength ? shown + QStringLiteral("…") : shown);
}

bool IsElementNamed(const xmlNode* node, const char* name) {
    return node != nullptr && xmlStrEqual(node->name, reinterpret_cast<const xmlChar*>(name));
}

xmlNode* FirstChildElement(xmlNode* parent) {
    return parent ? NextElement(parent->children) : nullptr;
}

xmlNode* FollowingElement(xmlNode* node) {
    return node ? NextElement(node->next) : nullptr;
}

// Absent and empty differ: an empty attribute gives an empty string, not nullopt, and callers that
// test presence rely on it. libxml2 returns an allocated copy, which is freed once converted.
std::optional<QString> NodeAttribute(xmlNode* node, const char* name) {
    xmlChar* value = xmlGetNoNsProp(node, reinterpret_cast<const xmlChar*>(name));
    if (value == nullptr) {
        return std::nullopt;
    }
    QString text = Utf8(value);
    xmlFree(value);
    return text;
}

QString NodeText(xmlNode* node) {
    xmlChar* content = xmlNodeGetContent(node);
    QString text = Utf8(content);
    xmlFree(content);
    return text;
}

xmlNode* ExpectElement(xmlNode* node, const char* name) {
    if (!IsElementNamed(node, name)) {
        throw UnexpectedStructure{node};
    }
    return node;
}

QString ElementPlace(xmlNode* node, const char* attribute) {
    QString place = QStringLiteral("элемент %1").arg(QuotedValue(Utf8(node->name)));
    if (attribute != nullptr) {
        place += QStringLiteral(", атрибут %1").arg(QuotedValue(QString::fromLatin1(attribute)));
    }
    return place;
}

PassportProblem ProblemAt(PassportProblemKind kind, xmlNode* node, const QString& detail) {
    return {kind, node ? int(xmlGetLineNo(node)) : 0, detail};
}

void CheckValueLength(std::vector<PassportProblem>& problems, xmlNode* node, const char* attribute,
                      const QString& value, int length, int limit) {
    if (length > limit) {
        // All arguments go in as strings in one arg call, which substitutes them in a single pass,
        // so a "%3" inside the document's value stays as text.
        problems.push_back(ProblemAt(
            PassportProblemKind::Limit, node,
            QStringLiteral("%1: длина значения %2 — %3, а поле вмещает не больше %4 знаков")
                .arg(ElementPlace(node, attribute), ShownValue(value), QString::number(length),
                     QString::number(limit))));
    }
}
