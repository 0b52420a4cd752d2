// The host transform: real stylesheets work, and untrusted ones can read, write, load and
// loop nothing.
#include "transform/engine.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <rapidjson/document.h>
#include <vector>
#include <string>

#include "commands/commands.hpp"
#include "lib/dispatch/document_replies.hpp"
#include "lib/dispatch/command_service.hpp"
#include "model/json_writer.hpp"
#include "support/files.hpp"
#include "support/documents.hpp"
#include "support/results.hpp"

namespace fs = std::filesystem;
using ebelge::transform::apply_stylesheet;
using ebelge::transform::TransformLimits;
using ebelge::transform::TransformResult;
using ebelge::testing::text_of;

namespace {

// Two sibling elements with different texts, so a test can tell r/a[1] (Bir) from r/a[2] (Iki) and
// check their order.
const std::string kDoc = R"(<?xml version="1.0" encoding="UTF-8"?><r><a>Bir</a><a>Iki</a></r>)";

// Wraps the body in a stylesheet root without escaping anything, so quotes and entities in it must
// already be valid XML. extra_ns is pasted among the root's attributes and is where a prefix used
// by the body gets declared. The version matters to the xsl:document case, which passes 1.1.
std::string sheet(const std::string& body, const std::string& extra_ns = "",
                  const std::string& version = "1.0") {
    return R"(<?xml version="1.0"?><xsl:stylesheet version=")" + version +
           R"(" xmlns:xsl="http://www.w3.org/1999/XSL/Transform" )" + extra_ns + ">" + body +
           "</xsl:stylesheet>";
}

// Indentation is off so that the serializer puts no whitespace between elements; a test can then
// search for neighbouring elements as one string.
std::string html_page(const std::string& inner) {
    return sheet(R"(<xsl:output method="html" indent="no"/><xsl:template match="/"><html><head><title>t</title></head><body>)" +
                 inner + "</body></html></xsl:template>");
}

// A fresh, empty folder for files a stylesheet must not touch.
fs::path scratch_dir(const std::string& name) {
    // The process id keeps parallel test runs apart. Removing the folder first clears what an
    // earlier process with the same id may have left, so a later "does not exist" check is about
    // this run.
    fs::path dir = fs::temp_directory_path() / ("ebelge-transform-" + name + "-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

using ebelge::testing::write_file;

// Runs the transform on a thread of its own, as the command executor does.
TransformResult on_worker(const std::string& xml, const std::string& xslt, TransformLimits limits = {}) {
    // The lambda borrows the arguments by reference, which holds because get() blocks until the
    // thread has finished. get() also rethrows here whatever the transform throws.
    return std::async(std::launch::async, [&] { return apply_stylesheet(xml, xslt, limits); }).get();
}

// Renders every document of the folder that carries a stylesheet; returns how many.
int render_each_document(const fs::path& folder) {
    int rendered = 0;
    for (const fs::path& path : ebelge::testing::xml_files(folder)) {
        SCOPED_TRACE(path.filename().string());
        ebelge::dispatch::JsonReply extracted = ebelge::dispatch::extract_xslt(path.string());
        rapidjson::Document data;
        data.Parse(extracted.json.c_str());
        if (!extracted.ok || !data.IsObject()) continue;  // no stylesheet: nothing to render
        // Both texts come from the one extraction reply, so the stylesheet is applied to the text
        // the reader produced and not to the bytes of the file.
        TransformResult page = on_worker(data["raw_xml"].GetString(), data["xslt_content"].GetString());
        EXPECT_TRUE(page.ok()) << text_of(page);
        EXPECT_NE(text_of(page).find("<body"), std::string::npos);
        EXPECT_NE(text_of(page).find("</html>"), std::string::npos);
        // The page shows the document's number.
        rapidjson::Document model;
        model.Parse(ebelge::dispatch::parse_ebelge(path.string()).json.c_str());
        // A failed parse replies with a JSON string instead of an object. The number check is then
        // left out, but the page still counts as rendered.
        if (model.IsObject()) {
            const std::string number = model["id"].GetString();
            EXPECT_NE(text_of(page).find(number), std::string::npos) << number;
        }
        // Files skipped above are not counted, which is why both callers check the total: without
        // it, an extraction that found no stylesheet anywhere would pass.
        ++rendered;
    }
    return rendered;
}

}  // namespace

TEST(Transform, EveryFixtureStylesheetRendersItsDocument) {
    // The count is exact, so a fixture whose stylesheet is no longer extracted fails here. Adding
    // a fixture with a stylesheet means raising it.
    EXPECT_EQ(render_each_document(EBELGE_FIXTURES_DIR), 3);
}

TEST(Transform, EveryCorpusStylesheetRendersItsDocument) {
    EBELGE_NEEDS_CORPUS();
    // A lower bound, which leaves room for two of the 17 to go missing before the test fails.
    EXPECT_GE(render_each_document(ebelge::testing::corpus_dir()), 15);  // the corpus holds 17 with a stylesheet
}

TEST(Transform, OutputMethodAndTextsAreKept) {
    TransformResult page = apply_stylesheet(kDoc, html_page(R"(<xsl:for-each select="r/a"><p><xsl:value-of select="."/></p></xsl:for-each>)"));
    ASSERT_TRUE(page.ok()) << text_of(page);
    // Searching for both paragraphs as one string checks the order of the for-each and the absence
    // of whitespace between them.
    EXPECT_NE(text_of(page).find("<p>Bir</p><p>Iki</p>"), std::string::npos) << text_of(page);
    // The stylesheet writes no meta element and names no encoding, so the charset can only have
    // been added by the serializer for the html method.
    EXPECT_NE(text_of(page).find("charset=UTF-8"), std::string::npos) << text_of(page);
}

TEST(Transform, TextsAreUtf8WhateverTheirDeclarationsSay) {
    // The reader hands over UTF-8 text; the declaration still names the file's encoding.
    std::string xml = "<?xml version=\"1.0\" encoding=\"windows-1254\"?><r><a>\xC5\x9E\x69rket \xC4\xB0\xC4\x9F</a></r>";
    // The output encoding is declared as ISO-8859-9 to check that the result ignores it too. The
    // character reference is the dotless i, which the document itself doesn't contain.
    std::string xslt = sheet(R"(<xsl:output method="html" encoding="ISO-8859-9"/><xsl:template match="/"><html><body><xsl:value-of select="r/a"/> &#x131;</body></html></xsl:template>)");
    TransformResult page = apply_stylesheet(xml, xslt);
    ASSERT_TRUE(page.ok()) << text_of(page);
    // The expected bytes are UTF-8: C5 9E, C4 B0, C4 9F and C4 B1 are one letter each. If the XML
    // declaration were obeyed, each pair from the document would turn into two characters; if the
    // output declaration were, the dotless i would be the single byte FD.
    EXPECT_NE(text_of(page).find("\xC5\x9E\x69rket \xC4\xB0\xC4\x9F \xC4\xB1"), std::string::npos) << text_of(page);
}

TEST(Transform, ParseFailuresNameTheirText) {
    // One bad document, then three ways for a stylesheet to fail: text that is not well formed,
    // well-formed XML that is no stylesheet, and a proper stylesheet whose XPath expression
    // doesn't compile. The page in the first case is valid, so the prefix must name the document.
    struct Case { std::string xml, xslt, prefix; } cases[] = {
        {"<r><a></r>", html_page(""), "Invalid XML: "},
        {kDoc, "<xsl:stylesheet", "Invalid XSLT: "},
        {kDoc, "<notxslt/>", "Invalid XSLT: "},
        {kDoc, sheet(R"(<xsl:template match="/"><xsl:value-of select="concat(("/></xsl:template>)"), "Invalid XSLT: "},
    };
    for (const auto& c : cases) {
        TransformResult result = apply_stylesheet(c.xml, c.xslt);
        EXPECT_FALSE(result.ok()) << c.xslt;
        // rfind with position 0 can only match at the start, so this is a "starts with" check.
        EXPECT_EQ(text_of(result).rfind(c.prefix, 0), 0u) << text_of(result);
        EXPECT_GT(text_of(result).size(), c.prefix.size()) << "a reason follows the prefix";
    }
}

TEST(Transform, DocumentTypeDeclarationsAreRefusedInBothTexts) {
    fs::path dir = scratch_dir("doctype");
    write_file(dir / "secret.txt", "SECRET-FROM-DISK");
    // The entity points at a real file, and the copying stylesheet would print its content if the
    // parser resolved it.
    std::string entity_doc = "<!DOCTYPE r [<!ENTITY x SYSTEM \"file://" + (dir / "secret.txt").string() +
                             "\">]><r>&x;</r>";
    // Nested entities that multiply: c is ten b, b is ten a, and a is ten letters, so one
    // reference expands to 10 x 10 x 10 = 1000 characters.
    std::string laughs = R"(<!DOCTYPE r [<!ENTITY a "aaaaaaaaaa"><!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;"><!ENTITY c "&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;">]><r>&c;</r>)";
    std::string copy_all = html_page(R"(<xsl:value-of select="r"/>)");
    // The third case declares no entity at all, as the declaration alone must be refused. The
    // fourth cuts the XML declaration off the stylesheet, because nothing may stand before that
    // declaration and the DOCTYPE has to come ahead of the root.
    struct Case { std::string xml, xslt, prefix; } cases[] = {
        {entity_doc, copy_all, "Invalid XML: "},
        {laughs, copy_all, "Invalid XML: "},
        {"<!DOCTYPE r><r/>", copy_all, "Invalid XML: "},
        {kDoc, "<!DOCTYPE xsl:stylesheet>" + copy_all.substr(copy_all.find("<xsl:stylesheet")), "Invalid XSLT: "},
    };
    for (const auto& c : cases) {
        TransformResult result = apply_stylesheet(c.xml, c.xslt);
        EXPECT_FALSE(result.ok());
        // Equality with the full message also rules out that any file content or expanded text
        // leaks into the reply.
        EXPECT_EQ(text_of(result), c.prefix + "DOCTYPE is not allowed");
    }
    fs::remove_all(dir);
}

TEST(Transform, DocumentFunctionReadsNoFile) {
    fs::path dir = scratch_dir("read");
    write_file(dir / "secret.xml", "<s>SECRET-FROM-DISK</s>");
    // The same file is named once as a URL and once as a bare path, since a loader may treat the
    // two forms differently.
    for (const std::string& href : {"file://" + (dir / "secret.xml").string(), (dir / "secret.xml").string()}) {
        TransformResult result = apply_stylesheet(kDoc, html_page("<xsl:value-of select=\"document('" + href + "')\"/>"));
        // The transform may fail or render an empty value; either is accepted. text_of gives the
        // page or the error message, so the secret is looked for in whichever comes back.
        EXPECT_EQ(text_of(result).find("SECRET-FROM-DISK"), std::string::npos) << href;
    }
    fs::remove_all(dir);
}

TEST(Transform, ImportsAndIncludesLoadNothing) {
    fs::path dir = scratch_dir("import");
    // This template matches the document root, so its marker would be the whole output if the file
    // were loaded.
    write_file(dir / "other.xsl", sheet(R"(<xsl:template match="/">IMPORTED-MARKER</xsl:template>)"));
    for (const std::string element : {"import", "include"}) {
        TransformResult result = apply_stylesheet(
            kDoc, sheet("<xsl:" + element + " href=\"file://" + (dir / "other.xsl").string() + "\"/>"));
        // A refused load must fail the transform. Rendering on with the built-in templates would
        // yield a page that lacks rules its stylesheet asked for.
        EXPECT_FALSE(result.ok()) << element;
        EXPECT_EQ(text_of(result).find("IMPORTED-MARKER"), std::string::npos) << element;
    }
    fs::remove_all(dir);
}

TEST(Transform, NoElementWritesFilesOrCreatesFolders) {
    fs::path dir = scratch_dir("write");
    const std::string out = (dir / "out.html").string();
    // The folder "made" doesn't exist beforehand, so this path shows whether a processor creates
    // missing parent folders.
    const std::string nested = (dir / "made" / "out.html").string();
    const std::string written = "<x>WRITTEN</x>";
    // The standard xsl:document element and three vendor extensions for writing files. Each vendor
    // prefix is listed in extension-element-prefixes; otherwise the element would merely be copied
    // to the output as literal content and nothing would be tested.
    std::string cases[] = {
        sheet(R"(<xsl:template match="/"><xsl:document href=")" + out + "\">" + written + R"(</xsl:document><xsl:document href=")" + nested + "\">" + written + "</xsl:document></xsl:template>", "", "1.1"),
        sheet(R"(<xsl:template match="/"><saxon:output href=")" + out + "\">" + written + "</saxon:output></xsl:template>",
              R"(xmlns:saxon="http://icl.com/saxon" extension-element-prefixes="saxon")"),
        sheet(R"(<xsl:template match="/"><xt:document href=")" + nested + "\">" + written + "</xt:document></xsl:template>",
              R"(xmlns:xt="http://www.jclark.com/xt" extension-element-prefixes="xt")"),
        sheet(R"(<xsl:template match="/"><redirect:write file=")" + out + "\">" + written + "</redirect:write></xsl:template>",
              R"(xmlns:redirect="org.apache.xalan.xslt.extensions.Redirect" extension-element-prefixes="redirect")"),
    };
    for (const auto& xslt : cases) {
        TransformResult result = apply_stylesheet(kDoc, xslt);
        EXPECT_FALSE(fs::exists(out)) << xslt;
        // Checked apart from the file, because a folder could be created even when the write after
        // it is refused.
        EXPECT_FALSE(fs::exists(dir / "made")) << xslt;
        EXPECT_FALSE(result.ok()) << "a refused write fails the transform: " << xslt;
    }
    fs::remove_all(dir);
}

TEST(Transform, DocumentFunctionOpensNoConnection) {
    int listener = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    // Zero initialisation leaves the port at 0, which lets the system pick a free one. getsockname
    // reads the chosen port back below, and ntohs turns it into host order for the URL.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // Nothing ever calls accept: the system completes connections to a listening socket by itself
    // and queues them, and that queue is what poll looks at afterwards.
    ASSERT_EQ(listen(listener, 4), 0);
    socklen_t length = sizeof address;
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    std::string url = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/x.xml";

    // Both results are ignored, as only the connection attempt matters here. One call tries the
    // document function at run time, the other an import while the stylesheet is loaded.
    apply_stylesheet(kDoc, html_page("<xsl:value-of select=\"document('" + url + "')\"/>"));
    apply_stylesheet(kDoc, sheet("<xsl:import href=\"" + url + "\"/>"));

    pollfd pending{listener, POLLIN, 0};
    // A return of 0 means no connection is queued. No waiting time is needed, since both
    // transforms have already returned.
    EXPECT_EQ(poll(&pending, 1, 0), 0) << "something connected to " << url;
    close(listener);
}

TEST(Transform, EndlessRecursionEndsWithAnError) {
    // Three endless shapes: a named template calling itself, the root node applied to itself, and
    // a call inside an output element that carries a growing parameter and a variable, so each
    // level also holds data.
    std::string cases[] = {
        sheet(R"(<xsl:template match="/"><xsl:call-template name="loop"/></xsl:template><xsl:template name="loop"><xsl:call-template name="loop"/></xsl:template>)"),
        sheet(R"(<xsl:template match="/"><xsl:apply-templates select="/"/></xsl:template>)"),
        sheet(R"(<xsl:template match="/"><xsl:call-template name="loop"/></xsl:template><xsl:template name="loop"><xsl:param name="n" select="0"/><xsl:variable name="v" select="$n + 1"/><b><xsl:call-template name="loop"><xsl:with-param name="n" select="$v"/></xsl:call-template></b></xsl:template>)"),
    };
    for (const auto& xslt : cases) {
        // The depth limit has to act before the worker thread's stack runs out, because a stack
        // overflow would end the whole test process instead of returning an error.
        TransformResult result = on_worker(kDoc, xslt);
        EXPECT_FALSE(result.ok());
        EXPECT_NE(text_of(result).find("recursion"), std::string::npos) << text_of(result);
    }
}

TEST(Transform, UnboundedWorkWithinTheDepthLimitEndsAtTheStepBudget) {
    // Each call branches twice: 2^60 calls never reach the depth limit but never finish.
    std::string branching = sheet(R"(<xsl:template match="/"><xsl:call-template name="t"><xsl:with-param name="n" select="60"/></xsl:call-template></xsl:template><xsl:template name="t"><xsl:param name="n"/><xsl:if test="$n &gt; 0"><xsl:call-template name="t"><xsl:with-param name="n" select="$n - 1"/></xsl:call-template><xsl:call-template name="t"><xsl:with-param name="n" select="$n - 1"/></xsl:call-template></xsl:if></xsl:template>)");
    // One XPath expression whose work is the product of three node counts.
    std::string product = html_page(R"X(<xsl:value-of select="count(//*[count(//*[count(//node()) &gt; 0]) &gt; 0])"/>)X");
    // The root and its 2000 children make 2001 nodes, so the three nested counts come to about
    // 2001 x 2001 x 2001, or 8 billion steps, far over the one million allowed below.
    std::string wide = "<r>";
    for (int i = 0; i < 2000; ++i) wide += "<a/>";
    wide += "</r>";

    // Lowered budgets make both cases stop quickly. The first uses up max_instructions, with calls
    // only about 60 deep; the second is a single instruction and can be stopped only by
    // max_xpath_steps.
    TransformLimits small;
    small.max_instructions = 100'000;
    small.max_xpath_steps = 1'000'000;
    TransformResult a = on_worker(kDoc, branching, small);
    EXPECT_FALSE(a.ok());
    EXPECT_NE(text_of(a).find("limit"), std::string::npos) << text_of(a);
    TransformResult b = on_worker(wide, product, small);
    EXPECT_FALSE(b.ok());
    EXPECT_NE(text_of(b).find("limit"), std::string::npos) << text_of(b);
}

// The default budget is ample for a real, large invoice stylesheet.
TEST(Transform, DefaultBudgetLeavesHeadroomForARealStylesheet) {
    EBELGE_NEEDS_CORPUS();
    ebelge::dispatch::JsonReply extracted =
        ebelge::dispatch::extract_xslt(ebelge::testing::corpus_file("invoice-ticari-satis-182lines-xslt-signed-ZEA2025000009360.xml"));
    rapidjson::Document data;
    data.Parse(extracted.json.c_str());
    ASSERT_TRUE(extracted.ok && data.IsObject()) << extracted.json.substr(0, 200);
    TransformLimits real;  // the defaults
    // The budgets are divided and the page must still render: instructions to a hundredth, XPath
    // steps to a twenty-fifth. The smaller divisor gives the 25-fold headroom named in the
    // message.
    real.max_instructions /= 100;
    real.max_xpath_steps /= 25;
    TransformResult page = on_worker(data["raw_xml"].GetString(), data["xslt_content"].GetString(), real);
    EXPECT_TRUE(page.ok()) << "the defaults leave at least 25-fold headroom: " << text_of(page);
}

TEST(Transform, ConcurrentTransformsKeepTheirOwnMessages) {
    std::string good = html_page(R"(<xsl:value-of select="r/a[1]"/>)");
    // terminate="yes" ends the transform with an error that carries the message text, here
    // STOP-Iki. That text shows which run an error belongs to.
    std::string stops = sheet(R"(<xsl:template match="/"><xsl:message terminate="yes">STOP-<xsl:value-of select="r/a[2]"/></xsl:message></xsl:template>)");
    // Declared after both stylesheets and so destroyed before them. Futures from std::async wait
    // in their destructors, so no thread can outlive the strings it borrows, even if the test
    // leaves early.
    std::vector<std::future<TransformResult>> runs;
    for (int i = 0; i < 8; ++i) {
        // i is captured by value because the loop changes it while the threads run. Even runs
        // render a page and odd ones stop.
        runs.push_back(std::async(std::launch::async, [&, i] { return apply_stylesheet(kDoc, i % 2 ? stops : good); }));
    }
    for (int i = 0; i < 8; ++i) {
        TransformResult result = runs[i].get();
        EXPECT_EQ(result.ok(), i % 2 == 0) << text_of(result);
        // Checked in both directions: an odd run must report its own message, and an even one must
        // not pick up a neighbour's.
        EXPECT_EQ(text_of(result).find("STOP-Iki") != std::string::npos, i % 2 == 1) << text_of(result);
    }
}

TEST(Transform, OperationReplyIsAJsonString) {
    const ebelge::dispatch::Dispatcher dispatcher(ebelge::dispatch::host_operations());
    const auto transform_xslt = [&](const std::string& xml, const std::string& xslt) {
        // json_string supplies the surrounding quotes as well as the escapes, so none are added
        // around the two values.
        return dispatcher.dispatch("transform_xslt", "{\"xml\":" + ebelge::json_string(xml) + ",\"xslt\":" + ebelge::json_string(xslt) + "}");
    };
    // The quotes and the backslash must be escaped in the reply and come back unchanged once it is
    // parsed.
    ebelge::dispatch::JsonReply ok = transform_xslt(kDoc, html_page(R"(<p>"q" \ <xsl:value-of select="r/a[1]"/></p>)"));
    rapidjson::Document value;
    value.Parse(ok.json.c_str());
    ASSERT_TRUE(ok.ok && value.IsString()) << ok.json;
    EXPECT_NE(std::string(value.GetString()).find("<p>\"q\" \\ Bir</p>"), std::string::npos) << ok.json;

    ebelge::dispatch::JsonReply failed = transform_xslt("<r>", html_page(""));
    // Parsing again replaces the earlier value. A failed reply is a JSON string too, so only the
    // ok flag tells an error from a page.
    value.Parse(failed.json.c_str());
    ASSERT_TRUE(!failed.ok && value.IsString()) << failed.json;
    EXPECT_EQ(std::string(value.GetString()).rfind("Invalid XML: ", 0), 0u);
}

TEST(Transform, PageMayCallItThroughTheDispatcher) {
    const ebelge::dispatch::OperationRegistry registry = ebelge::dispatch::host_operations();
    // The list is compared whole and in order, so adding, removing or moving a permitted operation
    // has to be matched here.
    EXPECT_EQ(registry.permitted_names(),
              (std::vector<std::string>{"parse_ebelge", "validate_xml", "extract_xslt", "extract_from_zip", "verify_signature", "read_document", "read_documents", "check_document",
                                        "open_envelope", "transform_xslt", "cancel_transform", "document_list_rows", "export_document_list",
                                        "document_relations", "save_attachment", "attachment_image", "check_layout"}));
    ebelge::dispatch::CommandService service;  // the default registry is the page's
    // The JSON is written by hand: inside the raw strings, each backslash before a quote is a JSON
    // escape and not a C++ one.
    std::string args = R"({"xml":"<r><a>Bir</a></r>","xslt":")" +
                       std::string(R"(<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\"><xsl:output method=\"text\"/><xsl:template match=\"/\">[<xsl:value-of select=\"r/a\"/>]</xsl:template></xsl:stylesheet>)") +
                       "\"}";
    ebelge::dispatch::JsonReply reply = service.call_and_wait("transform_xslt", args);
    EXPECT_TRUE(reply.ok);
    EXPECT_EQ(reply.json, "\"[Bir]\"");
    // A missing argument is reported by the command's name and key, again as a JSON string.
    EXPECT_EQ(service.call_and_wait("transform_xslt", R"({"xml":"<r/>"})").json,
              R"("invalid args `xslt` for command `transform_xslt`: command transform_xslt missing required key xslt")");
}
