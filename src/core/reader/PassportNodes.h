#pragma once
// The passport reader's walk through a parsed document: elements in their order, their values, and
// the place and value a problem names.

#include <QString>
#include <optional>
#include <vector>

#include "PassportReadTypes.h"

struct _xmlNode;
using xmlNode = _xmlNode;

// Thrown when the tree lacks what the schema promised; the schema makes it unreachable, and this
// keeps a gap in the schema from becoming a crash.
struct UnexpectedStructure {
    _xmlNode* node;
};

// «text»
QString QuotedValue(const QString& text);
// A value short enough to stand in a message, quoted, line breaks shown as blanks.
QString ShownValue(const QString& value);

bool IsElementNamed(const xmlNode* node, const char* name);
xmlNode* FirstChildElement(xmlNode* parent);
xmlNode* FollowingElement(xmlNode* node);
// The node when it is an element of that name; raises UnexpectedStructure otherwise.
xmlNode* ExpectElement(xmlNode* node, const char* name);

// An attribute's value as a parser reads it; nothing when it is absent.
std::optional<QString> NodeAttribute(xmlNode* node, const char* name);
// The text of an element, its CDATA sections included.
QString NodeText(xmlNode* node);

// "элемент «name»" and, with an attribute, ", атрибут «attribute»".
QString ElementPlace(xmlNode* node, const char* attribute = nullptr);
PassportProblem ProblemAt(PassportProblemKind kind, xmlNode* node, const QString& detail);
// Adds a Limit problem when length (as the value's control counts it) is past limit.
void CheckValueLength(std::vector<PassportProblem>& problems, xmlNode* node, const char* attribute,
                      const QString& value, int length, int limit);

// The child elements of one element in their order, each taken by the name the format gives it.
class ChildElements {
public:
    explicit ChildElements(xmlNode* parent) : m_next(FirstChildElement(parent)) {}

    xmlNode* Take(const char* name) {
        xmlNode* node = ExpectElement(m_next, name);
        m_next = FollowingElement(node);
        return node;
    }
    xmlNode* Rest() const { return m_next; }

private:
    xmlNode* m_next;
};
