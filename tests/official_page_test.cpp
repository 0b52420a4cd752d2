// The official page's text edits, against the cases the interface's renderer also runs.
#include "commands/official_page.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <rapidjson/document.h>
#include <sstream>
#include <string>

using ebelge::commands::wrap_official_page;

namespace {

rapidjson::Document load_cases() {
    std::ifstream in(std::string(EBELGE_FIXTURES_DIR) + "/official/page_edits.json", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    rapidjson::Document cases;
    cases.Parse(text.str().c_str());
    return cases;
}

}  // namespace

TEST(OfficialPage, TextEditsMatchTheSharedCases) {
    rapidjson::Document fixture = load_cases();
    ASSERT_TRUE(fixture.IsObject() && fixture["cases"].IsArray());
    EXPECT_EQ(std::string(fixture["styleBlock"].GetString()), ebelge::commands::kOfficialStyleBlock);
    ASSERT_GT(fixture["cases"].Size(), 0u);
    for (const auto& c : fixture["cases"].GetArray()) {
        SCOPED_TRACE(c["name"].GetString());
        EXPECT_EQ(wrap_official_page(c["input"].GetString()), c["expected"].GetString());
    }
}
