// GİB envelopes: the header, the documents cut out standalone, their files, and the CLI's verbs.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include <rapidjson/document.h>

#include "commands/commands.hpp"
#include "commands/envelope_json.hpp"
#include "model/json_writer.hpp"
#include "signature/verdict.hpp"
#include "io/file_reader.hpp"
#include "parser/envelope.hpp"
#include "parser/envelope_extraction.hpp"
#include "support/documents.hpp"
#include "support/files.hpp"
#include "support/run_process.hpp"

namespace fs = std::filesystem;
using namespace ebelge;
using ebelge::testing::corpus_file;
using ebelge::testing::read_file;
using ebelge::testing::write_file;

namespace {

// Wraps ready-made document elements in an envelope with a fixed header. The arguments are pasted
// in without escaping, so documents has to be well-formed elements with no XML declaration of
// their own, and root_declarations has to begin with a space because it lands right after the
// closing quote of the previous attribute. ElementCount says 1 whatever is passed; the
// three-document test relies on all three coming out all the same.
std::string envelope_around(const std::string& type, const std::string& element_type, const std::string& documents,
                            const std::string& root_declarations = "") {
    // Elements and the tags below it carry no prefix, and the root declares no default namespace
    // by itself, so they stand in no namespace. A default namespace passed through
    // root_declarations would change that.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<sh:StandardBusinessDocument xmlns:sh=\"http://www.unece.org/cefact/namespaces/StandardBusinessDocumentHeader\" "
           "xmlns:ef=\"http://www.efatura.gov.tr/package-namespace\"" +
           root_declarations +
           ">\n<sh:StandardBusinessDocumentHeader><sh:HeaderVersion>1.0</sh:HeaderVersion>"
           "<sh:Sender><sh:Identifier>urn:mail:defaultgb@a.com.tr</sh:Identifier>"
           "<sh:ContactInformation><sh:Contact>Gönderen A.Ş.</sh:Contact><sh:ContactTypeIdentifier>UNVAN</sh:ContactTypeIdentifier></sh:ContactInformation>"
           "<sh:ContactInformation><sh:Contact>1234567890</sh:Contact><sh:ContactTypeIdentifier>VKN_TCKN</sh:ContactTypeIdentifier></sh:ContactInformation>"
           "</sh:Sender><sh:Receiver><sh:Identifier>urn:mail:defaultpk@b.com.tr</sh:Identifier>"
           "<sh:ContactInformation><sh:Contact>9876543210</sh:Contact><sh:ContactTypeIdentifier>VKN_TCKN</sh:ContactTypeIdentifier></sh:ContactInformation>"
           "</sh:Receiver><sh:DocumentIdentification><sh:Standard>UBLTR</sh:Standard><sh:TypeVersion>1.2</sh:TypeVersion>"
           "<sh:InstanceIdentifier>0b7a1e5c-52c8-4a3b-9d6e-0c1f2a3b4c5d</sh:InstanceIdentifier><sh:Type>" +
           type +
           "</sh:Type><sh:CreationDateAndTime>2026-01-02T10:11:12</sh:CreationDateAndTime></sh:DocumentIdentification>"
           "</sh:StandardBusinessDocumentHeader>\n<ef:Package><Elements><ElementType>" +
           element_type + "</ElementType><ElementCount>1</ElementCount><ElementList>" + documents +
           "</ElementList></Elements></ef:Package></sh:StandardBusinessDocument>\n";
}

// The document's bytes from its root's start tag to its end, as they stand in the file.
std::string root_element_bytes(const std::string& text) {
    // For "<?xml?>\n<a/>\n" the first '<' at 0 is followed by '?', so the search moves on and
    // stops at 8. The last '>' is at 11, and substr(8, 4) gives "<a/>" without the declaration or
    // the final newline.
    std::size_t start = 0;
    for (;;) {
        start = text.find('<', start);
        if (start == std::string::npos) return {};
        // Reading start + 1 is within bounds even when '<' is the last character: indexing a const
        // string at its size yields the terminating NUL.
        if (text[start + 1] != '?' && text[start + 1] != '!') break;
        ++start;
    }
    // Searching from the back drops trailing whitespace but keeps whatever ends in '>', including
    // a comment after the root element.
    const std::size_t end = text.find_last_of('>');
    return text.substr(start, end - start + 1);
}

// Text that is not JSON leaves the document null instead of throwing, so callers test IsObject()
// before they look up members. Parse copies the strings into the document, which is why a
// temporary string can be passed in.
rapidjson::Document json_of(const std::string& json) {
    rapidjson::Document document;
    document.Parse(json.data(), json.size());
    return document;
}

// The reply a command's typed answer becomes at the edge: its JSON, or "failed: " and the error.
std::string parse_json(const std::string& path) {
    // The "failed: " form is not valid JSON, so json_of turns it into a null document and
    // IsObject() tells the two outcomes apart.
    const auto model = commands::parse_ebelge(path);
    return model ? model.value() : "failed: " + model.error().text();
}

// Folds success and error into one string just as parse_json does, except that the typed verdict
// still has to be serialized here.
std::string verdict_json(const std::string& path) {
    const auto verdict = commands::verify_signature(path);
    return verdict ? signature::to_json(verdict.value()) : "failed: " + verdict.error().text();
}

// Gives "" for a missing key and for a value that is not a string, so neither can be told from an
// empty string. The argument itself has to be a JSON object, because FindMember asserts on other
// types.
std::string text_at(const rapidjson::Value& object, const char* key) {
    const auto it = object.FindMember(key);
    return it != object.MemberEnd() && it->value.IsString() ? it->value.GetString() : "";
}

// What the tests compare between an inner document and its standalone copy.
struct Reading {
    // Holds the failure text instead of an id when the file could not be parsed.
    std::string id;
    // Stays empty when the model has no monetary_total object.
    std::string payable;
    // The status word of the verdict, or "?" when verification gave no JSON object.
    std::string verdict;
};

// Parses and verifies the file as two separate commands, so a failure in one still leaves the
// other's result to compare.
Reading reading_of(const std::string& path) {
    Reading out;
    const std::string parsed = parse_json(path);
    const auto model = json_of(parsed);
    if (model.IsObject()) {
        out.id = text_at(model, "id");
        // HasMember comes first because operator[] on an absent member asserts. Within the total,
        // payable_amount is expected to be an object, as text_at looks up a member in it.
        if (model.HasMember("monetary_total") && model["monetary_total"].IsObject())
            out.payable = text_at(model["monetary_total"]["payable_amount"], "value");
    } else {
        // Keeping the reason in id means a failed comparison prints it. EveryCorpusEnvelopeOpens
        // recognizes this case by "failed" at position 0.
        out.id = "failed: " + parsed;
    }
    const auto verdict = json_of(verdict_json(path));
    out.verdict = verdict.IsObject() ? text_at(verdict, "status") : "?";
    return out;
}

// Gives each test its own temporary folder: inputs are written straight into work_, and extraction
// is pointed at the "out" path below it, which SetUp names but does not create.
class EnvelopeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X characters in place, so it needs a writable, NUL-terminated
        // buffer, and tmpl holds the real folder name only after the call.
        std::string tmpl = (fs::temp_directory_path() / "ebelge-envelope-XXXXXX").string();
        // A fatal failure here makes GoogleTest skip the test body, which could not work without
        // the folder; TearDown still runs.
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        work_ = tmpl;
        folder_ = (work_ / "out").string();
    }
    void TearDown() override {
        // The error_code overload keeps a failed cleanup from throwing out of TearDown.
        std::error_code ec;
        fs::remove_all(work_, ec);
    }
    std::string write(const std::string& name, const std::string& bytes) {
        const fs::path path = work_ / name;
        write_file(path, bytes);
        return path.string();
    }
    // Repeated calls within one test extract into the same folder_, so later envelopes meet the
    // files that earlier ones left there.
    Result<OpenedEnvelope> open(const std::string& path) { return extract_from_envelope(path, ZipExtractOptions{folder_, {}}); }

    fs::path work_;
    std::string folder_;
};

}  // namespace

// Takes one sample of each envelope type through detection, header, extraction, parsing and
// verification, then looks at individual fields of two of them.
TEST_F(EnvelopeTest, EveryCorpusEnvelopeOpens) {
    EBELGE_NEEDS_CORPUS();
    struct Case {
        const char* file;
        const char* type;
        std::size_t documents;
        std::size_t accounts;
        // Null for the user envelope, which carries accounts instead of documents, so the checks
        // on paths[0] are skipped for it.
        const char* first_root;
    };
    const Case cases[] = {
        {"gib/envelope/1_SISTEM_YANITI_POSTA_KUTUSU.xml", "SYSTEMENVELOPE", 1, 0, "ApplicationResponse"},
        {"gib/envelope/2_TICARI_FATURA_ZARF.xml", "SENDERENVELOPE", 1, 0, "Invoice"},
        {"gib/envelope/2_UYGULAMA_YANITI_KABUL_ZARF.xml", "POSTBOXENVELOPE", 1, 0, "ApplicationResponse"},
        {"gib/envelope/4_KULLANICI_ACMA_ZARF.xml", "USERENVELOPE", 0, 2, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = corpus_file(c.file);
        EXPECT_TRUE(looks_like_envelope_file(path));
        const auto opened = open(path);
        // Fatal, because the lines below call value(). It leaves the whole test, so the remaining
        // cases do not run either.
        ASSERT_TRUE(opened.ok()) << opened.error().text();
        EXPECT_EQ(opened.value().header.type, c.type);
        EXPECT_FALSE(opened.value().header.instance_id.empty());
        EXPECT_FALSE(opened.value().header.sender.alias.empty());
        // A VKN has ten digits, while the personal number, the TCKN, has eleven and would not
        // pass.
        EXPECT_EQ(opened.value().header.sender.vkn.size(), 10u);
        // The count has to hold before paths[0] is read further down.
        ASSERT_EQ(opened.value().paths.size(), c.documents);
        EXPECT_EQ(opened.value().user_accounts.size(), c.accounts);
        if (c.first_root) {
            // The file name is built from a three-digit position and the root element's name
            // without its prefix, as in "/001-Invoice.xml".
            EXPECT_NE(opened.value().paths[0].find(std::string("/001-") + c.first_root + ".xml"), std::string::npos);
            const Reading inner = reading_of(opened.value().paths[0]);
            EXPECT_EQ(inner.id.rfind("failed", 0), std::string::npos) << inner.id;
            // GİB's samples carry signatures whose document digest does not match (so does the
            // package's standalone 3_UYGULAMA_YANITI_RED.xml), but the signed properties, whose
            // digest depends on every namespace in scope, still match: nothing of the envelope
            // leaked into the document.
            const auto verdict = json_of(verdict_json(opened.value().paths[0]));
            ASSERT_TRUE(verdict.IsObject());
            for (const auto& reference : verdict["references"].GetArray()) {
                // References with a "#" URI point at an element inside the document. One with an
                // empty or absent URI reads as "" here and is passed over, since the
                // whole-document digest of these samples does not match.
                if (text_at(reference, "uri").starts_with("#")) {
                    EXPECT_TRUE(reference["digest_ok"].GetBool());
                }
            }
            // The exact status is left open because of those digests; what matters is that the
            // signature could be evaluated at all.
            EXPECT_NE(inner.verdict, "unverifiable");
            struct stat st{};
            ASSERT_EQ(::stat(opened.value().paths[0].c_str(), &st), 0);
            // Masking with 0777 removes the file-type bits: a regular file of mode 0100600 becomes
            // 0600, readable and writable by its owner alone.
            EXPECT_EQ(st.st_mode & 0777, 0600u);
        }
    }
    // The loop compares counts; here the order and the contents of the accounts are checked.
    const auto users = open(corpus_file("gib/envelope/4_KULLANICI_ACMA_ZARF.xml"));
    ASSERT_TRUE(users.ok());
    EXPECT_EQ(users.value().user_accounts[1].role_code, "PK");
    EXPECT_EQ(users.value().user_accounts[1].alias, "urn:mail:defaultpk@gib.gov.tr");
    EXPECT_EQ(users.value().user_accounts[0].action, "ProcessUserAccount");
    const auto invoice = open(corpus_file("gib/envelope/2_TICARI_FATURA_ZARF.xml"));
    ASSERT_TRUE(invoice.ok());
    EXPECT_EQ(invoice.value().header.sender.title, "e-Fatura Deneme A.Ş.");
    EXPECT_EQ(invoice.value().header.receiver.alias, "urn:mail:defaultpk@gib.gov.tr");
}

// Standalone signed documents put into an envelope (its root declaring prefixes of its own) come
// out byte for byte, and read and verify exactly as the standalone files do.
TEST_F(EnvelopeTest, InnerDocumentsReadAndVerifyAsTheirStandaloneCopies) {
    EBELGE_NEEDS_CORPUS();
    // One signed here and now, so that its verdict is a real "valid".
    const auto signing = ebelge::testing::run_process({"/usr/bin/env", "python3", ebelge::testing::fixture("make_signed.py"),
                                                       work_.string(), ebelge::testing::fixture("sample-invoice.xml"),
                                                       "signed.xml", "now", "--chain"});
    // signed.xml is read below, so a failed script has to stop the test here, with its error
    // output shown.
    ASSERT_EQ(signing.exit_code, 0) << signing.err;
    // The order matters: the freshly signed file sits at index 1, where the check for "valid"
    // looks for it.
    const std::string standalone[] = {
        corpus_file("gib/appresponse/3_UYGULAMA_YANITI_RED.xml"),
        (work_ / "signed.xml").string(),
        corpus_file("gib/invoice/TEVKIFAT.xml"),
    };
    std::string inner;
    // An XML declaration is allowed only at the very start of a file, so each one is cut off
    // before the documents are joined.
    for (const std::string& path : standalone) inner += root_element_bytes(read_file(path)) + "\n";
    // The batch is labelled INVOICE although its first document comes from the application
    // response samples. The two extra prefixes are in scope for all three documents, so copying
    // either one onto a root without need would break the byte comparison below.
    const std::string envelope = write(
        "three.xml", envelope_around("SENDERENVELOPE", "INVOICE", inner,
                                     " xmlns:cbc=\"urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2\""
                                     " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""));
    const auto opened = open(envelope);
    ASSERT_TRUE(opened.ok()) << opened.error().text();
    ASSERT_EQ(opened.value().paths.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(standalone[i]);
        // Both sides go through root_element_bytes, so a different declaration or final newline
        // does not count as a difference.
        EXPECT_EQ(root_element_bytes(read_file(opened.value().paths[i])), root_element_bytes(read_file(standalone[i])));
        const Reading a = reading_of(standalone[i]);
        const Reading b = reading_of(opened.value().paths[i]);
        EXPECT_EQ(b.id, a.id);
        EXPECT_EQ(b.payable, a.payable);
        // Equality alone would also hold if both copies failed in the same way, which is why the
        // signed document is compared with a literal "valid" after the loop.
        EXPECT_EQ(b.verdict, a.verdict);
    }
    const std::string verdict = reading_of(opened.value().paths[1]).verdict;
    EXPECT_EQ(verdict, "valid");
    // Opening it again gives the same files.
    const auto again = open(envelope);
    ASSERT_TRUE(again.ok());
    // Extracting over existing files has to arrive at the same names rather than numbered
    // variants.
    EXPECT_EQ(again.value().paths, opened.value().paths);
}

// First checks the text from split_envelope in memory, then sends the same envelope through files
// and the parser to show that the result can be read.
TEST_F(EnvelopeTest, PrefixesDeclaredOnlyOnTheEnvelopeAreCarriedOntoTheDocument) {
    // The root declares none of its four prefixes. cac and cbc appear only on descendants and xsi
    // only on an attribute, so the search for used prefixes has to cover the whole subtree and
    // attribute names too.
    const std::string invoice =
        "<inv:Invoice xsi:schemaLocation=\"x y\"><cbc:UBLVersionID>2.1</cbc:UBLVersionID><cbc:CustomizationID>TR1.2</cbc:CustomizationID>"
        "<cbc:ProfileID>TEMELFATURA</cbc:ProfileID><cbc:ID>ABC2026000000001</cbc:ID>"
        "<cbc:UUID>5d9f4d0e-3a2b-4c1d-8e7f-6a5b4c3d2e1f</cbc:UUID><cbc:IssueDate>2026-01-02</cbc:IssueDate>"
        "<cbc:InvoiceTypeCode>SATIS</cbc:InvoiceTypeCode><cbc:DocumentCurrencyCode>TRY</cbc:DocumentCurrencyCode>"
        "<cac:LegalMonetaryTotal><cbc:LineExtensionAmount currencyID=\"TRY\">10</cbc:LineExtensionAmount>"
        "<cbc:TaxExclusiveAmount currencyID=\"TRY\">10</cbc:TaxExclusiveAmount><cbc:TaxInclusiveAmount currencyID=\"TRY\">12</cbc:TaxInclusiveAmount>"
        "<cbc:PayableAmount currencyID=\"TRY\">12</cbc:PayableAmount></cac:LegalMonetaryTotal></inv:Invoice>";
    const std::string text = envelope_around(
        "SENDERENVELOPE", "INVOICE", invoice,
        " xmlns:inv=\"urn:oasis:names:specification:ubl:schema:xsd:Invoice-2\""
        " xmlns:cbc=\"urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2\""
        " xmlns:cac=\"urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2\""
        " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:unused=\"urn:unused\"");
    const auto split = split_envelope(text);
    ASSERT_TRUE(split.ok()) << split.error().text();
    ASSERT_EQ(split.value().documents.size(), 1u);
    const std::string& standalone = split.value().documents[0].text;
    // The envelope declares inv, cbc, cac, xsi, but the copy is expected in alphabetical order,
    // placed before the existing attributes. As the match is contiguous, it also rules out the
    // envelope's own ef and sh among them.
    EXPECT_NE(standalone.find("<inv:Invoice xmlns:cac=\"urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2\""
                              " xmlns:cbc=\"urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2\""
                              " xmlns:inv=\"urn:oasis:names:specification:ubl:schema:xsd:Invoice-2\""
                              " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xsi:schemaLocation"),
              std::string::npos)
        << standalone;
    EXPECT_EQ(standalone.find("urn:unused"), std::string::npos);  // only what it uses

    const auto opened = open(write("prefixes.xml", text));
    ASSERT_TRUE(opened.ok()) << opened.error().text();
    const auto model = json_of(parse_json(opened.value().paths[0]));
    ASSERT_TRUE(model.IsObject());
    EXPECT_EQ(text_at(model, "id"), "ABC2026000000001");
    EXPECT_EQ(text_at(model, "document_type"), "Invoice");
}

// Each case pairs an input with an error code and a fragment of its message, so a refusal for the
// wrong reason fails as well.
TEST_F(EnvelopeTest, RefusalsNameTheProblem) {
    struct Case {
        // A borrowed pointer: the strings behind the c_str() cases are locals declared before the
        // array and outlive it.
        const char* text;
        ErrorCode code;
        const char* says;
    };
    const std::string empty = envelope_around("SENDERENVELOPE", "INVOICE", "");
    // Cutting at "<sh:" removes the XML declaration, which could not follow a DOCTYPE. What
    // remains is the envelope without documents, so the expected XmlParseError shows that the
    // DOCTYPE is refused before the missing documents are reported.
    const std::string doctype = "<!DOCTYPE x [<!ENTITY a 'b'>]>" + empty.substr(empty.find("<sh:"));
    const Case cases[] = {
        {"<Invoice xmlns=\"urn:oasis:names:specification:ubl:schema:xsd:Invoice-2\"/>", ErrorCode::Unsupported, "Not a GİB envelope"},
        {empty.c_str(), ErrorCode::NotFound, "No documents found in the envelope"},
        {doctype.c_str(), ErrorCode::XmlParseError, "DOCTYPE"},
        {"<sh:StandardBusinessDocument xmlns:sh=\"http://www.unece.org/cefact/namespaces/StandardBusinessDocumentHeader\"><a></b>", ErrorCode::XmlParseError, "Invalid XML"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto split = split_envelope(c.text);
        ASSERT_FALSE(split.ok());
        EXPECT_EQ(split.error().code, c.code);
        EXPECT_NE(split.error().message.find(c.says), std::string::npos) << split.error().message;
    }
}

// validate says what it is; open_envelope answers the page; unzip, parse, list and verify take it.
TEST_F(EnvelopeTest, CommandsAndCliVerbsTakeEnvelopes) {
    EBELGE_NEEDS_CORPUS();
    const std::string path = corpus_file("gib/envelope/2_TICARI_FATURA_ZARF.xml");
    const auto validated = commands::validate_xml(path);
    ASSERT_TRUE(validated.ok());
    const auto validation = json_of(to_json(validated.value()));
    // The command itself succeeds; being an envelope is reported in the reply as not valid plus a
    // separate envelope flag, not as an error.
    EXPECT_FALSE(validation["is_valid"].GetBool());
    EXPECT_TRUE(validation["envelope"].GetBool());

    ::setenv("TELVARO_EBELGE_EXTRACT_DIR", folder_.c_str(), 1);
    const auto opened = commands::open_envelope(path);
    ASSERT_TRUE(opened.ok()) << opened.error().text();
    const auto reply = json_of(to_json(opened.value()));
    ASSERT_TRUE(reply.IsObject());
    EXPECT_EQ(text_at(reply["envelope"], "type"), "SENDERENVELOPE");
    EXPECT_EQ(text_at(reply["envelope"]["sender"], "vkn"), "9999999999");
    // Fatal, since documents[0] is read for the comparison with the output of unzip.
    ASSERT_EQ(reply["documents"].Size(), 1u);

    const auto unzip = ebelge::testing::run_process({EBELGE_CLI_PATH, "unzip", path});
    EXPECT_EQ(unzip.exit_code, 0) << unzip.err;
    // The path printed by the separate process has to equal the one open_envelope returned, so
    // both must use the same target folder and choose the same file name.
    EXPECT_EQ(unzip.out, std::string(reply["documents"][0].GetString()) + "\n");
    const auto parse = ebelge::testing::run_process({EBELGE_CLI_PATH, "parse", path});
    EXPECT_EQ(parse.exit_code, 0) << parse.err;
    EXPECT_NE(parse.out.find("\"document_type\":\"Invoice\""), std::string::npos);
    const auto list = ebelge::testing::run_process({EBELGE_CLI_PATH, "list", "--json", path});
    EXPECT_EQ(list.exit_code, 0) << list.err;
    EXPECT_NE(list.out.find("\"number\""), std::string::npos) << list.out;
    const auto verify = ebelge::testing::run_process({EBELGE_CLI_PATH, "verify", path});
    // The inner document is named as envelope file, "!", extracted name. The exit code is not
    // checked for this sample.
    EXPECT_NE(verify.out.find("2_TICARI_FATURA_ZARF.xml!001-Invoice.xml"), std::string::npos) << verify.out;
    const auto users = ebelge::testing::run_process({EBELGE_CLI_PATH, "parse", corpus_file("gib/envelope/4_KULLANICI_ACMA_ZARF.xml")});
    // A user envelope holds no document to parse, so the verb fails and explains why on the error
    // stream.
    EXPECT_EQ(users.exit_code, 1);
    EXPECT_NE(users.err.find("user envelope"), std::string::npos) << users.err;
    ::unsetenv("TELVARO_EBELGE_EXTRACT_DIR");
}
