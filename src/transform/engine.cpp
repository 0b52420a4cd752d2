/*
 * Turns an XML text and an XSLT text into a serialised page, or into an error carrying the reason.
 * apply_stylesheet() sets up the libraries once per process, parses both texts, compiles the
 * stylesheet, runs it under the given limits and saves the result as UTF-8. Meanwhile the
 * libraries' messages flow through the collect functions into one local log, which is cleared
 * before each stage so that a failure reports its own messages. The log is reached through a
 * thread-local pointer, so transforms on different threads do not mix their messages.
 */
#include "transform/engine.hpp"

#include <libxml/parser.h>
#include <libxml/xmlerror.h>
#include <libxml/xpath.h>
#include <libxslt/documents.h>
#include <libxslt/security.h>
#include <libxslt/transform.h>
#include <libxslt/xslt.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>

#include <cstdarg>
#include <cstdio>
#include <limits>
#include <memory>
#include <mutex>
#include <sstream>


namespace ebelge::transform {
namespace {

constexpr std::size_t kMaxReasonLength = 2000;

// No DTD loading, no entity substitution, no network. CDATA becomes text, as libxslt expects.
// The texts arrive as UTF-8 already, so the encoding in their XML declaration is ignored.
constexpr int kDocumentOptions = XML_PARSE_NONET | XML_PARSE_IGNORE_ENC;
constexpr int kStylesheetOptions = kDocumentOptions | XML_PARSE_NOCDATA;

// ---------------------------------------------------------------------------------------
// Messages. libxml2's handlers are per thread; libxslt's is one global, so it writes into
// the log of the calling thread.

thread_local std::string* current_log = nullptr;

// Adds one trimmed line to the current log, or drops it when no capture is active. The log never
// exceeds kMaxReasonLength: at 1999 characters the newline takes the last place and nothing of the
// line follows.
void append_line(std::string_view line) {
    if (current_log == nullptr) return;
    while (!line.empty() && (line.back() == '\n' || line.back() == ' ')) line.remove_suffix(1);
    while (!line.empty() && (line.front() == '\n' || line.front() == ' ')) line.remove_prefix(1);
    if (line.empty() || current_log->size() >= kMaxReasonLength) return;
    if (!current_log->empty()) current_log->push_back('\n');
    current_log->append(line.substr(0, kMaxReasonLength - current_log->size()));
}

void collect_generic(void*, const char* format, ...) {
    char buffer[1024];
    va_list args;
    va_start(args, format);
    // A message longer than 1023 characters is cut here. Each call ends up as a line of its own,
    // even when the library sends one message in several calls.
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    append_line(buffer);
}

void collect_structured(void*, xmlErrorPtr error) {
    // Warnings are left out, so a log that is not empty holds no mere parser warnings.
    if (error == nullptr || error->message == nullptr || error->level == XML_ERR_WARNING) return;
    std::string line;
    if (error->line > 0) {
        line = "line " + std::to_string(error->line);
        if (error->int2 > 0) line += ", column " + std::to_string(error->int2);
        line += ": ";
    }
    line += error->message;
    append_line(line);
}

// Routes the calling thread's messages into `log` for the life of the guard.
class MessageCapture {
public:
    // The handlers in force are saved before they are replaced, so guards can be nested. `log`
    // must outlive the guard, since current_log points at it.
    explicit MessageCapture(std::string& log)
        : saved_log_(current_log),
          saved_generic_(xmlGenericError),
          saved_generic_ctx_(xmlGenericErrorContext),
          saved_structured_(xmlStructuredError),
          saved_structured_ctx_(xmlStructuredErrorContext) {
        current_log = &log;
        xmlSetGenericErrorFunc(nullptr, collect_generic);
        xmlSetStructuredErrorFunc(nullptr, collect_structured);
    }
    ~MessageCapture() {
        xmlSetStructuredErrorFunc(saved_structured_ctx_, saved_structured_);
        xmlSetGenericErrorFunc(saved_generic_ctx_, saved_generic_);
        current_log = saved_log_;
    }
    MessageCapture(const MessageCapture&) = delete;
    MessageCapture& operator=(const MessageCapture&) = delete;

private:
    std::string* saved_log_;
    xmlGenericErrorFunc saved_generic_;
    void* saved_generic_ctx_;
    xmlStructuredErrorFunc saved_structured_;
    void* saved_structured_ctx_;
};

// ---------------------------------------------------------------------------------------
// One-time set-up of the process-wide parts of libxml2 and libxslt.

xmlDocPtr refuse_every_load(const xmlChar* uri, xmlDictPtr, int, void*, xsltLoadType) {
    append_line(std::string("Loading of \"") + (uri ? reinterpret_cast<const char*>(uri) : "") +
                "\" refused");
    // libxslt takes null as a document that could not be loaded; the line logged above tells the
    // reader why.
    return nullptr;
}

xsltSecurityPrefsPtr forbid_everything() {
    xsltSecurityPrefsPtr prefs = xsltNewSecurityPrefs();
    if (prefs == nullptr) return nullptr;
    for (xsltSecurityOption option : {XSLT_SECPREF_READ_FILE, XSLT_SECPREF_WRITE_FILE,
                                      XSLT_SECPREF_CREATE_DIRECTORY, XSLT_SECPREF_READ_NETWORK,
                                      XSLT_SECPREF_WRITE_NETWORK}) {
        // An option with no check set counts as allowed, so each has to be forbidden by name.
        xsltSetSecurityPrefs(prefs, option, xsltSecurityForbid);
    }
    return prefs;
}

// The security preferences shared, read-only, by every transform; null if they could not be made.
xsltSecurityPrefsPtr locked_down_libraries() {
    static std::once_flag once;
    static xsltSecurityPrefsPtr prefs = nullptr;
    std::call_once(once, [] {
        xmlInitParser();
        xsltInit();
        xsltSetGenericErrorFunc(nullptr, collect_generic);
        // Stylesheet imports and document() both go through the loader: it loads nothing.
        xsltSetLoaderFunc(refuse_every_load);
        // The block runs once, so a null from here stays for the life of the process and
        // apply_stylesheet() then refuses every transform.
        prefs = forbid_everything();
        // Imports are checked against the default preferences before the loader is asked.
        xsltSetDefaultSecurityPrefs(prefs);
    });
    return prefs;
}

// ---------------------------------------------------------------------------------------
// Parsing with document type declarations refused before anything in them is read.

struct DoctypeWatch {
    bool seen = false;
};

// libxml2 calls this on reaching the DOCTYPE, before its internal subset is read. The flag is
// needed because a stopped parse otherwise looks like any other failed one.
void stop_at_doctype(void* context, const xmlChar*, const xmlChar*, const xmlChar*) {
    auto* parser = static_cast<xmlParserCtxtPtr>(context);
    static_cast<DoctypeWatch*>(parser->_private)->seen = true;
    xmlStopParser(parser);
}

struct DocFree {
    void operator()(xmlDocPtr doc) const { xmlFreeDoc(doc); }
};
using DocPtr = std::unique_ptr<xmlDoc, DocFree>;

struct ParseOutcome {
    DocPtr doc;
    std::string error;
};

// Gives either a tree and an empty error, or no tree and a reason. The reason is a copy, so it
// survives the next clearing of `log`.
ParseOutcome parse_text(std::string_view text, int options, std::string& log) {
    // The parser takes the length as an int; a larger size would not survive the cast below.
    if (text.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        return {nullptr, "the text is too large"};
    }
    xmlParserCtxtPtr parser = xmlNewParserCtxt();
    if (parser == nullptr) return {nullptr, "out of memory"};
    DoctypeWatch watch;
    // The parser context carries the watch to stop_at_doctype(), so both must be set before the
    // read starts.
    parser->_private = &watch;
    parser->sax->internalSubset = stop_at_doctype;
    log.clear();
    DocPtr doc(xmlCtxtReadMemory(parser, text.data(), static_cast<int>(text.size()), nullptr,
                                 "UTF-8", options));
    xmlFreeParserCtxt(parser);
    // Asked before the tree is looked at, so that the DOCTYPE is named as the reason instead of
    // whatever the stopped parser logged.
    if (watch.seen) return {nullptr, "DOCTYPE is not allowed"};
    if (!doc) return {nullptr, log.empty() ? std::string("not well-formed") : log};
    return {std::move(doc), {}};
}

struct StylesheetFree {
    void operator()(xsltStylesheetPtr style) const { xsltFreeStylesheet(style); }
};
struct ContextFree {
    void operator()(xsltTransformContextPtr context) const { xsltFreeTransformContext(context); }
};

// The collected messages without libxslt's debugging aids: its dump of the template and
// variable stacks, and its advice on a command-line option that this host does not have.
std::string readable(const std::string& log) {
    std::string reason;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        // Everything from the first stack heading on is dropped, while an advice line is skipped
        // alone: "A", "You can adjust x", "B", "Templates:", "C" becomes "A" and "B".
        if (line == "Templates:" || line == "Variables:") break;
        if (line.rfind("You can adjust", 0) == 0) continue;
        if (!reason.empty()) reason.push_back('\n');
        reason += line;
    }
    return reason;
}

TransformResult fail(std::string prefix, const std::string& log) {
    std::string reason = readable(log);
    return transform_failure(std::move(prefix) + (reason.empty() ? std::string("unknown error") : reason));
}

}  // namespace

TransformResult apply_stylesheet(std::string_view xml, std::string_view xslt,
                                 const TransformLimits& limits) {
    xsltSecurityPrefsPtr prefs = locked_down_libraries();
    if (prefs == nullptr) return transform_failure("XSLT transform failed: out of memory");
    std::string log;
    // Declared after `log`, so the handlers are put back before the log is destroyed.
    MessageCapture capture(log);

    ParseOutcome document = parse_text(xml, kDocumentOptions, log);
    if (!document.doc) return fail("Invalid XML: ", document.error);
    ParseOutcome sheet_doc = parse_text(xslt, kStylesheetOptions, log);
    if (!sheet_doc.doc) return fail("Invalid XSLT: ", sheet_doc.error);

    log.clear();
    std::unique_ptr<xsltStylesheet, StylesheetFree> style(xsltNewStylesheet());
    if (!style) return transform_failure("XSLT transform failed: out of memory");
    // The stylesheet's XPath expressions are compiled with this context during the parse, so the
    // bound has to be in place first.
    if (style->xpathCtxt != nullptr) style->xpathCtxt->opLimit = limits.max_xpath_steps;
    // Both are checked, since errors may be counted in the stylesheet even when the call itself
    // reports success.
    if (xsltParseStylesheetUser(style.get(), sheet_doc.doc.get()) != 0 || style->errors != 0) {
        // On failure the stylesheet does not own the tree; `sheet_doc` frees it.
        if (style->doc == sheet_doc.doc.get()) style->doc = nullptr;
        return fail("Invalid XSLT: ", log);
    }
    // Without this release the tree would be freed twice, by `style` and by `sheet_doc`.
    sheet_doc.doc.release();  // now owned by the stylesheet
    // The page always travels as UTF-8 text, whatever encoding xsl:output names.
    xmlFree(style->encoding);
    // Allocated with libxml2's own function because xsltFreeStylesheet() will free it.
    style->encoding = xmlStrdup(reinterpret_cast<const xmlChar*>("UTF-8"));

    // Declared after `style` and `document`, so it is freed before the stylesheet and source tree
    // it refers to.
    std::unique_ptr<xsltTransformContext, ContextFree> context(
        xsltNewTransformContext(style.get(), document.doc.get()));
    if (!context) return transform_failure("XSLT transform failed: out of memory");
    if (xsltSetCtxtSecurityPrefs(prefs, context.get()) != 0) {
        return transform_failure("XSLT transform failed: security preferences not applied");
    }
    xsltSetCtxtParseOptions(context.get(), kDocumentOptions);
    context->maxTemplateDepth = limits.max_template_depth;
    context->maxTemplateVars = limits.max_template_vars;
    context->opLimit = limits.max_instructions;
    if (context->xpathCtxt != nullptr) {
        context->xpathCtxt->opLimit = limits.max_xpath_steps;
        context->xpathCtxt->opCount = 0;
    }

    log.clear();
    DocPtr result(xsltApplyStylesheetUser(style.get(), document.doc.get(), nullptr, nullptr,
                                          nullptr, context.get()));
    // A transform that was stopped, by a limit for instance, can still return a partial tree; the
    // state tells it from a finished one.
    if (!result || context->state != XSLT_STATE_OK) return fail("XSLT transform failed: ", log);

    xmlChar* bytes = nullptr;
    int length = 0;
    if (xsltSaveResultToString(&bytes, &length, result.get(), style.get()) != 0) {
        xmlFree(bytes);
        return fail("XSLT transform failed: ", "the result could not be serialised");
    }
    // An empty result may leave `bytes` null, which gives an empty page and not an error.
    std::string page = bytes ? std::string(reinterpret_cast<const char*>(bytes),
                                           static_cast<std::size_t>(length))
                             : std::string();
    xmlFree(bytes);
    return page;
}

}  // namespace ebelge::transform
