/*
 * Turns an XML document into a page by running an XSLT stylesheet over it with libxml2 and
 * libxslt, all in memory once the two files are read. A call first installs a capture of the
 * libraries' messages, then takes an idle compiled stylesheet or compiles one, transforms the
 * document and puts the stylesheet back. Compiled stylesheets are shared by the whole process
 * behind a mutex, for one stylesheet text at a time. Failures leave as AppError, whose text is
 * built from the captured messages while the capture still exists.
 */
#include "XsltTransform.h"

#include <libxml/parser.h>
#include <libxml/xmlerror.h>
#include <libxslt/security.h>
#include <libxslt/transform.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>

#include <QDir>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <mutex>
#include <vector>

#include "AppError.h"
#include "SafeFiles.h"

namespace {

// Collects what libxml2 and libxslt report while one transformation runs, instead of letting them
// print to the standard error stream.
class ErrorCapture {
public:
    // The handlers in force are saved in the initialiser list, before the body replaces them, so
    // that the destructor can restore them on a normal return and on an exception alike. The
    // libraries keep the address of this object, which is why it cannot be copied.
    ErrorCapture()
        : m_xmlHandler(xmlStructuredError),
          m_xmlContext(xmlStructuredErrorContext),
          m_xsltHandler(xsltGenericError),
          m_xsltContext(xsltGenericErrorContext) {
        xmlSetStructuredErrorFunc(this, &ErrorCapture::OnXmlError);
        xsltSetGenericErrorFunc(this, &ErrorCapture::OnXsltError);
    }
    ~ErrorCapture() {
        xmlSetStructuredErrorFunc(m_xmlContext, m_xmlHandler);
        xsltSetGenericErrorFunc(m_xsltContext, m_xsltHandler);
    }
    ErrorCapture(const ErrorCapture&) = delete;
    ErrorCapture& operator=(const ErrorCapture&) = delete;

    // Messages add up over compiling and transforming, so the reason may begin with an earlier
    // warning. The fallback, UTF-8 text, serves when nothing but white space was reported.
    QString Reason(const char* fallback) const {
        const QString text = m_text.trimmed();
        return text.isEmpty() ? QString::fromUtf8(fallback) : text;
    }

private:
    // libxml2 releases differ in the constness of the error; the handler takes either.
    template <typename Error>
    static void OnXmlError(void* self, Error* error) {
        if (error != nullptr && error->message != nullptr) {
            static_cast<ErrorCapture*>(self)->Append(QString::fromUtf8(error->message));
        }
    }
    // A message longer than the buffer is cut to 1023 bytes and a terminating zero.
    static void OnXsltError(void* self, const char* format, ...) {
        char buffer[1024];
        va_list arguments;
        va_start(arguments, format);
        std::vsnprintf(buffer, sizeof buffer, format, arguments);
        va_end(arguments);
        static_cast<ErrorCapture*>(self)->Append(QString::fromUtf8(buffer));
    }
    void Append(const QString& text) {
        // The length is tested before adding: a piece that arrives at 1999 characters is still
        // added whole, so the text can pass 2000, and whatever comes later is dropped.
        if (m_text.size() < 2000) {
            m_text += text;
        }
    }

    xmlStructuredErrorFunc m_xmlHandler;
    void* m_xmlContext;
    xmlGenericErrorFunc m_xsltHandler;
    void* m_xsltContext;
    QString m_text;
};

struct DocDeleter {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
struct StyleDeleter {
    void operator()(xsltStylesheet* style) const { xsltFreeStylesheet(style); }
};
struct ContextDeleter {
    void operator()(xsltTransformContext* context) const { xsltFreeTransformContext(context); }
};
struct PrefsDeleter {
    void operator()(xsltSecurityPrefs* prefs) const { xsltFreeSecurityPrefs(prefs); }
};
using DocPtr = std::unique_ptr<xmlDoc, DocDeleter>;

QString TransformErrorMessage(const QString& reason) {
    return QStringLiteral("Ошибка построения страницы предпросмотра: %1").arg(reason);
}

// No network, no DTD from outside, no entity of the document expanded into files.
constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOCDATA;

// The url names the text for the parser and is not opened. CDATA sections arrive as plain text
// nodes.
DocPtr Parse(const QByteArray& text, const char* url, const ErrorCapture& errors) {
    DocPtr doc(xmlReadMemory(text.constData(), int(text.size()), url, nullptr, kParseOptions));
    if (!doc) {
        throw AppError(TransformErrorMessage(errors.Reason("документ не разобран")));
    }
    return doc;
}

QByteArray ReadWhole(const QString& path) {
    const OpenedFile opened = OpenRegularFileForReading(path);
    if (!opened.file) {
        throw AppError(QStringLiteral("Не удается прочитать файл «%1»: %2")
                           .arg(QDir::toNativeSeparators(path), opened.reason));
    }
    return opened.file->readAll();
}

using StylePtr = std::unique_ptr<xsltStylesheet, StyleDeleter>;

// Compiled stylesheets kept for the next transformation: compiling one took most of a page's
// time, and libxml2 and libxslt serialise it on process-wide locks (the dictionaries', the
// extensions'), so that rendering many pages on more cores took longer. Each is used by one
// transformation at a time, taken out and put back.
class CompiledStylesheets {
public:
    // Returns null when no compiled copy is idle; the caller then compiles outside the lock, so
    // several threads may each build a copy of the same text. A different text becomes the current
    // one and frees the idle copies of the previous one.
    StylePtr Take(const QByteArray& stylesheet) {
        const std::lock_guard lock(m_mutex);
        if (m_source != stylesheet) {
            m_source = stylesheet;
            m_idle.clear();
        }
        if (m_idle.empty()) {
            return nullptr;
        }
        StylePtr style = std::move(m_idle.back());
        m_idle.pop_back();
        return style;
    }

    // A copy is kept only while its text is still the current one. If A is taken out, and B is
    // asked for before A returns, A no longer matches and is freed with the parameter. The same
    // happens to a copy that would be the 65th idle one.
    void PutBack(const QByteArray& stylesheet, StylePtr style) {
        const std::lock_guard lock(m_mutex);
        if (m_source == stylesheet && m_idle.size() < kKept) {
            m_idle.push_back(std::move(style));
        }
    }

private:
    static constexpr std::size_t kKept = 64;

    std::mutex m_mutex;
    QByteArray m_source;
    std::vector<StylePtr> m_idle;
};

// Created on first use, which the language makes safe when several threads arrive together.
CompiledStylesheets& Compiled() {
    static CompiledStylesheets compiled;
    return compiled;
}

StylePtr Compile(const QByteArray& stylesheet, const ErrorCapture& errors) {
    // The stylesheet owns its document from here on.
    DocPtr styleDoc = Parse(stylesheet, "stylesheet.xsl", errors);
    StylePtr style(xsltParseStylesheetDoc(styleDoc.get()));
    if (!style) {
        throw AppError(TransformErrorMessage(errors.Reason("шаблон не разобран")));
    }
    // On success the stylesheet frees the document itself, so keeping it in styleDoc would free it
    // twice. On failure above, styleDoc still owns it and frees it.
    static_cast<void>(styleDoc.release());
    return style;
}

QByteArray Transform(xsltStylesheet* styleSheet, const QByteArray& document,
                     const ErrorCapture& errors) {
    const DocPtr input = Parse(document, "document.xml", errors);

    std::unique_ptr<xsltTransformContext, ContextDeleter> context(
        xsltNewTransformContext(styleSheet, input.get()));
    std::unique_ptr<xsltSecurityPrefs, PrefsDeleter> prefs(xsltNewSecurityPrefs());
    if (!context || !prefs) {
        throw AppError(TransformErrorMessage(QStringLiteral("недостаточно памяти")));
    }
    // Set on the context before the run starts, so that a stylesheet asking for a file, a folder
    // or the network while it is applied is refused.
    for (const xsltSecurityOption option :
         {XSLT_SECPREF_READ_FILE, XSLT_SECPREF_WRITE_FILE, XSLT_SECPREF_CREATE_DIRECTORY,
          XSLT_SECPREF_READ_NETWORK, XSLT_SECPREF_WRITE_NETWORK}) {
        xsltSetSecurityPrefs(prefs.get(), option, xsltSecurityForbid);
    }
    xsltSetCtxtSecurityPrefs(prefs.get(), context.get());

    const DocPtr result(
        xsltApplyStylesheetUser(styleSheet, input.get(), nullptr, nullptr, nullptr, context.get()));
    // A result tree can exist although the run failed or was stopped, for example by xsl:message
    // with terminate="yes", so the state is checked as well.
    if (!result || context->state != XSLT_STATE_OK) {
        throw AppError(TransformErrorMessage(errors.Reason("шаблон не применен")));
    }
    xmlChar* text = nullptr;
    int length = 0;
    // The stylesheet is passed again because its xsl:output settings decide the encoding and the
    // form of the text. A result without any nodes gives a null text and length 0, which become an
    // empty page.
    if (xsltSaveResultToString(&text, &length, result.get(), styleSheet) != 0) {
        xmlFree(text);
        throw AppError(TransformErrorMessage(errors.Reason("страница не записана")));
    }
    // The explicit length keeps pages whose encoding contains zero bytes, such as UTF-16, whole.
    QByteArray page(reinterpret_cast<const char*>(text), length);
    xmlFree(text);
    return page;
}

}  // namespace

QByteArray ApplyStylesheetToText(const QByteArray& stylesheet, const QByteArray& document) {
    xmlInitParser();
    const ErrorCapture errors;
    StylePtr style = Compiled().Take(stylesheet);
    if (!style) {
        style = Compile(stylesheet, errors);
    }
    QByteArray page = Transform(style.get(), document, errors);
    // Reached only after success: when Transform throws, the stylesheet is freed during unwinding
    // and never returns to the idle ones.
    Compiled().PutBack(stylesheet, std::move(style));
    return page;
}

QByteArray ApplyStylesheet(const QString& stylesheetPath, const QString& documentPath) {
    // The order in which the two arguments are read is not fixed by the language, so when neither
    // file can be read, either may be the one named in the error.
    return ApplyStylesheetToText(ReadWhole(stylesheetPath), ReadWhole(documentPath));
}
