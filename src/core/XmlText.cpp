/*
 * Builds XML by appending to one string, with a flag that says whether the last start tag still
 * lacks its closing bracket. StartElement sets the flag, and text or a child clears it by writing
 * ">", while EndElement uses it to choose between "/>" and a full end tag. Values pass through
 * XmlCarriable before AppendEscaped, so the escaping meets only characters that XML can hold.
 */
#include "XmlText.h"

namespace {

bool IsXmlChar(char32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// Appends carriable text escaped for element content (attribute == false) or a double-quoted
// attribute.
void AppendEscaped(QString& out, const QString& carriable, bool attribute,
                   XmlTreeWriter::CrLf crLf = XmlTreeWriter::CrLf::Referenced) {
    for (qsizetype i = 0; i < carriable.size(); ++i) {
        const QChar c = carriable.at(i);
        switch (c.unicode()) {
            case '&':
                out += QLatin1String("&amp;");
                break;
            case '<':
                out += QLatin1String("&lt;");
                break;
            // Text cannot hold "]]>", so only that ">" is escaped; elsewhere it stands as it is.
            case '>':
                // The test looks at the output, not the input, so "]]" from one Text call followed
                // by ">" from the next is still caught.
                out += !attribute && out.endsWith(QLatin1String("]]")) ? QLatin1String("&gt;")
                                                                       : QLatin1String(">");
                break;
            case '"':
                out += attribute ? QLatin1String("&quot;") : QLatin1String("\"");
                break;
            // A parser would turn these into blanks inside an attribute value.
            case '\t':
                out += attribute ? QLatin1String("&#9;") : QLatin1String("\t");
                break;
            case '\n':
                out += attribute ? QLatin1String("&#10;") : QLatin1String("\n");
                break;
            case '\r': {
                // Only a carriage return directly before a line feed in this same text may stay
                // literal; one at the very end is written as a reference.
                const bool lineBreak = crLf == XmlTreeWriter::CrLf::Literal &&
                                       i + 1 < carriable.size() && carriable.at(i + 1) == u'\n';
                out += attribute || !lineBreak ? QLatin1String("&#13;") : QLatin1String("\r");
                break;
            }
            default:
                out += c;
        }
    }
}

}  // namespace

QString XmlCarriable(const QString& text) {
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            // A valid pair encodes U+10000 to U+10FFFF, all of which XML allows, so it needs no
            // range check; ++i steps over the low half.
            result += c;
            result += text.at(++i);
        } else if (!c.isSurrogate() && IsXmlChar(c.unicode())) {
            result += c;
        }
    }
    return result;
}

void XmlTreeWriter::StartElement(QLatin1String name) {
    CloseStartTag();
    m_out += QLatin1Char('<') + name;
    // Only a view of the name is kept, so its characters must live until the matching EndElement.
    m_open.push_back(name);
    m_startTagOpen = true;
}

// Must come before any content of the element, while its start tag is still open.
void XmlTreeWriter::Attribute(QLatin1String name, const QString& value) {
    m_out += QLatin1Char(' ') + name + QLatin1String("=\"");
    AppendEscaped(m_out, XmlCarriable(value), true);
    m_out += QLatin1Char('"');
}

void XmlTreeWriter::Text(const QString& text, CrLf crLf) {
    const QString carriable = XmlCarriable(text);
    // Returning before the start tag is closed lets an element whose text is empty, or was
    // filtered to nothing, still end as "/>".
    if (carriable.isEmpty()) {
        return;
    }
    CloseStartTag();
    AppendEscaped(m_out, carriable, false, crLf);
}

void XmlTreeWriter::EndElement() {
    const QLatin1String name = m_open.back();
    m_open.pop_back();
    if (m_startTagOpen) {
        m_out += QLatin1String("/>");
        m_startTagOpen = false;
    } else {
        m_out += QLatin1String("</") + name + QLatin1Char('>');
    }
}

void XmlTreeWriter::TextElement(QLatin1String name, const QString& text, CrLf crLf) {
    StartElement(name);
    Text(text, crLf);
    EndElement();
}

void XmlTreeWriter::CloseStartTag() {
    if (m_startTagOpen) {
        m_out += QLatin1Char('>');
        m_startTagOpen = false;
    }
}
