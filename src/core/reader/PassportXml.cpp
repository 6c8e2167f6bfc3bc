#include "PassportXml.h"

#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlschemas.h>

#include <QRegularExpression>

#include "PassportEncoding.h"
#include "PassportSchema.h"

namespace {

// More schema violations than this say nothing new; the count of the rest is given instead.
constexpr int kMaxSchemaProblems = 30;

QString Quoted(const QString& text) {
    return QStringLiteral("«%1»").arg(text);
}

// What one parse collects besides the document: its own refusals and libxml2's first error.
struct ParseState {
    bool doctype = false;
    bool tooDeep = false;
    int depth = 0;
    int refusalLine = 0;
    bool haveError = false;
    int errorCode = 0;
    int errorLine = 0;
    QString errorMessage;
};

ParseState& StateOf(void* userData) {
    return *static_cast<ParseState*>(static_cast<xmlParserCtxtPtr>(userData)->_private);
}

// A DOCTYPE is where entities and external subsets are declared; a passport has none, so the
// parse ends right at the declaration, before its internal subset is read.
void RefuseDoctype(void* userData, const xmlChar*, const xmlChar*, const xmlChar*) {
    auto* context = static_cast<xmlParserCtxtPtr>(userData);
    ParseState& state = StateOf(userData);
    state.doctype = true;
    state.refusalLine = xmlSAX2GetLineNumber(context);
    xmlStopParser(context);
}

void StartElement(void* userData, const xmlChar* localName, const xmlChar* prefix,
                  const xmlChar* uri, int namespaceCount, const xmlChar** namespaces,
                  int attributeCount, int defaultedCount, const xmlChar** attributes) {
    auto* context = static_cast<xmlParserCtxtPtr>(userData);
    ParseState& state = StateOf(userData);
    if (++state.depth > kMaxPassportDepth) {
        state.tooDeep = true;
        state.refusalLine = xmlSAX2GetLineNumber(context);
        xmlStopParser(context);
        return;
    }
    xmlSAX2StartElementNs(userData, localName, prefix, uri, namespaceCount, namespaces,
                          attributeCount, defaultedCount, attributes);
}

void EndElement(void* userData, const xmlChar* localName, const xmlChar* prefix,
                const xmlChar* uri) {
    --StateOf(userData).depth;
    xmlSAX2EndElementNs(userData, localName, prefix, uri);
}

// libxml2 releases differ in the constness of the error; the handler takes either.
template <typename Error>
void CollectParseError(void* userData, Error* error) {
    ParseState& state = StateOf(userData);
    if (state.haveError || error == nullptr || error->level < XML_ERR_ERROR) {
        return;
    }
    state.haveError = true;
    state.errorCode = error->code;
    state.errorLine = error->line;
    state.errorMessage = QString::fromUtf8(error->message ? error->message : "").trimmed();
}

QString NotUtf8Detail() {
    return QStringLiteral("текст не в кодировке UTF-8");
}

QString TrailingDataDetail() {
    return QStringLiteral("после конца паспорта есть посторонние данные");
}

// The line of a byte, counting from 1.
int LineAt(const QByteArray& bytes, qsizetype offset) {
    return int(QByteArrayView(bytes).first(offset).count('\n')) + 1;
}

// libxml2 writes some errors (of its encoding converters) straight to standard error; the reader
// reports every error in its own words instead.
void IgnoreGenericError(void*, const char*, ...) {}

// The parse error in Russian where libxml2's wording is known; its own words otherwise.
QString ParseErrorDetail(const ParseState& state) {
    switch (state.errorCode) {
        case XML_ERR_DOCUMENT_EMPTY:
            return state.errorMessage.contains(QLatin1String("empty"))
                       ? QStringLiteral("файл пуст")
                       : QStringLiteral("в файле нет разметки XML");
        case XML_ERR_INVALID_CHAR:
        case XML_ERR_INVALID_ENCODING:
            return QStringLiteral(
                "в тексте есть знак, недопустимый в XML, или текст не в "
                "кодировке UTF-8");
        case XML_ERR_UNDECLARED_ENTITY:
        case XML_WAR_UNDECLARED_ENTITY:
            return QStringLiteral("ссылка на неизвестную сущность (%1)").arg(state.errorMessage);
        case XML_ERR_TAG_NAME_MISMATCH:
            return QStringLiteral("конечный тег не совпадает с начальным (%1)")
                .arg(state.errorMessage);
        case XML_ERR_DOCUMENT_END:
            return TrailingDataDetail();
        default:
            return QStringLiteral("нарушена разметка XML (%1)").arg(state.errorMessage);
    }
}

// The schema as the reader validates with it: the pattern of the picture's data URI is checked by
// the reader itself (see PassportContent.cpp), since libxml2's regular expressions take longer over
// its 400,000 characters than all the rest of the validation. Every other rule stands as written.
QByteArray SchemaAsValidated() {
    QByteArray schema(PassportSchemaText, PassportSchemaTextLength);
    const QByteArray pictureFacet =
        QByteArrayLiteral(R"(<xs:pattern value="data:image/jpeg;base64,[A-Za-z0-9+/=\s]*"/>)");
    if (schema.count(pictureFacet) != 1) {
        throw std::logic_error("the passport schema's picture pattern has changed");
    }
    return schema.replace(pictureFacet, QByteArray());
}

xmlSchemaPtr SharedPassportSchema() {
    // Parsed once per process; validation contexts only read it, so threads share it.
    static const xmlSchemaPtr schema = [] {
        xmlInitParser();
        const QByteArray text = SchemaAsValidated();
        xmlSchemaParserCtxtPtr parser =
            xmlSchemaNewMemParserCtxt(text.constData(), int(text.size()));
        xmlSchemaPtr parsed = xmlSchemaParse(parser);
        xmlSchemaFreeParserCtxt(parser);
        return parsed;
    }();
    return schema;
}

struct SchemaErrors {
    std::vector<PassportProblem>* problems;
    int count = 0;
};

// libxml2 words a schema violation as "Element 'x'[, attribute 'y']: reason"; the place and the
// reason are put into Russian.
QString SchemaErrorDetail(const QString& message) {
    static const QRegularExpression place(
        QStringLiteral("^Element '([^']*)'(?:, attribute '([^']*)')?: (.*)$"),
        QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression value(QStringLiteral("[Tt]he value '([^']*)'|^'([^']*)' is"));
    static const QRegularExpression attribute(QStringLiteral("The attribute '([^']*)'"));
    static const QRegularExpression expected(
        QStringLiteral("Expected is (?:one of )?\\( ([^)]*) \\)"));

    const QRegularExpressionMatch where = place.match(message);
    if (!where.hasMatch()) {
        return QStringLiteral("не соответствует формату паспорта (%1)").arg(message);
    }
    QString text = QStringLiteral("элемент %1").arg(Quoted(where.captured(1)));
    if (where.capturedLength(2) > 0) {
        text += QStringLiteral(", атрибут %1").arg(Quoted(where.captured(2)));
    }
    const QString reason = where.captured(3);
    const QRegularExpressionMatch valueMatch = value.match(reason);
    const QRegularExpressionMatch attributeMatch = attribute.match(reason);
    const QRegularExpressionMatch expectedMatch = expected.match(reason);
    const QString expectedText =
        expectedMatch.hasMatch()
            ? QStringLiteral(" (ожидается %1)").arg(Quoted(expectedMatch.captured(1)))
            : QString();
    if (reason.contains(QLatin1String("required but missing"))) {
        return text + QStringLiteral(": нет обязательного атрибута %1")
                          .arg(Quoted(attributeMatch.captured(1)));
    }
    if (reason.contains(QLatin1String("is not allowed")) && attributeMatch.hasMatch()) {
        return text + QStringLiteral(": атрибут %1 здесь не допускается")
                          .arg(Quoted(attributeMatch.captured(1)));
    }
    if (reason.contains(QLatin1String("Missing child"))) {
        return text + QStringLiteral(": не хватает вложенного элемента") + expectedText;
    }
    if (reason.contains(QLatin1String("not expected"))) {
        return text + QStringLiteral(": элемент здесь не допускается") + expectedText;
    }
    if (reason.contains(QLatin1String("Character content"))) {
        return text + QStringLiteral(": текст внутри этого элемента не допускается");
    }
    if (reason.contains(QLatin1String("Element content is not allowed"))) {
        return text + QStringLiteral(": вложенные элементы здесь не допускаются");
    }
    if (reason.contains(QLatin1String("No matching global declaration"))) {
        return text + QStringLiteral(": корневым должен быть элемент «velmora»");
    }
    if (valueMatch.hasMatch()) {
        const QString bad = valueMatch.capturedLength(1) > 0 || valueMatch.captured(2).isNull()
                                ? valueMatch.captured(1)
                                : valueMatch.captured(2);
        return text + QStringLiteral(": значение %1 не допускается").arg(Quoted(bad));
    }
    return text + QStringLiteral(": не соответствует формату паспорта (%1)").arg(reason);
}

template <typename Error>
void CollectSchemaError(void* userData, Error* error) {
    auto& errors = *static_cast<SchemaErrors*>(userData);
    if (error == nullptr || error->level < XML_ERR_ERROR) {
        return;
    }
    if (++errors.count > kMaxSchemaProblems) {
        return;
    }
    const QString message = QString::fromUtf8(error->message ? error->message : "").trimmed();
    const PassportProblem problem{PassportProblemKind::NotPassport, error->line,
                                  SchemaErrorDetail(message)};
    // libxml2 reports some violations twice in a row.
    std::vector<PassportProblem>& problems = *errors.problems;
    if (!problems.empty() && problems.back().line == problem.line &&
        problems.back().detail == problem.detail) {
        --errors.count;
        return;
    }
    problems.push_back(problem);
}

// libxml2 (2.9) guards the reference counts of all its name dictionaries, and the seed of each
// new one, with one lock for the whole process. A parser or validation context of its own for
// every file, and a document that holds the parser's dictionary, took that lock six times a file:
// on 15 threads it was where they waited (perf: nine tenths of the program's context switches).
// So each thread keeps one parser and one validation context for all its files, and documents
// keep their names to themselves (XML_PARSE_NODICT).
// With MinGW-w64 a thread's thread_local destructors run after its emulated TLS is gone (see
// RegexJit.h), and freeing the contexts there crashes every reading thread as it ends. There the
// contexts are kept in plain pointers and left to the end of the process: one of each per thread
// (a few kilobytes), and the threads that read are those of a pool.
#if defined(_WIN32) && defined(__GNUC__)
xmlParserCtxtPtr ThreadParser() {
    thread_local const xmlParserCtxtPtr context = xmlNewParserCtxt();
    if (!context) {
        throw std::bad_alloc();
    }
    return context;
}

xmlSchemaValidCtxtPtr ThreadValidator(xmlSchemaPtr schema) {
    thread_local const xmlSchemaValidCtxtPtr validator = xmlSchemaNewValidCtxt(schema);
    if (!validator) {
        throw std::bad_alloc();
    }
    return validator;
}
#else
xmlParserCtxtPtr ThreadParser() {
    thread_local const std::unique_ptr<xmlParserCtxt, decltype(&xmlFreeParserCtxt)> context(
        xmlNewParserCtxt(), &xmlFreeParserCtxt);
    if (!context) {
        throw std::bad_alloc();
    }
    return context.get();
}

xmlSchemaValidCtxtPtr ThreadValidator(xmlSchemaPtr schema) {
    thread_local const std::unique_ptr<xmlSchemaValidCtxt, decltype(&xmlSchemaFreeValidCtxt)>
        validator(xmlSchemaNewValidCtxt(schema), &xmlSchemaFreeValidCtxt);
    if (!validator) {
        throw std::bad_alloc();
    }
    return validator.get();
}

#endif

}  // namespace

void XmlDocFree::operator()(_xmlDoc* doc) const {
    xmlFreeDoc(doc);
}

XmlDocPtr ParseUntrustedXml(const QByteArray& bytes, std::vector<PassportProblem>& problems) {
    SharedPassportSchema();  // initialises libxml2 once
    if (InOtherEncodingThanUtf8(bytes)) {
        problems.push_back({PassportProblemKind::NotXml, 1, NotUtf8Detail()});
        return {};
    }
    xmlSetGenericErrorFunc(nullptr, &IgnoreGenericError);  // for this thread
    xmlParserCtxtPtr context = ThreadParser();
    ParseState state;
    context->_private = &state;
    xmlSAXHandler* sax = context->sax;
    sax->internalSubset = &RefuseDoctype;
    sax->externalSubset = nullptr;
    sax->startElementNs = &StartElement;
    sax->endElementNs = &EndElement;
    sax->serror = &CollectParseError;
    sax->warning = nullptr;
    sax->error = nullptr;
    sax->fatalError = nullptr;

    // No XML_PARSE_NOENT (entities stay unexpanded), no DTD loading or validation, no network.
    constexpr int kOptions =
        XML_PARSE_NONET | XML_PARSE_BIG_LINES | XML_PARSE_NOWARNING | XML_PARSE_NODICT;
    XmlDocPtr doc(xmlCtxtReadMemory(context, bytes.constData(), int(bytes.size()),
                                    "passport.ewz.xml", nullptr, kOptions));
    context->_private = nullptr;
    if (state.doctype || state.tooDeep) {
        const QString detail =
            state.doctype
                ? QStringLiteral("файл содержит объявление DOCTYPE, а в паспорте его не бывает")
                : QStringLiteral("элементы вложены глубже %1 уровней").arg(kMaxPassportDepth);
        problems.push_back({PassportProblemKind::NotPassport, state.refusalLine, detail});
        return {};
    }
    // libxml2 takes a zero byte for the end of the input: named as what it is, not as an end
    // that came too early, and after the root it would let what follows pass unread.
    const qsizetype zero = bytes.indexOf('\0');
    if (!doc || !context->wellFormed || state.haveError) {
        const bool zeroFirst = zero >= 0 && LineAt(bytes, zero) <= state.errorLine;
        problems.push_back({PassportProblemKind::NotXml,
                            zeroFirst ? LineAt(bytes, zero) : state.errorLine,
                            zeroFirst ? QStringLiteral("в тексте есть нулевой байт, а в XML "
                                                       "его не бывает")
                            : state.haveError ? ParseErrorDetail(state)
                                              : QStringLiteral("файл не разобран как XML")});
        return {};
    }
    if (zero >= 0) {
        problems.push_back(
            {PassportProblemKind::NotXml, LineAt(bytes, zero), TrailingDataDetail()});
        return {};
    }
    return doc;
}

bool ValidatePassportSchema(_xmlDoc* doc, std::vector<PassportProblem>& problems) {
    const xmlSchemaPtr schema = SharedPassportSchema();
    if (schema == nullptr) {
        throw std::logic_error("the compiled-in passport schema does not parse");
    }
    xmlSchemaValidCtxtPtr validator = ThreadValidator(schema);
    SchemaErrors errors{&problems};
    xmlSchemaSetValidStructuredErrors(validator, &CollectSchemaError, &errors);
    const int result = xmlSchemaValidateDoc(validator, doc);
    xmlSchemaSetValidStructuredErrors(validator, nullptr, nullptr);
    if (errors.count > kMaxSchemaProblems) {
        problems.push_back(
            {PassportProblemKind::NotPassport, 0,
             QStringLiteral("и еще нарушений формата: %1").arg(errors.count - kMaxSchemaProblems)});
    }
    if (result != 0 && errors.count == 0) {
        problems.push_back({PassportProblemKind::NotPassport, 0,
                            QStringLiteral("документ не соответствует формату паспорта")});
    }
    return result == 0;
}
