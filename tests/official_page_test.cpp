// The official page's text edits, against the cases the interface's renderer also runs.
#include "commands/official_page.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <rapidjson/document.h>
#include <sstream>
#include <string>
#include <vector>

#include "support/files.hpp"
#include "support/documents.hpp"
#include "support/run_process.hpp"

using ebelge::commands::wrap_official_page;

namespace {

// Checks the text edits made to an official page at two levels: wrap_official_page is called
// directly on input and expected pairs read from a JSON fixture, and the CLI's render verb is run
// as a process on documents that succeed and fail. The pairs come from load_cases, which parses
// without checking the result, so its caller must assert the document's shape before reading
// members. The render tests share a scratch folder named by process id, made before each test and
// removed after it.
rapidjson::Document load_cases() {
    const std::string text = ebelge::testing::read_file(std::string(EBELGE_FIXTURES_DIR) + "/official/page_edits.json");
    rapidjson::Document cases;
    cases.Parse(text.c_str());
    return cases;
}

}  // namespace

TEST(OfficialPage, TextEditsMatchTheSharedCases) {
    rapidjson::Document fixture = load_cases();
    ASSERT_TRUE(fixture.IsObject() && fixture["cases"].IsArray());
    // The fixture holds its own copy of the style block, so changing kOfficialStyleBlock alone
    // fails here even if no single case shows the difference.
    EXPECT_EQ(std::string(fixture["styleBlock"].GetString()), ebelge::commands::kOfficialStyleBlock);
    // With an empty list the loop below would pass without comparing anything.
    ASSERT_GT(fixture["cases"].Size(), 0u);
    for (const auto& c : fixture["cases"].GetArray()) {
        SCOPED_TRACE(c["name"].GetString());
        EXPECT_EQ(wrap_official_page(c["input"].GetString()), c["expected"].GetString());
    }
}

// The CLI's render verb: the same page, written as a standalone file.
class RenderVerb : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::path(::testing::TempDir()) / ("ebelge-render-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    static ebelge::testing::ProcessResult cli(std::vector<std::string> args) {
        args.insert(args.begin(), EBELGE_CLI_PATH);
        return ebelge::testing::run_process(args, {});
    }

    std::filesystem::path dir_;
};

TEST_F(RenderVerb, WritesTheWrappedOfficialPage) {
    const std::string out = (dir_ / "page.html").string();
    const auto written = cli({"render", ebelge::testing::fixture("invoice-signed.xml"), "-o", out});
    ASSERT_EQ(written.exit_code, 0) << written.err;
    const std::string html = ebelge::testing::read_file(out);
    // Searching for the block joined to the closing tag requires it to be the last thing in the
    // head, not merely present somewhere.
    const std::size_t style = html.find(std::string(ebelge::commands::kOfficialStyleBlock) + "</head>");
    const std::size_t wrapper = html.find("<div class=\"tv-center\">");
    EXPECT_NE(style, std::string::npos);
    EXPECT_NE(wrapper, std::string::npos);
    EXPECT_LT(style, wrapper);
    EXPECT_NE(html.find("TST2025000000003"), std::string::npos);
    EXPECT_NE(html.find("</div></body>"), std::string::npos);

    // Without -o the page goes to stdout, byte for byte the same.
    const auto printed = cli({"render", ebelge::testing::fixture("invoice-signed.xml")});
    EXPECT_EQ(printed.exit_code, 0);
    EXPECT_EQ(printed.out, html);
}

TEST_F(RenderVerb, FailuresNameTheFileAndExitWithOne) {
    struct Case { std::string file, message; } cases[] = {
        {ebelge::testing::fixture("invoice-withholding.xml"), "no embedded stylesheet"},
        {(dir_ / "missing.xml").string(), "[IO_ERROR] "},
    };
    for (const auto& c : cases) {
        const auto result = cli({"render", c.file, "-o", (dir_ / "never.html").string()});
        EXPECT_EQ(result.exit_code, 1) << c.file;
        // rfind from position 0 can match only at the very start, so a result of 0 means that
        // stderr opens with the file's path.
        EXPECT_EQ(result.err.rfind(c.file + ": ", 0), 0u) << result.err;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        EXPECT_FALSE(std::filesystem::exists(dir_ / "never.html"));
    }
    // A missing input is a usage error with its own code, 2, apart from the 1 given for a document
    // that fails.
    EXPECT_EQ(cli({"render"}).exit_code, 2);
}
