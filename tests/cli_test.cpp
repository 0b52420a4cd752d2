// The real telvaro-ebelge-cli binary, run as a user or the interface's test driver would run it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "lib/dispatch/dispatcher.hpp"
#include "support/documents.hpp"
#include "support/run_process.hpp"

namespace fs = std::filesystem;
using ebelge::testing::ProcessResult;
using ebelge::testing::run_process;

namespace {

// Callers pass only what follows the program name; the binary's path goes in front here, which is
// why the vector is taken by value and changed. The optional input is handed to run_process along
// with the arguments.
ProcessResult cli(std::vector<std::string> args, std::string_view input = {}) {
    args.insert(args.begin(), EBELGE_CLI_PATH);
    return run_process(args, input);
}

// Builds the argument object that the host commands take, by pasting the path in unescaped. The
// path must therefore hold no double quote or backslash, or the result is no longer the JSON the
// test meant to send.
std::string file_path_args(const std::string& path) { return "{\"filePath\":\"" + path + "\"}"; }

using ebelge::testing::fixture;

// A scratch folder with an empty file and a plain text file.
class CliFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's
        // folder. Tests within one process share the name, which works because TearDown removes
        // the folder before the next SetUp creates it again.
        dir_ = fs::path(::testing::TempDir()) / ("ebelge-cli-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        std::ofstream(path("empty.xml")).close();
        // The unnamed stream is destroyed at the end of the statement, which flushes and closes
        // the file before any child process reads it.
        std::ofstream(path("notes.txt")) << "just some text, not an archive\n";
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string path(const char* name) const { return (dir_ / name).string(); }

    fs::path dir_;
};

// Bad input does not throw: the document comes back null with its parse error set, so callers must
// check HasParseError or IsObject before reading members. RapidJSON's default parse also rejects
// anything but whitespace after the first value, so two values in one text count as an error.
rapidjson::Document parse_json(const std::string& text) {
    rapidjson::Document document;
    document.Parse(text.c_str());
    return document;
}

}  // namespace

TEST(Cli, VersionAndHelp) {
    const ProcessResult version = cli({"--version"});
    EXPECT_EQ(version.exit_code, 0);
    EXPECT_EQ(version.out, "telvaro-ebelge-cli 1.0.0\n");

    const ProcessResult help = cli({"--help"});
    EXPECT_EQ(help.exit_code, 0);
    // Each verb is searched with a line break and two spaces before it and a space after, so it
    // has to stand as an entry of its own; a mention inside a sentence does not count.
    for (const char* verb : {"invoke", "serve", "parse", "validate", "xslt", "unzip"}) {
        EXPECT_NE(help.out.find(std::string("\n  ") + verb + " "), std::string::npos) << verb;
    }
    // Every host command that invoke accepts is named.
    for (const std::string& command : ebelge::dispatch::host_operations().permitted_names()) {
        // The names come from the dispatcher itself, so a command permitted there but left out of
        // the help text fails here.
        EXPECT_NE(help.out.find(command), std::string::npos) << command;
    }
    EXPECT_NE(help.out.find("transform_xslt"), std::string::npos);

    // Misuse of the command line exits with 2: no verb, an unknown verb, or invoke without a
    // command. A command that runs and fails exits with 1, as the table in the next test shows.
    EXPECT_EQ(cli({}).exit_code, 2);
    EXPECT_EQ(cli({"frobnicate"}).exit_code, 2);
    EXPECT_EQ(cli({"invoke"}).exit_code, 2);
}

TEST_F(CliFiles, InvokeAnswersTheCommandEdgeCases) {
    const std::string missing = path("no-such-file.xml");
    // Each row gives the start and, where set, the end of the expected output, leaving the
    // system's message text between them free. A missing or empty file makes parse_ebelge exit
    // with 1, but validate_xml exits with 0, because there an unreadable file is a result with
    // is_valid false and not a failed command.
    const struct { std::string command, args; int exit_code; std::string out_prefix, out_suffix; } cases[] = {
        {"parse_ebelge", file_path_args(path("empty.xml")), 1, "\"[EMPTY_FILE] File is empty\"\n", ""},
        {"parse_ebelge", file_path_args(missing), 1, "\"[IO_ERROR] ", " (os error 2)\"\n"},
        {"extract_xslt", file_path_args(missing), 1, "\"[IO_ERROR] ", " (os error 2)\"\n"},
        {"extract_xslt", file_path_args(path("empty.xml")), 1, "\"[EMPTY_FILE] File is empty\"\n", ""},
        {"extract_from_zip", file_path_args(path("notes.txt")), 1,
         "\"[ZIP_ERROR] invalid Zip archive: Could not find EOCD\"\n", ""},
        {"validate_xml", file_path_args(missing), 0,
         "{\"is_valid\":false,\"document_type\":null,\"error\":\"Failed to read file: [IO_ERROR] ", " (os error 2)\"}\n"},
        {"validate_xml", file_path_args(path("empty.xml")), 0,
         "{\"is_valid\":false,\"document_type\":null,\"error\":\"Failed to read file: [EMPTY_FILE] File is empty\"}\n", ""},
        {"parse_ebelge", "{}", 1,
         "\"invalid args `filePath` for command `parse_ebelge`: command parse_ebelge missing required key filePath\"\n", ""},
        {"extract_from_zip", R"({"path":"a.zip"})", 1,
         "\"invalid args `filePath` for command `extract_from_zip`: command extract_from_zip missing required key filePath\"\n",
         ""},
        {"open_file", file_path_args(missing), 1, "\"Command open_file not found\"\n", ""},
        {"parse_ebelge", "{\"filePath\":", 1, "\"invalid args for command `parse_ebelge`: not a JSON value: ", "\"\n"},
    };
    for (const auto& c : cases) {
        // All rows share the assertions below, so the trace is what tells which row failed.
        SCOPED_TRACE(c.command + " " + c.args);
        const ProcessResult result = cli({"invoke", c.command, c.args});
        EXPECT_EQ(result.exit_code, c.exit_code);
        // rfind with position 0 can match only at the very start, so this is a starts-with test:
        // it gives 0 or npos.
        EXPECT_EQ(result.out.rfind(c.out_prefix, 0), 0u) << result.out;
        if (!c.out_suffix.empty()) {
            // Without this guard, output shorter than the suffix would make the unsigned
            // subtraction wrap and substr throw.
            ASSERT_GE(result.out.size(), c.out_suffix.size());
            EXPECT_EQ(result.out.substr(result.out.size() - c.out_suffix.size()), c.out_suffix) << result.out;
        }
        // Every reply is exactly one JSON value and a line end.
        EXPECT_FALSE(parse_json(result.out).HasParseError()) << result.out;
    }
}

TEST(Cli, InvokeParsesADocument) {
    const ProcessResult result = cli({"invoke", "parse_ebelge", file_path_args(fixture("invoice-signed.xml"))});
    ASSERT_EQ(result.exit_code, 0) << result.out;
    const rapidjson::Document model = parse_json(result.out);
    ASSERT_TRUE(model.IsObject()) << result.out;
    // RapidJSON keeps members in the order of the text, so this pins document_type as the first
    // key of the model, not merely a key that is present.
    EXPECT_STREQ(model.MemberBegin()->name.GetString(), "document_type");
    EXPECT_STREQ(model["document_type"].GetString(), "Invoice");
}

// Sends the whole batch as one input and files the replies by id, so the checks do not depend on
// the order in which replies arrive.
TEST_F(CliFiles, ServeAnswersEveryRequestByIdAndSurvivesBadLines) {
    const std::string missing = path("no-such-file.xml");
    std::string input;
    // The raw literal ends in a quote that belongs to the JSON and opens the path; the ordinary
    // literal after the path closes it again.
    input += R"({"id":1,"cmd":"validate_xml","args":{"filePath":")" + missing + "\"}}\n";
    input += R"({"id":"two","cmd":"parse_ebelge","args":{}})" "\n";
    input += "this is not json\n";
    // An empty line gets no reply. One answered with a null id would collide with the reply to the
    // bad line above and fail the duplicate check.
    input += "\n";
    input += R"({"id":3,"cmd":"nope","args":{"filePath":"x"}})" "\n";
    // This line ends in a carriage return and line feed, and must still parse as an ordinary
    // request.
    input += R"({"id":4,"cmd":"parse_ebelge","args":{"filePath":")" + path("empty.xml") + "\"}}\r\n";
    // The request has no cmd but a readable id, so its error must come back under 5 and not under
    // null.
    input += R"({"id":5,"args":{}})" "\n";
    for (int id = 100; id < 140; ++id) {
        input += "{\"id\":" + std::to_string(id) + R"(,"cmd":"extract_xslt","args":{"filePath":")" + missing + "\"}}\n";
    }
    input += R"({"id":6,"cmd":"validate_xml","args":{"filePath":")" + path("empty.xml") + "\"}}";  // no final line end

    const ProcessResult result = cli({"serve"}, input);
    EXPECT_EQ(result.exit_code, 0) << result.err;

    std::map<std::string, std::pair<bool, std::string>> replies;  // id -> ok, value
    std::size_t start = 0;
    // Takes only lines closed by a line feed. Afterwards start is one past the last line feed, so
    // any unfinished tail shows up in the size comparison below the loop.
    for (std::size_t end; (end = result.out.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = result.out.substr(start, end - start);
        const rapidjson::Document reply = parse_json(line);
        ASSERT_TRUE(reply.IsObject()) << line;
        ASSERT_TRUE(reply.HasMember("id") && reply.HasMember("ok") && reply.HasMember("value")) << line;
        const auto& id = reply["id"];
        // Ids of different JSON types become one kind of text key: null gives "null", a string
        // stays as it is, and 100 gives "100".
        const std::string key = id.IsNull() ? "null" : id.IsString() ? id.GetString() : std::to_string(id.GetInt());
        const auto& value = reply["value"];
        // emplace refuses a key that is already there, so a second reply to one id fails here. A
        // value that is not a string is stored as its whole line, which lets the later check
        // search it for is_valid.
        ASSERT_TRUE(replies
                        .emplace(key, std::make_pair(reply["ok"].GetBool(),
                                                     value.IsString() ? value.GetString() : line))
                        .second)
            << "answered twice: " << line;
    }
    EXPECT_EQ(start, result.out.size()) << "the output ends with a whole line";
    // Seven replies are for ids 1, two, null, 3, 4, 5 and 6, and forty for 100 to 139. The count
    // is asserted before the lookups because operator[] on the map would quietly insert an empty
    // entry for a missing id.
    ASSERT_EQ(replies.size(), 7u + 40u);

    // ok says that the command ran, not that the document is valid: this reply has ok true and
    // is_valid false.
    EXPECT_TRUE(replies["1"].first);
    EXPECT_NE(replies["1"].second.find("\"is_valid\":false"), std::string::npos);
    EXPECT_EQ(replies["two"], std::make_pair(false, std::string("invalid args `filePath` for command `parse_ebelge`: "
                                                                "command parse_ebelge missing required key filePath")));
    EXPECT_FALSE(replies["null"].first);
    EXPECT_EQ(replies["null"].second.rfind("malformed request line: ", 0), 0u) << replies["null"].second;
    EXPECT_EQ(replies["3"], std::make_pair(false, std::string("Command nope not found")));
    EXPECT_EQ(replies["4"], std::make_pair(false, std::string("[EMPTY_FILE] File is empty")));
    EXPECT_EQ(replies["5"], std::make_pair(false, std::string("malformed request line: \"cmd\" must be a string")));
    EXPECT_TRUE(replies["6"].first);
    for (int id = 100; id < 140; ++id) {
        const auto& reply = replies[std::to_string(id)];
        EXPECT_FALSE(reply.first);
        EXPECT_EQ(reply.second.rfind("[IO_ERROR] ", 0), 0u) << reply.second;
    }
}

TEST_F(CliFiles, ValidateSaysPerFileAndFailsIfAnyIsInvalid) {
    const std::string invoice = fixture("invoice-withholding.xml");
    const std::string despatch = fixture("despatch-advice.xml");
    const ProcessResult good = cli({"validate", invoice, despatch});
    EXPECT_EQ(good.exit_code, 0) << good.out;
    // Comparing the full output pins one line per file, in the order of the arguments, and nothing
    // else.
    EXPECT_EQ(good.out, invoice + ": valid (Invoice)\n" + despatch + ": valid (DespatchAdvice)\n");

    const std::string credit_note = path("credit-note.xml");
    // A bare root element in the CreditNote namespace is enough to be reported valid; no content
    // is needed for this verdict.
    std::ofstream(credit_note) << R"(<CreditNote xmlns="urn:oasis:names:specification:ubl:schema:xsd:CreditNote-2"/>)";
    const std::string order = path("order.xml");
    std::ofstream(order) << "<Order xmlns='urn:oasis:names:specification:ubl:schema:xsd:Order-2'/>";
    // The valid file comes first and the exit code is still 1, and all three files get their line,
    // so an invalid one does not stop the run.
    const ProcessResult bad = cli({"validate", credit_note, order, path("empty.xml")});
    EXPECT_EQ(bad.exit_code, 1);
    EXPECT_NE(bad.out.find(credit_note + ": valid (CreditNote)\n"), std::string::npos) << bad.out;
    EXPECT_NE(bad.out.find(order + ": invalid: Unrecognized document type: namespace='"), std::string::npos) << bad.out;
    EXPECT_NE(bad.out.find(path("empty.xml") + ": invalid: Failed to read file: [EMPTY_FILE] File is empty\n"),
              std::string::npos)
        << bad.out;
}

// parse prints one model line per document, whatever its kind.
TEST_F(CliFiles, ParseReadsEveryKind) {
    EBELGE_NEEDS_CORPUS();
    const std::string dir = (ebelge::testing::corpus_dir() / "more-kinds").string();
    const std::vector<std::pair<std::string, std::string>> files = {
        {dir + "/creditnote-emm-earsivbelge-xslt-MUH2022000086470.xml", "CreditNote"},
        {dir + "/receiptadvice-temelirsaliye-short-oversupply-xslt-UG22020000000021.xml", "ReceiptAdvice"},
        {dir + "/appresponse-red-ticarifatura-GIB2009000000002.xml", "ApplicationResponse"},
    };
    std::vector<std::string> args = {"parse"};
    for (const auto& f : files) args.push_back(f.first);
    const ProcessResult parsed = cli(args);
    EXPECT_EQ(parsed.exit_code, 0) << parsed.err;
    // Walks the output line by line next to the arguments: the first line must be the model of the
    // first file, and so on. Here at marks the start of the next unread line.
    std::size_t at = 0;
    for (const auto& f : files) {
        const auto end = parsed.out.find('\n', at);
        ASSERT_NE(end, std::string::npos) << parsed.out.substr(0, 300);
        const rapidjson::Document d = parse_json(parsed.out.substr(at, end - at));
        ASSERT_TRUE(d.IsObject()) << f.first;
        EXPECT_EQ(std::string(d["document_type"].GetString()), f.second);
        at = end + 1;
    }
    const ProcessResult xslt = cli({"xslt", files[0].first});
    EXPECT_EQ(xslt.exit_code, 0) << xslt.err;
    EXPECT_NE(xslt.out.find("<xsl:stylesheet"), std::string::npos);
}

TEST_F(CliFiles, ParseAndUnzipReportFailuresOnStderr) {
    const ProcessResult parse = cli({"parse", path("empty.xml")});
    EXPECT_EQ(parse.exit_code, 1);
    EXPECT_EQ(parse.out, "");
    // The verbs report a failure as plain text on stderr after the file's path, while invoke
    // writes it as a JSON string on stdout.
    EXPECT_EQ(parse.err, path("empty.xml") + ": [EMPTY_FILE] File is empty\n");

    const ProcessResult unzip = cli({"unzip", path("notes.txt")});
    EXPECT_EQ(unzip.exit_code, 1);
    EXPECT_EQ(unzip.err, path("notes.txt") + ": [ZIP_ERROR] invalid Zip archive: Could not find EOCD\n");
}

TEST_F(CliFiles, XsltWritesTheEmbeddedStylesheet) {
    const std::string document = fixture("invoice-stylesheet.xml");
    const ProcessResult invoked = cli({"invoke", "extract_xslt", file_path_args(document)});
    ASSERT_EQ(invoked.exit_code, 0) << invoked.out;
    const rapidjson::Document data = parse_json(invoked.out);
    ASSERT_TRUE(data.IsObject()) << invoked.out;
    // Passing the length keeps the full string even if it holds a zero character. This copy,
    // obtained through invoke, is the reference for both forms of the xslt verb below.
    const std::string stylesheet(data["xslt_content"].GetString(), data["xslt_content"].GetStringLength());

    const ProcessResult to_file = cli({"xslt", document, "-o", path("out.xslt")});
    EXPECT_EQ(to_file.exit_code, 0) << to_file.err;
    // Binary mode keeps line ends as they were written, so the comparison is byte for byte.
    std::ifstream written(path("out.xslt"), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(written), {}), stylesheet);

    const ProcessResult to_stdout = cli({"xslt", document});
    EXPECT_EQ(to_stdout.exit_code, 0);
    // Equality also means that stdout gets no extra line end or message around the stylesheet.
    EXPECT_EQ(to_stdout.out, stylesheet);

    // A document without a stylesheet is a failed run and exits with 1; a bad option or a missing
    // option value is misuse and exits with 2.
    const ProcessResult none = cli({"xslt", fixture("invoice-withholding.xml")});
    EXPECT_EQ(none.exit_code, 1);
    EXPECT_NE(none.err.find("no embedded stylesheet"), std::string::npos) << none.err;
    const ProcessResult unknown = cli({"xslt", document, "--bogus"});
    EXPECT_EQ(unknown.exit_code, 2);
    EXPECT_EQ(unknown.err.rfind("telvaro-ebelge-cli xslt: unknown option '--bogus'\n", 0), 0u) << unknown.err;
    const ProcessResult no_value = cli({"xslt", document, "-o"});
    EXPECT_EQ(no_value.exit_code, 2);
    EXPECT_EQ(no_value.err.rfind("telvaro-ebelge-cli xslt: option '-o' needs a value\n", 0), 0u) << no_value.err;
}

// check: counts then findings per document, --json one record each; exit 1 when any has an error.
TEST_F(CliFiles, CheckGivesCountsThenFindingsAndFailsOnAnError) {
    EBELGE_NEEDS_CORPUS();
    const std::string otv = (ebelge::testing::corpus_dir() / "gib" / "invoice" / "OTV.xml").string();
    const std::string clean =
        (ebelge::testing::corpus_dir() / "invoice-temel-satis-30lines-xslt-signed-ISK2021000005456.xml").string();

    const ProcessResult ok = cli({"check", clean});
    EXPECT_EQ(ok.exit_code, 0) << ok.out << ok.err;
    // The match stops at the comma after the error count, so the counts that follow may vary
    // without failing the test.
    EXPECT_EQ(ok.out.rfind(clean + ": ok (0 errors,", 0), 0u) << ok.out;

    const ProcessResult slip = cli({"check", clean, otv});
    EXPECT_EQ(slip.exit_code, 1);
    // The position of this document's own line is kept, and the findings are searched from there
    // on, so text printed earlier for the other document cannot satisfy them.
    const std::size_t at = slip.out.find(otv + ": errors (");
    ASSERT_NE(at, std::string::npos) << slip.out;
    EXPECT_NE(slip.out.find("  error arith.tax-inclusive at Invoice/LegalMonetaryTotal/TaxInclusiveAmount", at), std::string::npos)
        << slip.out;
    // The declared total is 2.02 above the computed one (9718.48 - 9716.46), and the finding must
    // show both amounts.
    EXPECT_NE(slip.out.find("[declared 9718.48, computed 9716.46]", at), std::string::npos) << slip.out;

    const ProcessResult json = cli({"check", "--json", otv, path("empty.xml")});
    EXPECT_EQ(json.exit_code, 1);
    std::vector<std::string> lines;
    for (std::size_t start = 0, end; (end = json.out.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(json.out.substr(start, end - start));
    // Must hold before the lines are indexed. The unreadable file still gets a record of its own,
    // with an error member, so two arguments give two lines.
    ASSERT_EQ(lines.size(), 2u) << json.out;
    const rapidjson::Document first = parse_json(lines[0]);
    ASSERT_TRUE(first.IsObject()) << lines[0];
    EXPECT_EQ(std::string(first["file"].GetString()), otv);
    EXPECT_EQ(std::string(first["status"].GetString()), "errors");
    EXPECT_GE(first["counts"]["errors"].GetInt(), 1);
    const rapidjson::Document second = parse_json(lines[1]);
    ASSERT_TRUE(second.IsObject() && second.HasMember("error")) << lines[1];

    EXPECT_EQ(cli({"check"}).exit_code, 2);
}
