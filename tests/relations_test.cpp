// What a document refers to and carries: references, a response's status lines, attachments.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include <rapidjson/document.h>

#include "commands/commands.hpp"
#include "commands/relations.hpp"
#include "io/file_reader.hpp"
#include "parser/base64.hpp"
#include "parser/relations_reader.hpp"
#include "support/documents.hpp"
#include "support/files.hpp"
#include "support/run_process.hpp"

namespace fs = std::filesystem;
using namespace ebelge;
using ebelge::testing::corpus_file;
using ebelge::testing::read_file;
using ebelge::testing::write_file;

namespace {

// Reads the file as text, parses it, then hands the tree to read_relations. The checks are EXPECT
// and not ASSERT because ASSERT returns without a value, which a function with a result cannot do.
DocumentRelations relations_of(const std::string& path) {
    auto text = read_xml_file(path);
    EXPECT_TRUE(text.ok());
    xml::Document tree;
    EXPECT_TRUE(tree.load(text.value()).ok());
    return read_relations(tree);
}

// The pointer reaches into the caller's references, so the DocumentRelations must be kept in a
// named variable while the result is used. When several references share a role the first in list
// order wins, and nullptr means no reference has it.
const RelatedDocument* find_role(const DocumentRelations& relations, std::string_view role) {
    for (const RelatedDocument& r : relations.references)
        if (r.role == role) return &r;
    return nullptr;
}

// An invoice carrying one attachment with the given bytes, name and declared type.
std::string invoice_with_attachment(const std::string& base64, const std::string& name, const std::string& mime) {
    // The arguments are pasted in as they are, without XML escaping, so a name or type containing
    // a quote, an ampersand or an angle bracket would break the document. Base64 text uses none of
    // these characters. The description is fixed, and the executable test reads it back.
    return "<Invoice xmlns=\"urn:oasis:names:specification:ubl:schema:xsd:Invoice-2\" "
           "xmlns:cac=\"urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2\" "
           "xmlns:cbc=\"urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2\">"
           "<cbc:ID>ABC2026000000001</cbc:ID><cbc:InvoiceTypeCode>SATIS</cbc:InvoiceTypeCode>"
           "<cac:AdditionalDocumentReference><cbc:ID>1</cbc:ID><cbc:DocumentDescription>Sözleşme</cbc:DocumentDescription>"
           "<cac:Attachment><cbc:EmbeddedDocumentBinaryObject encodingCode=\"Base64\" filename=\"" +
           name + "\" mimeCode=\"" + mime + "\">" + base64 +
           "</cbc:EmbeddedDocumentBinaryObject></cac:Attachment></cac:AdditionalDocumentReference></Invoice>";
}

// Gives each test an empty folder of its own, so tests can use fixed names such as saved.png and
// can count what was written without seeing another test's files.
class AttachmentTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "ebelge-attachment-XXXXXX").string();
        // mkdtemp replaces the six X characters inside the buffer itself, which is why the
        // template is a mutable string and work_ is only set from it afterwards. A failure here is
        // fatal, and gtest then skips the test body.
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        work_ = tmpl;
    }
    void TearDown() override {
        // With an error code, remove_all reports a failed removal there instead of throwing out of
        // TearDown.
        std::error_code ec;
        fs::remove_all(work_, ec);
    }
    std::size_t files_under(const fs::path& folder) {
        std::size_t n = 0;
        std::error_code ec;
        // Opening a folder that does not exist sets the error code and yields the end iterator, so
        // the count is zero. Tests can therefore ask about a target folder without knowing whether
        // it was created.
        for (auto it = fs::recursive_directory_iterator(folder, ec); it != fs::recursive_directory_iterator(); ++it) {
            if (it->is_regular_file()) ++n;
        }
        return n;
    }
    fs::path work_;
};

}  // namespace

TEST(Relations, ReceiptAdviceNamesTheAnsweredDespatchByNumberAndEttn) {
    EBELGE_NEEDS_CORPUS();
    const auto relations = relations_of(corpus_file("gib/receiptadvice/IrsaliyeYaniti-Ornek1.xml"));
    const RelatedDocument* answered = find_role(relations, "answered_despatch");
    // The lookup result must be checked with a fatal assertion, because the next lines dereference
    // it.
    ASSERT_NE(answered, nullptr);
    EXPECT_EQ(answered->id, "GIB2016000000023");
    // A missing optional value compares as an empty string, so the test fails with a readable
    // message instead of reading an empty optional.
    EXPECT_EQ(answered->uuid.value_or(""), "F47AC10B-58CC-4372-A567-0E02B2C3D479");
    // The number's own reference is not listed again among the others.
    for (const RelatedDocument& r : relations.references) EXPECT_NE(r.type_code.value_or(""), "DespatchAdviceID");
}

TEST(Relations, ReturnsBillingOrdersAndResponses) {
    EBELGE_NEEDS_CORPUS();
    const auto iade = relations_of(corpus_file("invoice-temel-iade-xslt-signed-CNK2025000000026.xml"));
    const RelatedDocument* returned = find_role(iade, "returned");
    ASSERT_NE(returned, nullptr);
    EXPECT_EQ(returned->id, "ABC2025000000026");
    EXPECT_EQ(returned->issue_date.value_or(""), "2025-04-01");
    // A sale's billing reference is a billing reference, not a return.
    const auto hospital = relations_of(corpus_file("gib/invoice/HASTANE.xml"));
    ASSERT_NE(find_role(hospital, "billing"), nullptr);
    EXPECT_EQ(find_role(hospital, "billing")->id, "55099162");
    EXPECT_EQ(find_role(hospital, "returned"), nullptr);
    // The stylesheet is neither an attachment nor a listed reference.
    for (const RelatedDocument& r : iade.references) EXPECT_NE(r.type.value_or(""), "XSLT");
    // The count is fatal since the next lines index the first element. The name code128 has no
    // extension, so the PNG kind cannot have been taken from the name.
    ASSERT_EQ(iade.attachments.size(), 1u);
    EXPECT_EQ(iade.attachments[0].file_name, "code128");
    EXPECT_EQ(iade.attachments[0].sniffed, ContentKind::Png);

    const auto sgk = relations_of(corpus_file("gib/invoice/f16-sgk.xml"));
    const RelatedDocument* other = find_role(sgk, "additional");
    ASSERT_NE(other, nullptr);
    // Only the presence of a type code is checked, not its value.
    EXPECT_TRUE(other->type_code.has_value());

    const auto system = relations_of(corpus_file("gib/appresponse/KabulUygulamaYanitiOrnegi.xml"));
    ASSERT_NE(find_role(system, "answered"), nullptr);
}

TEST(Relations, SystemResponseLinesCarryTheirStatusCode) {
    EBELGE_NEEDS_CORPUS();
    ::setenv("TELVARO_EBELGE_EXTRACT_DIR", (fs::temp_directory_path() / "ebelge-relations-envelope").c_str(), 1);
    // The environment variable has to be set before this call. It is unset again at the end of the
    // test, so later tests in the same process do not inherit the folder.
    const auto opened = commands::open_envelope(corpus_file("gib/envelope/1_SISTEM_YANITI_POSTA_KUTUSU.xml"));
    ASSERT_TRUE(opened.ok()) << opened.error().text();
    ASSERT_EQ(opened.value().paths.size(), 1u);
    const std::string inner = opened.value().paths[0];
    // The extracted file is read as a document in its own right; the envelope around it is not
    // passed to read_relations.
    const auto relations = relations_of(inner);
    ASSERT_EQ(relations.response_lines.size(), 1u);
    EXPECT_EQ(relations.response_lines[0].code, "1200");
    EXPECT_EQ(relations.response_lines[0].reference_id.value_or(""), "e002da78-223f-438c-addb-16badeb047b5");
    const RelatedDocument* answered = find_role(relations, "answered");
    ASSERT_NE(answered, nullptr);
    EXPECT_EQ(answered->type_code.value_or(""), "SENDERENVELOPE");
    std::error_code ec;
    fs::remove_all(fs::temp_directory_path() / "ebelge-relations-envelope", ec);
    ::unsetenv("TELVARO_EBELGE_EXTRACT_DIR");
}

TEST(Sniffing, TellsKindsByTheirBytes) {
    struct Case {
        std::string bytes;
        ContentKind kind;
    };
    // A literal converts to std::string only up to its first zero byte, so the "MZ" row holds
    // three bytes, and the Unknown row needs an explicit length or it would be empty. The ELF
    // literal is split because E is a hex digit and would otherwise be read as part of the \x7f
    // escape.
    const Case cases[] = {
        {"%PDF-1.7\n", ContentKind::Pdf},
        {"\x89PNG\r\n\x1a\n....", ContentKind::Png},
        {"\xff\xd8\xff\xe0", ContentKind::Jpeg},
        {"GIF89a..", ContentKind::Gif},
        {"PK\x03\x04....", ContentKind::Zip},
        {"MZ\x90\x00", ContentKind::Executable},
        {"\x7f" "ELF\x02", ContentKind::Executable},
        {"#!/bin/sh\nrm -rf ~\n", ContentKind::Executable},
        {"<?xml version=\"1.0\"?><a/>", ContentKind::Xml},
        {"Tarih;Tutar\n01.01.2026;10,00\n", ContentKind::Text},
        {std::string("\x00\x01\x02", 3), ContentKind::Unknown},
    };
    for (const Case& c : cases) EXPECT_EQ(sniff_content(c.bytes), c.kind) << c.bytes;
    // The declared kind comes from the type and the name, not the bytes. Here the type wins over
    // an extension that says nothing, and in the next line an empty type leaves the decision to
    // the extension, whatever its case.
    EXPECT_EQ(declared_content("application/pdf", "x.bin"), ContentKind::Pdf);
    EXPECT_EQ(declared_content("", "Fatura.PDF"), ContentKind::Pdf);
    // A general binary type does not settle the kind, so the extension does. An xlsx file is a zip
    // container, hence Zip.
    EXPECT_EQ(declared_content("application/octet-stream", "liste.xlsx"), ContentKind::Zip);
}

TEST_F(AttachmentTest, ValidAttachmentIsListedSavedAndStagedPrivately) {
    EBELGE_NEEDS_CORPUS();
    const std::string document = corpus_file("gib/invoice/BasicInvoiceValidAdditionalDocument.xml");
    const auto relations = relations_of(document);
    ASSERT_EQ(relations.attachments.size(), 1u);
    const AttachmentInfo& png = relations.attachments[0];
    EXPECT_EQ(png.file_name, "1.png");
    EXPECT_EQ(png.mime_code, "image/png");
    EXPECT_FALSE(png.broken);
    EXPECT_EQ(png.sniffed, ContentKind::Png);
    EXPECT_TRUE(png.openable);
    // A loose lower bound is enough here, because the size is compared with the saved file's real
    // length below.
    EXPECT_GT(png.size, 100u);

    const std::string saved = (work_ / "saved.png").string();
    // Attachments are addressed from zero in the API, while the command line listing checked
    // further down numbers the same one 1.
    ASSERT_TRUE(save_attachment(document, 0, saved).ok());
    EXPECT_EQ(read_file(saved).size(), png.size);
    EXPECT_EQ(read_file(saved).substr(0, 8), "\x89PNG\r\n\x1a\n");

    const auto staged = stage_attachment(document, 0, (work_ / "private").string());
    ASSERT_TRUE(staged.ok()) << staged.error().text();
    // The staged file keeps the attachment's own name, 1.png, behind the prefix ek-1-.
    EXPECT_EQ(fs::path(staged.value()).filename(), "ek-1-1.png");
    struct stat st{};
    ASSERT_EQ(::stat(staged.value().c_str(), &st), 0);
    // The mask drops the file type bits and leaves the permissions: read and write for the owner,
    // nothing for group and others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(read_file(staged.value()), read_file(saved));

    // The CLI lists it and writes it.
    const auto listed = ebelge::testing::run_process({EBELGE_CLI_PATH, "attachments", "--list", document});
    EXPECT_EQ(listed.exit_code, 0) << listed.err;
    // Fields are separated by tabs. The leading tab shows that another field precedes the number,
    // and the size is that of the decoded bytes, not of the Base64 text.
    EXPECT_NE(listed.out.find("\t1\t1.png\timage/png\t" + std::to_string(png.size)), std::string::npos) << listed.out;
    const auto written = ebelge::testing::run_process({EBELGE_CLI_PATH, "attachments", document, "-o", (work_ / "cli").string()});
    EXPECT_EQ(written.exit_code, 0) << written.err;
    EXPECT_EQ(read_file(work_ / "cli" / "1.png"), read_file(saved));
}

TEST_F(AttachmentTest, BrokenBase64SaysEkBozukAndWritesNothing) {
    EBELGE_NEEDS_CORPUS();
    const std::string document = corpus_file("gib/invoice/BasicInvoiceInvalidAdditionalDocument.xml");
    const auto relations = relations_of(document);
    ASSERT_EQ(relations.attachments.size(), 1u);
    // A broken attachment stays in the list and is flagged, so a caller can show it and say why it
    // cannot be opened.
    EXPECT_TRUE(relations.attachments[0].broken);
    EXPECT_FALSE(relations.attachments[0].openable);

    const auto saved = save_attachment(document, 0, (work_ / "x.gif").string());
    ASSERT_FALSE(saved.ok());
    EXPECT_EQ(saved.error().message, "Ek bozuk");
    const auto staged = stage_attachment(document, 0, (work_ / "private").string());
    ASSERT_FALSE(staged.ok());
    EXPECT_EQ(staged.error().message, "Ek bozuk");
    const auto cli = ebelge::testing::run_process({EBELGE_CLI_PATH, "attachments", document, "-o", (work_ / "cli").string()});
    EXPECT_EQ(cli.exit_code, 1);
    EXPECT_NE(cli.err.find("Ek bozuk"), std::string::npos) << cli.err;
    // The count covers the targets of all three attempts, x.gif, private and cli, so even a partly
    // written file would be noticed. Empty folders are not counted.
    EXPECT_EQ(files_under(work_), 0u);
}

TEST_F(AttachmentTest, AnExecutableNamedPdfIsNeverStaged) {
    // The length of 14 is given because the header contains zero bytes, and a plain conversion
    // would stop at the first one.
    const std::string program = std::string("MZ\x90\x00\x03\x00\x00\x00\x04\x00\x00\x00\xff\xff", 14) + "This program cannot be run in DOS mode";
    const fs::path document = work_ / "doc" / "program.xml";
    fs::create_directories(document.parent_path());
    // The name and the declared type both say PDF, so only the decoded bytes can reveal the
    // program.
    write_file(document, invoice_with_attachment(base64::encode(program), "fatura.pdf", "application/pdf"));
    const auto relations = relations_of(document.string());
    ASSERT_EQ(relations.attachments.size(), 1u);
    EXPECT_EQ(relations.attachments[0].sniffed, ContentKind::Executable);
    EXPECT_EQ(relations.attachments[0].declared, ContentKind::Pdf);
    EXPECT_FALSE(relations.attachments[0].openable);
    EXPECT_EQ(relations.attachments[0].description.value_or(""), "Sözleşme");
    const auto staged = stage_attachment(document.string(), 0, (work_ / "private").string());
    EXPECT_FALSE(staged.ok());
    EXPECT_EQ(files_under(work_ / "private"), 0u);
    // Saving where the user chose stays possible: the bytes as they are.
    ASSERT_TRUE(save_attachment(document.string(), 0, (work_ / "kept.bin").string()).ok());
    // Comparing the whole content, zero bytes included, shows that saving neither alters nor
    // shortens the data even when the attachment is not openable.
    EXPECT_EQ(read_file(work_ / "kept.bin"), program);
    // A PDF declared as a PDF opens.
    write_file(document, invoice_with_attachment(base64::encode("%PDF-1.4\n%%EOF\n"), "fatura.pdf", "application/pdf"));
    // The same path now holds a new document, so the relations are read again. Declared and
    // sniffed kind agree this time, which is the difference from the case above.
    EXPECT_TRUE(relations_of(document.string()).attachments[0].openable);
}
