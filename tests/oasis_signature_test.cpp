// OASIS UBL signatures: the signature in sig:UBLDocumentSignatures, left out of what is signed by
// the standard XPath transform. Documents are signed here and now with xmlsec1.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include <rapidjson/document.h>

#include "commands/commands.hpp"
#include "signature/verdict.hpp"
#include "support/files.hpp"
#include "support/run_process.hpp"

namespace fs = std::filesystem;
using ebelge::testing::read_file;
using ebelge::testing::run_process;
using ebelge::testing::write_file;

namespace {

// The union is larger than the node's own ancestor set only when the node lies outside the
// signature block that holds this expression. For the invoice's cbc:ID the counts are 1 > 0, so it
// is signed; for ds:SignedInfo they are 1 > 1, so it is left out. The text goes into XML as it
// stands, hence &gt; for the operator.
constexpr const char* kStandardXPath =
    "count(ancestor-or-self::sig:UBLDocumentSignatures | \n      here()/ancestor::sig:UBLDocumentSignatures[1]) &gt; "
    "count(ancestor-or-self::sig:UBLDocumentSignatures)";

// The expression is pasted in unescaped, so the caller must pass it ready for XML. Its prefixes
// resolve through the declarations on the root element. The empty DigestValue, SignatureValue and
// X509Data are places for xmlsec1 to fill when it signs.
std::string template_with(const std::string& xpath) {
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<Invoice xmlns="urn:oasis:names:specification:ubl:schema:xsd:Invoice-2"
 xmlns:cac="urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2"
 xmlns:cbc="urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2"
 xmlns:ext="urn:oasis:names:specification:ubl:schema:xsd:CommonExtensionComponents-2"
 xmlns:sig="urn:oasis:names:specification:ubl:schema:xsd:CommonSignatureComponents-2"
 xmlns:sac="urn:oasis:names:specification:ubl:schema:xsd:SignatureAggregateComponents-2"
 xmlns:ds="http://www.w3.org/2000/09/xmldsig#">
 <ext:UBLExtensions><ext:UBLExtension><ext:ExtensionContent>
  <sig:UBLDocumentSignatures><sac:SignatureInformation>
   <ds:Signature Id="sig-1">
    <ds:SignedInfo>
     <ds:CanonicalizationMethod Algorithm="http://www.w3.org/TR/2001/REC-xml-c14n-20010315"/>
     <ds:SignatureMethod Algorithm="http://www.w3.org/2001/04/xmldsig-more#rsa-sha256"/>
     <ds:Reference URI="">
      <ds:Transforms>
       <ds:Transform Algorithm="http://www.w3.org/TR/1999/REC-xpath-19991116">
        <ds:XPath>)" + xpath + R"(</ds:XPath>
       </ds:Transform>
      </ds:Transforms>
      <ds:DigestMethod Algorithm="http://www.w3.org/2001/04/xmlenc#sha256"/>
      <ds:DigestValue/>
     </ds:Reference>
    </ds:SignedInfo>
    <ds:SignatureValue/>
    <ds:KeyInfo><ds:X509Data/></ds:KeyInfo>
   </ds:Signature>
  </sac:SignatureInformation></sig:UBLDocumentSignatures>
 </ext:ExtensionContent></ext:UBLExtension></ext:UBLExtensions>
 <cbc:UBLVersionID>2.1</cbc:UBLVersionID>
 <cbc:ID>INV-2026-001</cbc:ID>
 <cbc:IssueDate>2026-01-02</cbc:IssueDate>
 <cbc:InvoiceTypeCode>380</cbc:InvoiceTypeCode>
 <cac:LegalMonetaryTotal><cbc:PayableAmount currencyID="EUR">100.00</cbc:PayableAmount></cac:LegalMonetaryTotal>
</Invoice>
)";
}

// Gives the verdict's status, or "failed: " with the cause when there is no verdict to read, so a
// failing comparison shows why. The reason is written only when the verdict has one as a string;
// otherwise the caller's text stays as it was.
std::string status_of(const std::string& path, std::string* reason = nullptr) {
    const auto checked = ebelge::commands::verify_signature(path);
    if (!checked) return "failed: " + checked.error().text();
    const std::string json = ebelge::signature::to_json(checked.value());
    rapidjson::Document verdict;
    verdict.Parse(json.c_str());
    if (!verdict.IsObject()) return "failed: " + json;
    if (reason && verdict["reason"].IsString()) *reason = verdict["reason"].GetString();
    return verdict["status"].GetString();
}

// One key and one self-signed certificate serve the whole suite. They live in dir_ beside the
// templates and signed files, so the suite setup has to finish before sign() can work, and each
// test needs its own file names.
class OasisSignature : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // A writable array, because mkdtemp replaces the six X's in place with the name it made.
        char tmpl[] = "/tmp/ebelge-oasis-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        // With -nodes the key is stored without a passphrase, so xmlsec1 can load it without
        // asking for one.
        const auto key = run_process({"/usr/bin/env", "openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout",
                                      (dir_ / "key.pem").string(), "-out", (dir_ / "cert.pem").string(), "-days", "2",
                                      "-subj", "/CN=OASIS UBL Test"});
        ASSERT_EQ(key.exit_code, 0) << key.err;
    }
    static void TearDownTestSuite() { fs::remove_all(dir_); }

    // The template signed by xmlsec1; the signed file's path.
    static std::string sign(const std::string& name, const std::string& xpath) {
        const fs::path unsigned_file = dir_ / (name + ".template.xml");
        write_file(unsigned_file, template_with(xpath));
        const fs::path signed_file = dir_ / name;
        // The certificate follows the key after a comma, which is how xmlsec1 takes the
        // certificate that belongs to a private key.
        const auto signing = run_process({"/usr/bin/env", "xmlsec1", "--sign", "--privkey-pem",
                                          (dir_ / "key.pem").string() + "," + (dir_ / "cert.pem").string(), "--output",
                                          signed_file.string(), unsigned_file.string()});
        // ASSERT_EQ cannot be used here, since it returns without a value and this method returns
        // a string.
        EXPECT_EQ(signing.exit_code, 0) << signing.err;
        return signed_file.string();
    }

    static fs::path dir_;
};

fs::path OasisSignature::dir_;

}  // namespace

TEST_F(OasisSignature, TheStandardTransformVerifiesAndAChangeIsCaught) {
    const std::string signed_file = sign("standard.xml", kStandardXPath);
    std::string reason;
    EXPECT_EQ(status_of(signed_file, &reason), "valid") << reason;

    std::string changed = read_file(signed_file);
    // The angle brackets tie the match to the element's whole content, and all 8 characters are
    // replaced by 8 others. The file stays well-formed and only the signed amount differs, so the
    // digest no longer matches. If the text were not found, replace() would throw, hence the
    // ASSERT before it.
    const auto at = changed.find(">100.00<");
    ASSERT_NE(at, std::string::npos);
    changed.replace(at, 8, ">900.00<");
    const fs::path tampered = dir_ / "tampered.xml";
    write_file(tampered, changed);
    EXPECT_EQ(status_of(tampered.string()), "invalid");
}

// xmlsec1 must sign both expressions without error, so the verdict comes from the transform and
// not from a failed signing. The first drops only the ds:Signature subtree and keeps the elements
// around it; the second is true for every node and so leaves nothing out.
TEST_F(OasisSignature, AnyOtherXPathStaysUnverifiable) {
    const char* others[] = {
        "not(ancestor-or-self::ds:Signature)",
        // The standard expression with one more condition is another expression.
        "count(ancestor-or-self::sig:UBLDocumentSignatures | here()/ancestor::sig:UBLDocumentSignatures[1]) &gt; "
        "count(ancestor-or-self::sig:UBLDocumentSignatures) or true()",
    };
    int n = 0;
    for (const char* xpath : others) {
        SCOPED_TRACE(xpath);
        std::string reason;
        // The counter gives each expression its own files, other-0.xml and other-1.xml.
        EXPECT_EQ(status_of(sign("other-" + std::to_string(n++) + ".xml", xpath), &reason), "unverifiable");
        EXPECT_NE(reason.find("unsupported transform"), std::string::npos) << reason;
    }
}
