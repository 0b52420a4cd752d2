// The window's portable rules, without a display.
#include <gtest/gtest.h>

#include <string>

#include <rapidjson/document.h>

#include "lib/shell/dialogs.hpp"

using namespace ebelge::shell;

namespace {

rapidjson::Document parse(const std::string& json) {
    rapidjson::Document doc;
    doc.Parse(json.c_str(), json.size());
    EXPECT_FALSE(doc.HasParseError()) << json;
    return doc;
}

}  // namespace

TEST(SaveDialogArgs, ReadsNameFolderAndFilters) {
    using Folder = SaveDialogRequest::Folder;
    const struct {
        const char* args;
        const char* name;
        Folder folder;
        const char* path;
        size_t filters;
    } cases[] = {
        {"{}", "", Folder::Unset, "", 0},
        {R"({"defaultName":null,"defaultFolder":null})", "", Folder::Unset, "", 0},
        {R"({"defaultName":"Fatura GİB2024.pdf","defaultFolder":"documents"})", "Fatura GİB2024.pdf", Folder::Documents, "", 0},
        {R"({"defaultName":"a.xlsx","defaultFolder":"/home/u/Masaüstü","filters":[{"name":"Excel","extensions":["xlsx"]}]})",
         "a.xlsx", Folder::Path, "/home/u/Masaüstü", 1},
        // Malformed filters are left out, as in the open dialog.
        {R"({"filters":[{"extensions":["pdf"]},7,{"name":"PDF","extensions":["pdf",3]}]})", "", Folder::Unset, "", 1},
    };
    for (const auto& c : cases) {
        const auto doc = parse(c.args);
        const auto read = read_save_dialog_args(doc);
        ASSERT_TRUE(read.request) << c.args << " refused: " << read.refusal.json;
        EXPECT_EQ(read.request->default_name, c.name) << c.args;
        EXPECT_EQ(read.request->folder, c.folder) << c.args;
        EXPECT_EQ(read.request->folder_path, c.path) << c.args;
        EXPECT_EQ(read.request->filters.size(), c.filters) << c.args;
    }
    const auto doc = parse(R"({"filters":[{"name":"PDF","extensions":["pdf",3]}]})");
    const auto read = read_save_dialog_args(doc);
    ASSERT_TRUE(read.request);
    EXPECT_EQ(read.request->filters[0].name, "PDF");
    EXPECT_EQ(read.request->filters[0].extensions, std::vector<std::string>{"pdf"});
}

TEST(SaveDialogArgs, RefusesWhatIsNotANameOrAFolder) {
    const struct {
        const char* args;
        const char* refusal;
    } cases[] = {
        {"[]", R"("invalid args `defaultName` for command `save_file_dialog`: invalid type: sequence, expected an argument object")"},
        {R"({"defaultName":5})", R"("invalid args `defaultName` for command `save_file_dialog`: invalid type: integer `5`, expected a string")"},
        {R"({"defaultName":"../x/a.pdf"})", R"("invalid args `defaultName` for command `save_file_dialog`: a file name without a folder is expected")"},
        {R"({"defaultName":"a\u0000.pdf"})", R"("invalid args `defaultName` for command `save_file_dialog`: a file name without a folder is expected")"},
        {R"({"defaultFolder":"Belgeler"})", R"("invalid args `defaultFolder` for command `save_file_dialog`: expected \"documents\", an absolute path or null")"},
        {R"({"defaultFolder":""})", R"("invalid args `defaultFolder` for command `save_file_dialog`: expected \"documents\", an absolute path or null")"},
        {R"({"defaultFolder":true})", R"("invalid args `defaultFolder` for command `save_file_dialog`: invalid type: boolean `true`, expected a string")"},
    };
    for (const auto& c : cases) {
        const auto doc = parse(c.args);
        const auto read = read_save_dialog_args(doc);
        EXPECT_FALSE(read.request) << c.args;
        EXPECT_FALSE(read.refusal.ok) << c.args;
        EXPECT_EQ(read.refusal.json, c.refusal) << c.args;
    }
}

TEST(OpenDialogArgs, ReadsMultipleAndFilters) {
    auto doc = parse(R"({"multiple":true,"filters":[{"name":"e-Belge","extensions":["xml","zip"]}]})");
    auto request = read_open_dialog_args(doc);
    EXPECT_TRUE(request.multiple);
    ASSERT_EQ(request.filters.size(), 1u);
    EXPECT_EQ(request.filters[0].extensions, (std::vector<std::string>{"xml", "zip"}));
    doc = parse(R"({"multiple":"yes"})");
    EXPECT_FALSE(read_open_dialog_args(doc).multiple);
}

TEST(DialogFilters, PatternsMatchEitherCase) {
    EXPECT_EQ(any_case_pattern("xml"), "*.[xX][mM][lL]");
    EXPECT_EQ(any_case_pattern("Tar.GZ"), "*.[tT][aA][rR].[gG][zZ]");
    EXPECT_EQ(any_case_pattern("a*?[]7"), "*.[aA]\\*\\?\\[\\]7");
}
