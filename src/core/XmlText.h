#pragma once

#include <QLatin1String>
#include <QString>
#include <vector>

// The text without the characters that XML 1.0 cannot carry: control characters other than tab,
// line feed and carriage return, U+FFFE, U+FFFF and unpaired surrogates.
QString XmlCarriable(const QString& text);

// Writes an element tree as compact XML text: no blanks or line breaks between tags, an element
// without content as an empty-element tag. Every value is freed of characters that XML 1.0 cannot
// carry; "&" and "<" are escaped everywhere, a double quote inside attribute values, and ">" only
// where element text would otherwise hold "]]>". Line breaks and tabs in attribute values become
// character references, so that a parser reads the values back exactly.
//
// A carriage return in element text is written as a reference too, since a parser reads a literal
// one as a line feed; only a memo's CR LF line breaks stay literal (its lines are the same either
// way).
class XmlTreeWriter {
public:
    enum class CrLf { Referenced, Literal };

    void StartElement(QLatin1String name);
    void Attribute(QLatin1String name, const QString& value);
    void Text(const QString& text, CrLf crLf = CrLf::Referenced);
    void EndElement();
    void TextElement(QLatin1String name, const QString& text, CrLf crLf = CrLf::Referenced);

    const QString& Result() const { return m_out; }

private:
    void CloseStartTag();

    QString m_out;
    std::vector<QLatin1String> m_open;
    bool m_startTagOpen = false;
};
