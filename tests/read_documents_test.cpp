// read_documents: several paths in one call, each entry exactly the bridge's answer to
// read_document for its path, a call bounded in documents and in size, the rest asked again.
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "commands/read_documents.hpp"
#include "lib/dispatch/dispatcher.hpp"
#include "model/json_writer.hpp"
#include "support/documents.hpp"
#include "support/files.hpp"

namespace {

namespace fs = std::filesystem;
using ebelge::dispatch::Dispatcher;
using ebelge::dispatch::document_operations;

struct Scratch {
    fs::path dir;
    Scratch() {
        std::string tmpl = (fs::temp_directory_path() / "ebelge-read-documents-XXXXXX").string();
        if (::mkdtemp(tmpl.data()) != nullptr) dir = tmpl;
    }
    ~Scratch() {
        std::error_code ec;
        if (!dir.empty()) fs::remove_all(dir, ec);
    }
    std::string write(const std::string& name, const std::string& bytes) const {
        ebelge::testing::write_file(dir / name, bytes);
        return (dir / name).string();
    }
};

std::string paths_args(const std::vector<std::string>& paths, std::size_t from) {
    std::vector<std::string> rest(paths.begin() + static_cast<std::ptrdiff_t>(from), paths.end());
    return "{\"filePaths\":" + ebelge::json_string_array(rest) + "}";
}

// What the window's bridge answers to read_document {filePath} alone.
std::string single_answer(const Dispatcher& host, const std::string& path) {
    const auto reply = host.dispatch("read_document", "{\"filePath\":" + ebelge::json_string(path) + "}");
    return std::string("{\"ok\":") + (reply.ok ? "true" : "false") + ",\"value\":" + reply.json + "}";
}

// Asks read_documents for `paths` until every one is answered; checks each call's reply against
// the single answers byte for byte and gives back how many entries each call held.
std::vector<std::size_t> read_all(const Dispatcher& host, const std::vector<std::string>& paths) {
    std::vector<std::size_t> calls;
    std::size_t from = 0;
    while (from < paths.size()) {
        const auto reply = host.dispatch("read_documents", paths_args(paths, from));
        EXPECT_TRUE(reply.ok) << reply.json.substr(0, 200);
        rapidjson::Document parsed;
        parsed.Parse(reply.json.data(), reply.json.size());
        EXPECT_TRUE(!parsed.HasParseError() && parsed.IsArray()) << reply.json.substr(0, 200);
        if (parsed.HasParseError() || !parsed.IsArray() || parsed.Empty()) {
            ADD_FAILURE() << "no entry for " << paths[from];
            break;
        }
        std::string expected = "[";
        for (rapidjson::SizeType i = 0; i < parsed.Size(); ++i) {
            if (i > 0) expected += ',';
            expected += single_answer(host, paths[from + i]);
        }
        expected += ']';
        EXPECT_TRUE(reply.json == expected) << "the call from " << paths[from] << " answers otherwise than read_document";
        calls.push_back(parsed.Size());
        from += parsed.Size();
    }
    return calls;
}

TEST(ReadDocuments, EachEntryIsReadDocumentsAnswerInOrderWithUnreadableFilesAmongThem) {
    const Scratch scratch;
    ASSERT_FALSE(scratch.dir.empty());
    const Dispatcher host(document_operations());
    std::vector<std::string> fixtures;
    for (const fs::path& p : ebelge::testing::xml_files(EBELGE_FIXTURES_DIR)) fixtures.push_back(p.string());
    // The small fixtures, more of them than a call takes (the same file again and again), then the
    // corpus when there is one.
    std::vector<std::string> paths;
    while (paths.size() < 40) paths.insert(paths.end(), fixtures.begin(), fixtures.end());
    if (!ebelge::testing::corpus_dir().empty())
        for (const fs::path& p : ebelge::testing::xml_files(ebelge::testing::corpus_dir())) paths.push_back(p.string());
    const std::vector<std::string> unreadable = {
        (scratch.dir / "missing.xml").string(),
        scratch.write("broken.xml", "<Invoice><cbc:ID>1</Invoice"),
        scratch.write("empty.xml", ""),
        scratch.dir.string(),  // a folder
        scratch.write("other-root.xml", "<Catalogue xmlns='urn:x'/>"),
    };
    paths.insert(paths.begin() + 3, unreadable.begin(), unreadable.end());

    const std::vector<std::size_t> calls = read_all(host, paths);
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls.front(), 32u);  // the count bound, then the rest in the next call
    for (std::size_t n : calls) EXPECT_LE(n, 32u);

    // The unreadable files answer in their places, as read_document does, and the call goes on.
    const auto reply = host.dispatch("read_documents", paths_args(paths, 0));
    rapidjson::Document parsed;
    parsed.Parse(reply.json.c_str());
    ASSERT_TRUE(parsed.IsArray() && parsed.Size() > 3 + unreadable.size());
    for (std::size_t i = 0; i < unreadable.size(); ++i) {
        const auto& value = parsed[static_cast<rapidjson::SizeType>(3 + i)]["value"];
        EXPECT_FALSE(value["validation"]["is_valid"].GetBool()) << unreadable[i];
        EXPECT_TRUE(value["document"].IsNull()) << unreadable[i];
    }
    EXPECT_TRUE(parsed[2]["value"]["validation"]["is_valid"].GetBool());
    EXPECT_TRUE(parsed[static_cast<rapidjson::SizeType>(3 + unreadable.size())]["value"]["validation"]["is_valid"].GetBool());
}

TEST(ReadDocuments, ALargeReplyEndsTheCallAndALargeFileComesAlone) {
    const Scratch scratch;
    ASSERT_FALSE(scratch.dir.empty());
    const Dispatcher host(document_operations());
    // The invoice with its stylesheet, grown past the call's 4 MiB by a comment: its reply (which
    // carries the document's text for the official view) is as large.
    std::string text = ebelge::testing::read_file(ebelge::testing::fixture("invoice-stylesheet.xml"));
    const std::size_t body = text.find("?>") + 2;
    ASSERT_GT(body, 2u);
    text.insert(body, "\n<!--" + std::string(std::size_t(5) << 20, 'x') + "-->");
    const std::string large = scratch.write("large.xml", text);
    const std::string small = ebelge::testing::fixture("sample-invoice.xml");
    const std::string other = ebelge::testing::fixture("despatch-advice.xml");

    // Not joined to what comes before it, and nothing joined after it.
    EXPECT_EQ(read_all(host, {small, other, large, small, other}), (std::vector<std::size_t>{2, 1, 2}));

    // Tighter bounds, straight on the command: a count, and a size the first reply already fills.
    const std::vector<std::string> three = {small, other, small};
    EXPECT_EQ(ebelge::commands::read_documents(three, {2, std::size_t(4) << 20}).size(), 2u);
    const auto one = ebelge::commands::read_documents(three, {32, 1});
    ASSERT_EQ(one.size(), 1u);  // the first is always read, however large
    EXPECT_FALSE(one[0].exception);
    EXPECT_EQ(single_answer(host, small), "{\"ok\":true,\"value\":" + one[0].json + "}");
    EXPECT_TRUE(ebelge::commands::read_documents(std::vector<std::string>{}).empty());
}

TEST(ReadDocuments, RefusesWhatIsNoListOfPaths) {
    const Dispatcher host(document_operations());
    EXPECT_EQ(host.dispatch("read_documents", "{\"filePaths\":[]}").json, "[]");
    for (const char* args : {"{}", "{\"filePaths\":\"a.xml\"}", "{\"filePaths\":[\"a.xml\",1]}"}) {
        const auto reply = host.dispatch("read_documents", args);
        EXPECT_FALSE(reply.ok) << args;
        EXPECT_NE(reply.json.find("invalid args `filePaths` for command `read_documents`"), std::string::npos) << reply.json;
    }
}

}  // namespace
