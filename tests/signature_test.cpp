// verify_signature and the verify verb: a document signed at test time with a test CA (openssl +
// xmlsec1), copies changed after signing, references that must never be followed, the chain
// against a temporary trust folder, and the signed documents of the corpus.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <rapidjson/document.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "commands/commands.hpp"
#include "lib/dispatch/document_replies.hpp"
#include "signature/certificate.hpp"
#include "support/files.hpp"
#include "support/documents.hpp"
#include "support/run_process.hpp"

namespace fs = std::filesystem;

namespace {

using ebelge::testing::read_file;
using ebelge::testing::write_file;

using ebelge::testing::corpus_dir;

// XDG_CONFIG_HOME for the length of a scope: the trust folder lives under it.
class ConfigHome {
public:
    // Points the variable at `dir` at once. The object must outlive the calls that depend on it,
    // because the destructor puts the old value back.
    explicit ConfigHome(const fs::path& dir) {
        // The value is copied into a string before `setenv` runs, since the pointer from `getenv`
        // may no longer hold once the variable changes.
        if (const char* old = std::getenv("XDG_CONFIG_HOME")) old_ = old;
        ::setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
    }
    // A variable that was not set before is removed again, which differs from leaving it set but
    // empty.
    ~ConfigHome() {
        if (old_) ::setenv("XDG_CONFIG_HOME", old_->c_str(), 1);
        else ::unsetenv("XDG_CONFIG_HOME");
    }

private:
    // No value means the variable was unset, so an empty string can still be restored as such.
    std::optional<std::string> old_;
};

// Calls the verifier in-process and parses its reply. Invalid, unsigned and unverifiable documents
// also arrive as ok replies, so a reply that is not ok counts as a failure here; tests that want a
// host error call the dispatcher themselves.
rapidjson::Document verify(const fs::path& file) {
    const ebelge::dispatch::JsonReply reply = ebelge::dispatch::verify_signature(file.string());
    rapidjson::Document d;
    // `Parse` on a plain pointer copies the strings into the document, so the result stays usable
    // after `reply` is gone.
    d.Parse(reply.json.c_str());
    EXPECT_TRUE(reply.ok) << reply.json;
    EXPECT_FALSE(d.HasParseError()) << reply.json;
    return d;
}

// Gives a comparable string for any JSON value. A null becomes "<0>", so a wrong type fails the
// comparison with readable text instead of tripping rapidjson's own assertion in `GetString`.
std::string str(const rapidjson::Value& v) { return v.IsString() ? v.GetString() : "<" + std::to_string(v.GetType()) + ">"; }

// The test CA, its leaf and documents signed with them; made once for the whole program.
class Signed : public ::testing::Test {
protected:
    // Signing needs several external processes, so the results are shared by the suite. The tests
    // read these files by name and must write their own variants under other names.
    static void SetUpTestSuite() {
        // `mkdtemp` writes the final name over the X characters, so this has to be a writable
        // array and not a literal.
        char tmpl[] = "/tmp/ebelge-signature-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        const std::string script = std::string(EBELGE_FIXTURES_DIR) + "/make_signed.py";
        const std::string sample = std::string(EBELGE_FIXTURES_DIR) + "/sample-invoice.xml";
        const std::string now = "now";
        // The `chain` flag decides whether the script gets `--chain`. The first two rows differ in
        // nothing else besides the name, which lets the chain test compare them directly.
        const struct {
            const char* name;
            std::string time;
            bool chain;
        } documents[] = {{"chain.xml", now, true}, {"leaf-only.xml", now, false},
                         // The leaf is valid for two days from now: long expired by then.
                         {"signed-after-expiry.xml", "2099-01-01T00:00:00+03:00", true}};
        for (const auto& d : documents) {
            const auto r = ebelge::testing::run_process(
                {"/usr/bin/env", "python3", script, dir_.string(), sample, d.name, d.time, d.chain ? "--chain" : ""});
            ASSERT_EQ(r.exit_code, 0) << r.err;
        }
        // Two configuration homes: "trusting" receives the CA below, while "empty" has the same
        // folder layout with nothing in it. A test picks one through XDG_CONFIG_HOME.
        fs::create_directories(dir_ / "trusting/telvaro-ebelge/trust");
        fs::create_directories(dir_ / "empty/telvaro-ebelge/trust");
        // DER in the trust folder, as a user might copy it from a browser.
        const auto r = ebelge::testing::run_process({"/usr/bin/env", "openssl", "x509", "-in", (dir_ / "ca.pem").string(), "-outform",
                                                     "DER", "-out", (dir_ / "trusting/telvaro-ebelge/trust/ca.cer").string()});
        ASSERT_EQ(r.exit_code, 0) << r.err;
    }
    static void TearDownTestSuite() { fs::remove_all(dir_); }

    // Static because the suite setup is static and googletest builds a new fixture object for each
    // test; an ordinary member would not carry the path over.
    static fs::path dir_;
};

fs::path Signed::dir_;

// Keeps three answers apart: whether the signature holds, whether the chain ends in a trusted
// root, and whether the certificate was valid when signing. Status stays "valid" in all five rows
// while the other two vary.
TEST_F(Signed, ChainAndValidityAtTheSigningTime) {
    // With the empty folder, the document signed with `--chain` reports "untrusted_root", and the
    // leaf-only one "incomplete". With the CA in the trust folder both are "trusted". The expired
    // row shows that a late signing time changes neither status nor chain.
    const struct {
        const char* file;
        const char* config;
        const char* chain;
        bool valid_at_signing;
    } cases[] = {
        {"chain.xml", "trusting", "trusted", true},
        {"chain.xml", "empty", "untrusted_root", true},
        {"leaf-only.xml", "trusting", "trusted", true},
        {"leaf-only.xml", "empty", "incomplete", true},
        {"signed-after-expiry.xml", "trusting", "trusted", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " with " + c.config);
        // Built anew for each row and alive during `verify`, so a row's trust folder cannot leak
        // into the next one.
        ConfigHome home(dir_ / c.config);
        const auto d = verify(dir_ / c.file);
        EXPECT_EQ(str(d["status"]), "valid") << str(d["reason"]);
        EXPECT_TRUE(d["reason"].IsNull());
        EXPECT_EQ(str(d["chain"]), c.chain) << str(d["chain_detail"]);
        // Fatal on purpose: `GetBool` on another type would hit a rapidjson assertion and end the
        // whole program.
        ASSERT_TRUE(d["certificate_valid_at_signing"].IsBool());
        EXPECT_EQ(d["certificate_valid_at_signing"].GetBool(), c.valid_at_signing);
        EXPECT_TRUE(d["certificate_digest_ok"].IsTrue());
        const auto& signer = d["signer"];
        ASSERT_TRUE(signer.IsObject());
        EXPECT_NE(str(signer["subject"]).find("CN=Örnek Ticaret A.Ş."), std::string::npos) << str(signer["subject"]);
        EXPECT_NE(str(signer["issuer"]).find("Telvaro Test Kök Sertifika"), std::string::npos);
        EXPECT_EQ(str(signer["key_type"]), "RSA");
        EXPECT_EQ(signer["key_bits"].GetInt(), 2048);
        // A SHA-256 has 32 bytes: 64 hex digits and 31 separators between the pairs make 95
        // characters.
        EXPECT_EQ(str(signer["sha256_fingerprint"]).size(), 95u);
        // The order matters beyond this test: `Change::broken_reference` uses 0 for the document
        // itself and 1 for the signed properties.
        ASSERT_EQ(d["references"].Size(), 2u);
        EXPECT_EQ(str(d["references"][0]["uri"]), "");
        EXPECT_EQ(str(d["references"][1]["uri"]), "#SignedProperties_1");
        EXPECT_EQ(str(d["references"][1]["type"]), "http://uri.etsi.org/01903#SignedProperties");
    }
}

// Replaces the first `from` after the first `after` (or from the start) with `to`.
std::function<std::string(std::string)> replace(std::string after, std::string from, std::string to) {
    // Captures by copy, because the returned function outlives the arguments. For example,
    // ("<cac:Item>", "Name>", "Name>X") puts an X right behind the first "Name>" that follows the
    // first item tag.
    return [=](std::string text) {
        const std::size_t start = after.empty() ? 0 : text.find(after);
        // If `after` is not found, `start` is npos and is passed on as the result, so `from` is
        // not searched for elsewhere in the text.
        const std::size_t at = start == std::string::npos ? start : text.find(from, start);
        if (at == std::string::npos) return std::string();  // the case does not apply: caught below
        return text.replace(at, from.size(), to);
    };
}

// An XML declaration may stand only at the very start of a document, so it has to go before the
// text is nested inside another element. Text without one comes back unchanged.
std::string strip_declaration(std::string text) {
    if (text.rfind("<?xml", 0) == 0) text.erase(0, text.find("?>") + 2);
    return text;
}

// One edit together with the failure it must cause. `apply` returns an empty string when the text
// it looks for is absent.
struct Change {
    const char* name;
    std::function<std::string(std::string)> apply;
    int broken_reference;  // index of the reference whose digest breaks; -1: the signature value
    // Set where the edit may leave the certificate unreadable: "unverifiable" is then accepted
    // too, provided the reason mentions the certificate.
    bool may_be_unverifiable = false;
};

// Changes an attacker or a careless editor might make, for any signed UBL invoice.
std::vector<Change> changes() {
    return {
        {"a digit of the payable amount",
         [](std::string text) {
             const std::size_t at = text.find("PayableAmount");
             // The search starts behind the tag's closing bracket, so a digit in an attribute is
             // not taken for the amount.
             const std::size_t digit = text.find_first_of("0123456789", text.find('>', at));
             if (at == std::string::npos) return std::string();
             // The result stays a single digit: 4 becomes 5, and 9 becomes 8. The document remains
             // well formed and just its content differs.
             text[digit] = text[digit] == '9' ? '8' : static_cast<char>(text[digit] + 1);
             return text;
         },
         0},
        {"a line's item name", replace("<cac:Item>", "Name>", "Name>X"), 0},
        {"the signing time",
         [](std::string text) {
             const std::size_t at = text.find("SigningTime>");
             if (at == std::string::npos) return std::string();
             // "SigningTime>" is 12 characters long, and 3 more reach the last digit of the year:
             // 2025 becomes 2029, and 2029 becomes 2028.
             text[at + 12 + 3] = text[at + 12 + 3] == '9' ? '8' : '9';  // a digit of the year
             return text;
         },
         1},
        {"a byte of the certificate",
         [](std::string text) {
             const std::size_t at = text.find("X509Certificate>");
             if (at == std::string::npos) return std::string();
             // Skips the 16 characters of "X509Certificate>" and goes 400 into the encoded data.
             // The certificate sits inside the signature element, which the enveloped-signature
             // transform leaves out of the document digest, so no reference breaks.
             char& c = text[at + 16 + 400];
             c = c == 'A' ? 'B' : 'A';
             return text;
         },
         -1, true},
        {"the signed-properties reference removed",
         [](std::string text) {
             // Finds the reference by its type, then searches backwards for its opening tag and
             // forwards for its end.
             const std::size_t type = text.find("Type=\"http://uri.etsi.org/01903#SignedProperties\"");
             const std::size_t start = text.rfind("<ds:Reference", type);
             const std::size_t end = text.find("</ds:Reference>", type);
             if (type == std::string::npos || start == std::string::npos || end == std::string::npos) return std::string();
             // 15 is the length of the closing tag. The remaining reference still matches its
             // digest, but the list of references is itself what the signature value signs, hence
             // -1 below.
             return text.erase(start, end + 15 - start);
         },
         -1},
        {"the signed document wrapped under a new root",
         [](std::string text) { return "<Wrapper>" + strip_declaration(text) + "</Wrapper>"; }, 0},
        {"a forged root carrying the signature, the signed original moved into an extension",
         [](std::string text) {
             // The original, unchanged, goes into a second extension of a copy whose amount differs.
             const std::string original = strip_declaration(text);
             // `original` was taken before this point, so the nested copy keeps the true amount
             // while the outer one is altered.
             const std::size_t at = text.find("PayableAmount");
             if (at == std::string::npos) return std::string();
             const std::size_t digit = text.find_first_of("0123456789", text.find('>', at));
             text[digit] = text[digit] == '9' ? '1' : '9';
             const std::size_t close = text.find("</ext:UBLExtensions>");
             if (close == std::string::npos) return std::string();
             // The inner copy would still match the digest. The verifier has to digest the outer
             // root that carries the signature, and so report reference 0 as broken.
             return text.insert(close, "<ext:UBLExtension><ext:ExtensionContent>" + original +
                                           "</ext:ExtensionContent></ext:UBLExtension>");
         },
         0},
    };
}

// Shared by the test CA document and the corpus invoice. `signed_file` is just read; each change
// overwrites the same copy in `work`. A fatal assertion ends this helper and skips the remaining
// changes, but does not end the calling test.
void expect_changes_detected(const fs::path& signed_file, const fs::path& work) {
    const std::string original = read_file(signed_file);
    for (const Change& change : changes()) {
        SCOPED_TRACE(change.name);
        const std::string changed = change.apply(original);
        // Separates an edit that found nothing to change from a verifier that missed a change.
        ASSERT_FALSE(changed.empty()) << "the change does not apply to " << signed_file;
        ASSERT_NE(changed, original);
        const fs::path copy = work / "changed.xml";
        write_file(copy, changed);
        const auto d = verify(copy);
        const std::string status = str(d["status"]);
        const std::string reason = str(d["reason"]);
        if (change.may_be_unverifiable && status == "unverifiable") {
            EXPECT_NE(reason.find("certificate"), std::string::npos) << reason;
            continue;
        }
        ASSERT_EQ(status, "invalid") << reason;
        // The cause is checked as well as the status, so an edit that is rejected for some
        // unrelated reason does not pass.
        if (change.broken_reference < 0) {
            EXPECT_NE(reason.find("signature value"), std::string::npos) << reason;
        } else {
            const auto& ref = d["references"][change.broken_reference];
            EXPECT_TRUE(ref["digest_ok"].IsFalse());
            // For a changed signing time in the test document, the reason must contain: reference
            // "#SignedProperties_1".
            EXPECT_NE(reason.find("reference \"" + str(ref["uri"]) + "\""), std::string::npos) << reason;
        }
    }
}

TEST_F(Signed, ChangesAfterSigningAreInvalid) { expect_changes_detected(dir_ / "chain.xml", dir_); }

// Sets two tripwires, a listening socket and an inotify watch, runs six altered documents through
// the verifier, and then checks that neither tripwire was touched.
TEST_F(Signed, OnlySameDocumentReferencesAreFollowed) {
    // A local server that must never see a connection, and a file that must never be opened.
    const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    ASSERT_GE(server, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // The kernel completes connections into this queue without an `accept`, so one made at any
    // time during the test would still be waiting at the end.
    ASSERT_EQ(::listen(server, 8), 0);
    // The port was left at zero for `bind`, so the system chose a free one; it is read back here
    // to build the URL.
    socklen_t length = sizeof address;
    ::getsockname(server, reinterpret_cast<sockaddr*>(&address), &length);
    const std::string http = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/invoice.xml";
    const fs::path watched = dir_ / "watched.xml";
    // Written before the watch is added, so the test's own access leaves no event. For the same
    // reason nothing below may open this file.
    write_file(watched, read_file(dir_ / "chain.xml"));
    // Non-blocking, so that the final `read` returns at once when there are no events instead of
    // hanging.
    const int inotify = ::inotify_init1(IN_NONBLOCK);
    ASSERT_GE(inotify, 0);
    ASSERT_GE(::inotify_add_watch(inotify, watched.c_str(), IN_OPEN | IN_ACCESS), 0);

    const std::string original = read_file(dir_ / "chain.xml");
    // The third URI stays within the document but names an element that the signature does not
    // refer to elsewhere. It must be refused like the two external ones.
    for (const std::string& uri : {http, "file://" + watched.string(), std::string("#SomethingElse")}) {
        SCOPED_TRACE(uri);
        // An extra reference in front, and the same URI in place of the signed-properties one.
        for (const bool in_place : {false, true}) {
            std::string text = original;
            if (in_place) {
                // Keeps two references but loses the one to the signed properties.
                text = replace("", "URI=\"#SignedProperties_1\"", "URI=\"" + uri + "\"")(text);
            } else {
                // "AAAA" decodes to three bytes and can never equal a 32-byte SHA-256. Expecting
                // "unverifiable" and not "invalid" thus shows that the URI decides, not the
                // digest.
                text = replace("", "<ds:Reference URI=\"\">",
                               "<ds:Reference URI=\"" + uri +
                                   "\"><ds:DigestMethod Algorithm=\"http://www.w3.org/2001/04/xmlenc#sha256\"/>"
                                   "<ds:DigestValue>AAAA</ds:DigestValue></ds:Reference><ds:Reference URI=\"\">")(text);
            }
            write_file(dir_ / "external.xml", text);
            const auto d = verify(dir_ / "external.xml");
            EXPECT_EQ(str(d["status"]), "unverifiable");
            EXPECT_NE(str(d["reason"]).find(uri), std::string::npos) << str(d["reason"]);
        }
    }
    EXPECT_LT(::accept(server, nullptr, nullptr), 0) << "the verifier connected to " << http;
    // Tells "no connection waiting" apart from an `accept` that failed for another reason.
    EXPECT_TRUE(errno == EAGAIN || errno == EWOULDBLOCK);
    char events[4096];
    EXPECT_LT(::read(inotify, events, sizeof events), 0) << "the verifier opened " << watched;
    ::close(inotify);
    ::close(server);
}

// Covers the outcomes besides valid and invalid: no signature, a signature the verifier declines
// to judge, and input that yields a host error.
TEST_F(Signed, UnsignedUnverifiableAndUnreadable) {
    const std::string original = read_file(dir_ / "chain.xml");
    EXPECT_EQ(str(verify(fs::path(EBELGE_FIXTURES_DIR) / "sample-invoice.xml")["status"]), "unsigned");

    const struct {
        const char* name;
        std::function<std::string(std::string)> apply;
        const char* reason;
    } cases[] = {
        {"two signatures",
         [](std::string text) {
             // The trailing space keeps the search from stopping at SignatureValue or
             // SignatureMethod. The copy goes directly behind the original, making the two
             // siblings.
             const std::size_t a = text.find("<ds:Signature ");
             const std::size_t b = text.find("</ds:Signature>") + 15;
             return text.insert(b, text.substr(a, b - a));
         },
         "more than one signature"},
        {"no certificate",
         [](std::string text) {
             const std::size_t a = text.find("<ds:KeyInfo>");
             const std::size_t b = text.find("</ds:KeyInfo>") + 13;
             return text.erase(a, b - a);
         },
         "no certificate"},
        {"an unsupported digest", replace("", "xmlenc#sha256", "xmldsig-more#md5"), "unsupported digest algorithm"},
        {"an XSLT transform",
         replace("", "<ds:Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"/>",
                 "<ds:Transform Algorithm=\"http://www.w3.org/TR/1999/REC-xslt-19991116\"/>"),
         "unsupported transform"},
        {"no enveloped-signature transform",
         replace("", "<ds:Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"/>",
                 "<ds:Transform Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>"),
         "enveloped-signature"},
    };
    // The last three edits also alter the signed reference list and would break the signature
    // value. The unsupported or absent feature must still be what is reported, not "invalid".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(dir_ / "case.xml", c.apply(original));
        const auto d = verify(dir_ / "case.xml");
        EXPECT_EQ(str(d["status"]), "unverifiable");
        EXPECT_NE(str(d["reason"]).find(c.reason), std::string::npos) << str(d["reason"]);
    }

    // Not verifiable at all: a host error, as for every command.
    write_file(dir_ / "doctype.xml", "<!DOCTYPE Invoice [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><Invoice>&x;</Invoice>");
    // Calls the dispatcher directly because `verify` expects an ok reply. The error must name the
    // DOCTYPE itself.
    const auto doctype = ebelge::dispatch::verify_signature((dir_ / "doctype.xml").string());
    EXPECT_FALSE(doctype.ok);
    EXPECT_NE(doctype.json.find("XML_PARSE_ERROR"), std::string::npos) << doctype.json;
    EXPECT_NE(doctype.json.find("DOCTYPE"), std::string::npos) << doctype.json;
    const auto missing = ebelge::dispatch::verify_signature((dir_ / "missing.xml").string());
    EXPECT_FALSE(missing.ok);
    EXPECT_NE(missing.json.find("IO_ERROR"), std::string::npos) << missing.json;
}

// Offsets are subtracted to reach UTC, fractions of a second are dropped, and a time without a
// zone is read as UTC.
TEST(SignatureTime, XmlDateTimes) {
    using ebelge::signature::parse_xml_date_time;
    EXPECT_EQ(parse_xml_date_time("1970-01-01T00:00:00Z"), std::time_t{0});
    EXPECT_EQ(parse_xml_date_time("1970-01-01T03:00:00.1234567+03:00"), std::time_t{0});
    // Outer blanks are ignored. An offset of minus one minute lies behind UTC, so 10 seconds local
    // time is 10 + 60 = 70.
    EXPECT_EQ(parse_xml_date_time(" 1970-01-01T00:00:10-00:01 "), std::time_t{70});
    EXPECT_EQ(parse_xml_date_time("1970-01-01T00:00:00"), std::time_t{0});
    // In order: empty, no time part, month 13, an incomplete offset, text after the zone, and a
    // decimal point without digits.
    for (const char* bad : {"", "1970-01-01", "1970-13-01T00:00:00Z", "1970-01-01T00:00:00+3", "1970-01-01T00:00:00Zx",
                            "1970-01-01T00:00:00."})
        EXPECT_FALSE(parse_xml_date_time(bad).has_value()) << bad;
}

// Runs the real binary and pins its exit codes: 0 when both files are valid, 1 when the list
// includes an invalid and an unsigned one, 2 when no file is given.
TEST_F(Signed, VerifyVerb) {
    ConfigHome home(dir_ / "trusting");
    fs::copy_file(dir_ / "chain.xml", dir_ / "changed-amount.xml", fs::copy_options::overwrite_existing);
    // Relies on the payable amount being the first entry of `changes()`; reordering that list
    // would change what is tested here.
    write_file(dir_ / "changed-amount.xml", changes()[0].apply(read_file(dir_ / "chain.xml")));
    const std::string cli = EBELGE_CLI_PATH;
    const auto all_valid = ebelge::testing::run_process({cli, "verify", (dir_ / "chain.xml").string(), (dir_ / "leaf-only.xml").string()});
    EXPECT_EQ(all_valid.exit_code, 0) << all_valid.out << all_valid.err;
    EXPECT_NE(all_valid.out.find("chain.xml: valid (signer: Örnek Ticaret A.Ş."), std::string::npos) << all_valid.out;
    EXPECT_EQ(all_valid.err, "");  // no progress bar when stderr is not a terminal

    const std::string sample = std::string(EBELGE_FIXTURES_DIR) + "/sample-invoice.xml";
    const auto mixed = ebelge::testing::run_process(
        {cli, "verify", "--json", (dir_ / "chain.xml").string(), (dir_ / "changed-amount.xml").string(), sample});
    EXPECT_EQ(mixed.exit_code, 1);
    // With `--json` the output is one object per line, in the order of the arguments.
    std::istringstream lines(mixed.out);
    const char* expected[] = {"valid", "invalid", "unsigned"};
    int n = 0;
    for (std::string line; std::getline(lines, line); ++n) {
        // Stops before `expected[n]` would be read past its end; the count after the loop catches
        // too few lines.
        ASSERT_LT(n, 3) << mixed.out;
        rapidjson::Document d;
        d.Parse(line.c_str());
        ASSERT_FALSE(d.HasParseError()) << line;
        EXPECT_EQ(str(d["status"]), expected[n]);
        EXPECT_TRUE(d["file"].IsString());
        // The members must exist even for the unsigned document, so a reader of the output need
        // not test for them.
        EXPECT_TRUE(d.HasMember("chain") && d.HasMember("references") && d.HasMember("signer"));
    }
    EXPECT_EQ(n, 3);
    EXPECT_EQ(ebelge::testing::run_process({cli, "verify"}).exit_code, 2);
}

// The system store: a hashed certificate folder is searched, and a bundle named in the
// environment is read; the trust folder stays empty here.
TEST_F(Signed, SystemStoreFromTheEnvironment) {
    // Both folders live beside the test CA; one gets the root, the other stays empty to rule out
    // the folder as a source.
    const fs::path hashed = dir_ / "system-hashed", empty = dir_ / "system-empty";
    fs::create_directories(hashed);
    fs::create_directories(empty);
    fs::copy_file(dir_ / "ca.pem", hashed / "ca.pem", fs::copy_options::overwrite_existing);
    // OpenSSL looks up certificates in a folder by names made from a hash of the subject. Without
    // this step ca.pem would lie there unfound.
    ASSERT_EQ(ebelge::testing::run_process({"/usr/bin/env", "openssl", "rehash", hashed.string()}).exit_code, 0);
    // Each row leaves the root reachable by one route at most: the first removes the bundle
    // variable, the second points the folder variable at an empty folder, the third does both.
    const struct {
        const char* what;
        std::vector<std::string> env;
        const char* chain;
    } cases[] = {
        {"a hashed folder holding the root", {"-u", "SSL_CERT_FILE", "SSL_CERT_DIR=" + hashed.string()}, "trusted"},
        {"a bundle holding the root", {"SSL_CERT_FILE=" + (dir_ / "ca.pem").string(), "SSL_CERT_DIR=" + empty.string()}, "trusted"},
        {"neither", {"-u", "SSL_CERT_FILE", "SSL_CERT_DIR=" + empty.string()}, "untrusted_root"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // `env` reads its options first, then assignments, then the command. The row's settings
        // must therefore come before XDG_CONFIG_HOME, as some begin with `-u`.
        std::vector<std::string> argv = {"/usr/bin/env"};
        argv.insert(argv.end(), c.env.begin(), c.env.end());
        argv.push_back("XDG_CONFIG_HOME=" + (dir_ / "empty").string());
        argv.insert(argv.end(), {EBELGE_CLI_PATH, "verify", "--json", (dir_ / "chain.xml").string()});
        const auto run = ebelge::testing::run_process(argv);
        rapidjson::Document d;
        d.Parse(run.out.c_str());
        ASSERT_FALSE(d.HasParseError()) << run.out << run.err;
        EXPECT_EQ(str(d["status"]), "valid");
        EXPECT_EQ(str(d["chain"]), c.chain) << run.out;
    }
}

// Signed corpus documents: every intact one verifies, and the same changes are caught on a real one.
const char* const kChangedAfterSigning = "despatch-temel-sevk-xslt-signed-KYI2025000001098.xml";

// Runs over real signed documents, which checks the verifier against signatures that the test
// script did not make.
TEST(SignatureCorpus, SignedDocumentsVerify) {
    EBELGE_NEEDS_CORPUS();
    const fs::path corpus = corpus_dir();
    int signed_documents = 0;
    for (const auto& entry : fs::directory_iterator(corpus)) {
        const std::string name = entry.path().filename().string();
        if (name.find("-signed-") == std::string::npos || entry.path().extension() != ".xml") continue;
        SCOPED_TRACE(name);
        ++signed_documents;
        const auto d = verify(entry.path());
        // These two hold for the re-indented document as well, since its certificate and signed
        // properties are untouched.
        EXPECT_TRUE(d["certificate_digest_ok"].IsTrue());
        EXPECT_TRUE(d["certificate_valid_at_signing"].IsTrue());
        // Debian's store holds no mali mühür root and the documents carry only the leaf.
        EXPECT_EQ(str(d["chain"]), "incomplete");
        if (name == kChangedAfterSigning) {
            // Its body was re-indented after signing (its signature value and signed properties verify).
            EXPECT_EQ(str(d["status"]), "invalid");
            EXPECT_TRUE(d["references"][0]["digest_ok"].IsFalse());
            // Together with the line above, this pins the damage to the document body alone.
            EXPECT_TRUE(d["references"][1]["digest_ok"].IsTrue());
        } else {
            EXPECT_EQ(str(d["status"]), "valid") << str(d["reason"]);
        }
    }
    // Guards against a loop that matches too little and passes without checking anything. Adding
    // or removing a signed corpus document means updating this number.
    EXPECT_EQ(signed_documents, 14);
}

// The working copies go to a temporary folder, so the corpus stays as it is. The folder is removed
// even after a fatal assertion in the helper, because that returns here.
TEST(SignatureCorpus, ChangesToARealInvoiceAreInvalid) {
    EBELGE_NEEDS_CORPUS();
    const fs::path file = corpus_dir() / "invoice-temel-satis-xslt-signed-E102022000000457.xml";
    char tmpl[] = "/tmp/ebelge-signature-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    expect_changes_detected(file, tmpl);
    fs::remove_all(tmpl);
}

}  // namespace
