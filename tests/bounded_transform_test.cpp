// The transform helper process: each hostile stylesheet ends at its limit with an error that
// names the limit, and the next transform works as before.
#include "transform/helper_pool.hpp"

#include <gtest/gtest.h>

#include <future>
#include <string>
#include <thread>

#include "lib/dispatch/command_service.hpp"
#include "model/json_writer.hpp"

#include "support/results.hpp"

using ebelge::transform::apply_stylesheet_bounded;
using ebelge::transform::cancel_transform;
using ebelge::transform::find_transform_helper;
using ebelge::transform::kTransformCancelled;
using ebelge::transform::ProcessLimits;
using ebelge::transform::TransformLimits;
using ebelge::transform::TransformResult;
using ebelge::testing::text_of;

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// GCC announces a sanitizer build through these macros, while Clang answers through __has_feature
// below. The flag leaves out the memory-limit case.
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
// The question is asked in an inner #if, because a preprocessor that does not know __has_feature
// would reject the call even behind a defined() test on the same line.
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// The body brings its own xsl:output and templates. The XML declaration must stay the first
// characters of the sheet, so nothing may be put before it.
std::string sheet(const std::string& body) {
    return R"(<?xml version="1.0"?><xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">)" +
           body + "</xsl:stylesheet>";
}

// kGood picks the second a element of this document and puts it in brackets, so a working
// transform answers exactly "[Iki]".
const std::string kDoc = "<r><a>Bir</a><a>Iki</a></r>";
const std::string kGood = sheet(R"X(<xsl:output method="text"/><xsl:template match="/">[<xsl:value-of select="r/a[2]"/>]</xsl:template>)X");

// Each call branches twice, 2^60 calls: it never reaches the depth limit and never ends.
const std::string kEndless = sheet(
    R"X(<xsl:template match="/"><xsl:call-template name="t"><xsl:with-param name="n" select="60"/></xsl:call-template></xsl:template>)X"
    R"X(<xsl:template name="t"><xsl:param name="n"/><xsl:if test="$n &gt; 0"><xsl:call-template name="t"><xsl:with-param name="n" select="$n - 1"/></xsl:call-template><xsl:call-template name="t"><xsl:with-param name="n" select="$n - 1"/></xsl:call-template></xsl:if></xsl:template>)X");

// A string doubled 40 times: a thousand gigabytes, if memory allowed.
const std::string kDoubling = sheet(
    R"X(<xsl:output method="text"/><xsl:template match="/"><xsl:call-template name="d"><xsl:with-param name="s" select="'0123456789abcdef'"/><xsl:with-param name="n" select="40"/></xsl:call-template></xsl:template>)X"
    R"X(<xsl:template name="d"><xsl:param name="s"/><xsl:param name="n"/><xsl:choose><xsl:when test="$n = 0"><xsl:value-of select="string-length($s)"/></xsl:when><xsl:otherwise><xsl:call-template name="d"><xsl:with-param name="s" select="concat($s, $s)"/><xsl:with-param name="n" select="$n - 1"/></xsl:call-template></xsl:otherwise></xsl:choose></xsl:template>)X");

// Counts down from 100,000, one nested call per step.
const std::string kDeep = sheet(
    R"X(<xsl:output method="text"/><xsl:template match="/"><xsl:call-template name="down"><xsl:with-param name="n" select="100000"/></xsl:call-template></xsl:template>)X"
    R"X(<xsl:template name="down"><xsl:param name="n"/><xsl:if test="$n &gt; 0"><xsl:call-template name="down"><xsl:with-param name="n" select="$n - 1"/></xsl:call-template></xsl:if></xsl:template>)X");

// Four megabytes of text: 2^18 copies of a 16-byte string.
const std::string kLargeOutput = sheet(
    R"X(<xsl:output method="text"/><xsl:template match="/"><xsl:call-template name="d"><xsl:with-param name="s" select="'0123456789abcdef'"/><xsl:with-param name="n" select="18"/></xsl:call-template></xsl:template>)X"
    R"X(<xsl:template name="d"><xsl:param name="s"/><xsl:param name="n"/><xsl:choose><xsl:when test="$n = 0"><xsl:value-of select="$s"/></xsl:when><xsl:otherwise><xsl:call-template name="d"><xsl:with-param name="s" select="concat($s, $s)"/><xsl:with-param name="n" select="$n - 1"/></xsl:call-template></xsl:otherwise></xsl:choose></xsl:template>)X");

// Zero turns a budget off, so the endless sheet lives until the CPU time limit or a cancel ends
// it. The other limits keep their defaults.
TransformLimits unbounded_steps() {
    TransformLimits steps;
    steps.max_instructions = 0;
    steps.max_xpath_steps = 0;
    return steps;
}

}  // namespace

TEST(BoundedTransform, HostileStylesheetsEndAtTheirLimitAndTheNextTransformWorks) {
    ProcessLimits one_second;
    one_second.cpu_seconds = 1;
    ProcessLimits small_output;
    // 2^20 bytes is 1 MiB, the figure the error must give. kLargeOutput writes 16 × 2^18 =
    // 4,194,304 bytes, four times that.
    small_output.output_bytes = std::size_t{1} << 20;
    struct Case {
        const char* name;
        // Held by reference, so that the address tells which sheet a case uses; the sanitizer test
        // in the loop compares it with &kDoubling.
        const std::string& xslt;
        ProcessLimits process;
        TransformLimits steps;
        const char* named;
    };
    // Empty braces take the default limits, so the memory case also pins the default of 1 GiB;
    // changing that default means changing the expected text here.
    const Case cases[] = {
        // The step budget would stop it; without one, the CPU time limit does.
        {"never ends", kEndless, one_second, unbounded_steps(), "CPU time limit of 1 s reached"},
        {"doubles a string", kDoubling, {}, {}, "memory limit of 1 GiB reached"},
        {"recurses 100,000 deep", kDeep, {}, {}, "infinite template recursion"},
        {"writes too much", kLargeOutput, small_output, {}, "output limit of 1 MiB reached"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Sanitizers reserve vast ranges of address space for their shadow memory, so a cap on
        // address space does not work with them. The doubling sheet is the one case that needs
        // that cap to end with the expected text.
        if (kSanitized && c.process.memory_bytes != 0 && &c.xslt == &kDoubling) {
            std::printf("skipped under a sanitizer (no address-space limit): %s\n", c.name);
            continue;
        }
        TransformResult failed = apply_stylesheet_bounded(kDoc, c.xslt, c.process, c.steps);
        ASSERT_FALSE(failed.ok());
        EXPECT_EQ(failed.error().code, ebelge::ErrorCode::TransformFailed);
        // rfind from position 0 can match only at the start, so this asks for a prefix; the
        // limit's name may then stand anywhere in the text.
        EXPECT_EQ(text_of(failed).rfind("XSLT transform failed: ", 0), 0u) << text_of(failed);
        EXPECT_NE(text_of(failed).find(c.named), std::string::npos) << text_of(failed);

        // Run after each failure, not once at the end, so a case that leaves the helper unusable
        // fails under its own name.
        TransformResult next = apply_stylesheet_bounded(kDoc, kGood);
        EXPECT_TRUE(next.ok()) << text_of(next);
        EXPECT_EQ(text_of(next), "[Iki]");
    }
}

TEST(BoundedTransform, PagesAndFailureTextsComeBackWhole) {
    // Larger than a socket's buffer both ways, and every byte value of UTF-8 text kept.
    std::string big = "<r>";
    // Each element is 32 bytes in UTF-8, with characters of one, two and three bytes, so the
    // document comes to 1,600,007 bytes.
    for (int i = 0; i < 50'000; ++i) big += "<a>Çağrı ğüşıöç €</a>";
    big += "</r>";
    const std::string copy = sheet(R"(<xsl:output method="xml" omit-xml-declaration="yes"/><xsl:template match="/"><xsl:copy-of select="."/></xsl:template>)");
    TransformResult page = apply_stylesheet_bounded(big, copy);
    ASSERT_TRUE(page.ok()) << text_of(page).substr(0, 300);
    // The copy must match byte for byte, letters as raw UTF-8 and not as character references; the
    // one difference is the newline the serializer puts at the end.
    EXPECT_EQ(text_of(page), big + "\n");

    // An unclosed element is a fault of the document, not of the stylesheet, so the text must open
    // with another prefix than the limit errors have.
    TransformResult invalid = apply_stylesheet_bounded("<r>", copy);
    EXPECT_FALSE(invalid.ok());
    EXPECT_EQ(text_of(invalid).rfind("Invalid XML: ", 0), 0u) << text_of(invalid);
}

TEST(BoundedTransform, AMissingHelperIsNamed) {
    TransformResult none = apply_stylesheet_bounded(kDoc, kGood, {}, {}, "");
    EXPECT_FALSE(none.ok());
    EXPECT_NE(text_of(none).find("telvaro-ebelge-xslt is missing"), std::string::npos) << text_of(none);
    TransformResult wrong = apply_stylesheet_bounded(kDoc, kGood, {}, {}, "/nonexistent/telvaro-ebelge-xslt");
    EXPECT_FALSE(wrong.ok());
    EXPECT_NE(text_of(wrong).find("could not start"), std::string::npos) << text_of(wrong);
}

TEST(BoundedTransform, ACancelledTransformEndsAndTheNextOneWorks) {
    // Without the cancel the endless stylesheet would run for its whole CPU time and answer
    // with the CPU time limit.
    ProcessLimits ten_seconds;
    ten_seconds.cpu_seconds = 10;
    const std::string helper = find_transform_helper();
    struct Case {
        const char* name;
        bool cancel_first;
    };
    for (const Case c : {Case{"cancelled while it runs", false}, Case{"cancelled before it starts", true}}) {
        SCOPED_TRACE(c.name);
        const std::string ticket = std::string("t-") + c.name;
        // This cancel comes before any transform carries the ticket, so it has to be remembered
        // until one does.
        if (c.cancel_first) cancel_transform(ticket);
        // The call blocks until the transform ends, so it gets a thread of its own.
        auto running = std::async(std::launch::async, [&] {
            return apply_stylesheet_bounded(kDoc, kEndless, ten_seconds, unbounded_steps(), helper, ticket);
        });
        if (!c.cancel_first) {
            // Time for the transform to start. If it is slower than this, the cancel arrives
            // first, as in the other case, and the expected answer is the same.
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            cancel_transform(ticket);
        }
        const TransformResult cancelled = running.get();
        EXPECT_FALSE(cancelled.ok());
        EXPECT_EQ(text_of(cancelled), kTransformCancelled);

        // Other tickets, and the same ticket used again, are not touched.
        cancel_transform("some other ticket");
        // A cancel is used up by the transform it ends; if it stayed behind, this run would answer
        // kTransformCancelled.
        TransformResult next = apply_stylesheet_bounded(kDoc, kGood, {}, {}, helper, ticket);
        EXPECT_TRUE(next.ok()) << text_of(next);
        EXPECT_EQ(text_of(next), "[Iki]");
    }
}

TEST(BoundedTransform, CancelIsAnsweredAtOnceWhileEveryWorkerIsBusy) {
    using ebelge::dispatch::JsonReply;
    ebelge::dispatch::CommandService service(ebelge::dispatch::host_operations(), 1);
    const std::string args = "{\"xml\":" + ebelge::json_string(kDoc) + ",\"xslt\":" + ebelge::json_string(kEndless) +
                             ",\"ticket\":\"closing tab\"}";
    std::promise<JsonReply> transformed;
    service.call("transform_xslt", args, [&](JsonReply reply) { transformed.set_value(std::move(reply)); });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // The only worker is held by the transform: the cancel is answered on this thread.
    bool answered = false;
    // A plain bool is enough for the answer, since the callback has to run inside call(), on this
    // thread. Were the cancel queued behind the transform, the flag would still be false at the
    // check that follows.
    service.call("cancel_transform", "{\"ticket\":\"closing tab\"}", [&](JsonReply reply) {
        answered = true;
        EXPECT_TRUE(reply.ok) << reply.json;
    });
    EXPECT_TRUE(answered);
    const JsonReply reply = transformed.get_future().get();
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.json, ebelge::json_string(kTransformCancelled));

    const JsonReply refused = service.call_and_wait("cancel_transform", "{}");
    EXPECT_FALSE(refused.ok);
    EXPECT_NE(refused.json.find("invalid args `ticket`"), std::string::npos) << refused.json;
}
