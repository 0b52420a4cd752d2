// The document reader: byte-order marks, UTF-16, declared-encoding sniffing, the three code
// pages, and the refusal of empty, missing and non-regular files.
#include <fcntl.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "io/file_reader.hpp"
#include "io/text_decoders.hpp"
#include "support/documents.hpp"

namespace ebelge {
namespace {

namespace fs = std::filesystem;

// In C++20 a u8 literal consists of char8_t, which does not convert to std::string, hence the
// cast. Copying stops at the first NUL, so inputs that contain NUL bytes are built with an
// explicit length instead.
std::string u8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

// glibc's iconv as an independent reference for the code-page tables.
// Returns false when iconv has no character for the byte.
bool iconv_decode_byte(const char* charset, unsigned char byte, std::string& out) {
    // A charset name unknown to iconv also ends in false. The page test would then expect control
    // characters throughout and fail on bytes such as 0xFE, so a missing converter does not pass
    // unnoticed.
    iconv_t cd = iconv_open("UTF-8", charset);
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    char in[1] = {static_cast<char>(byte)};
    // One character takes at most four bytes in UTF-8, so eight leave room to spare.
    char buf[8];
    // iconv advances the pointers it is given, so it gets copies while in and buf keep marking the
    // starts.
    char* in_ptr = in;
    char* out_ptr = buf;
    size_t in_left = 1, out_left = sizeof buf;
    const size_t rc = iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left);
    // Closed before the result is examined, so both return paths release the descriptor.
    iconv_close(cd);
    if (rc == static_cast<size_t>(-1)) return false;
    // out_ptr now stands just past the last byte written, which makes the range exactly one
    // encoded character, for instance three bytes for the euro sign.
    out.assign(buf, out_ptr);
    return true;
}

// Compares all 128 upper bytes of each page with iconv, so a single wrong table entry is reported
// with its page and byte.
TEST(CodePages, UpperHalvesMatchThePublishedMappings) {
    struct Page {
        CodePage page;
        const char* iconv_name;
    };
    for (const Page& p : {Page{CodePage::Windows1254, "CP1254"}, Page{CodePage::Iso8859_9, "ISO-8859-9"},
                          Page{CodePage::Windows1252, "CP1252"}}) {
        // The counter is an int because an unsigned char would wrap from 0xFF to 0 and the loop
        // would not end.
        for (int byte = 0x80; byte <= 0xFF; ++byte) {
            std::string expected;
            if (!iconv_decode_byte(p.iconv_name, static_cast<unsigned char>(byte), expected)) {
                // Undefined in the code page: the control character of the same number.
                expected.clear();
                // Byte 0x81, for example, becomes U+0081, which is C2 81 in UTF-8: the upper bits
                // 00010 go into the lead byte and the lower six, 000001, into the second.
                append_utf8(expected, static_cast<char32_t>(byte));
            }
            const std::string one(1, static_cast<char>(byte));
            EXPECT_EQ(decode_single_byte(one, p.page), expected) << p.iconv_name << " byte " << std::hex << byte;
        }
    }
}

// Fixed expectations that do not depend on iconv, chosen largely where the pages disagree: 0xFE is
// ş in windows-1254 but þ in windows-1252, and 0x8E is undefined in the first but Ž in the second.
TEST(CodePages, KnownCharacters) {
    struct Case {
        CodePage page;
        unsigned char byte;
        std::string text;
    };
    const Case cases[] = {
        {CodePage::Windows1254, 0xFE, u8(u8"ş")}, {CodePage::Windows1254, 0xF0, u8(u8"ğ")},
        {CodePage::Windows1254, 0xFD, u8(u8"ı")}, {CodePage::Windows1254, 0xDD, u8(u8"İ")},
        {CodePage::Windows1254, 0x80, u8(u8"€")}, {CodePage::Windows1254, 0x8E, "\xC2\x8E"},
        {CodePage::Windows1254, 0x9E, "\xC2\x9E"}, {CodePage::Windows1252, 0x8E, u8(u8"Ž")},
        {CodePage::Windows1252, 0xFE, u8(u8"þ")},  {CodePage::Windows1252, 0x81, "\xC2\x81"},
        {CodePage::Iso8859_9, 0x80, "\xC2\x80"},   {CodePage::Iso8859_9, 0xDE, u8(u8"Ş")},
        {CodePage::Windows1254, 0x41, "A"},
    };
    for (const Case& c : cases) {
        // The cast to int makes the message show the byte as a number instead of a raw character.
        EXPECT_EQ(decode_single_byte(std::string(1, static_cast<char>(c.byte)), c.page), c.text)
            << std::hex << int(c.byte);
    }
}

// The reader test with ISO-8859-9 declared and a byte 0x80 in the text shows the effect of this
// distinction: such a file is decoded as windows-1254.
TEST(CodePages, OnlyIso8859_9HasUnmappableBytes) {
    EXPECT_TRUE(has_unmappable_bytes("abc\x80", CodePage::Iso8859_9));
    EXPECT_TRUE(has_unmappable_bytes("\x9F", CodePage::Iso8859_9));
    // 0xA0 is the first byte above the range 0x80 to 0x9F, so it marks the upper boundary.
    EXPECT_FALSE(has_unmappable_bytes("abc\xA0\xFE\xFF", CodePage::Iso8859_9));
    // 0x81 has no character in the Windows pages either, but it decodes to the control character
    // of the same number and does not count as unmappable.
    EXPECT_FALSE(has_unmappable_bytes("\x80\x81\x9F", CodePage::Windows1254));
    EXPECT_FALSE(has_unmappable_bytes("\x80\x81\x9F", CodePage::Windows1252));
}

TEST(Utf8, Validity) {
    struct Case {
        std::string bytes;
        bool valid;
    };
    // The pairs sit on both sides of a limit: F4 8F BF BF is U+10FFFF, while F4 90 80 80 would be
    // U+110000. In "abcdefgh\xFF" the bad byte follows eight ASCII ones, so a scan in blocks of
    // eight would still have to check the tail.
    const Case cases[] = {
        {"", true},
        {"plain ascii text, longer than eight bytes", true},
        {u8(u8"Türkçe ş ğ ı İ €"), true},
        {"\xF4\x8F\xBF\xBF", true},        // U+10FFFF
        {"\xEF\xBB\xBF<a/>", true},        // a mark is a character like any other
        {"\xC0\x80", false},               // overlong NUL
        {"\xE0\x80\x80", false},           // overlong
        {"\xED\xA0\x80", false},           // surrogate D800
        {"\xF4\x90\x80\x80", false},       // above U+10FFFF
        {"\xF5\x80\x80\x80", false},
        {"\x80", false},                   // lone continuation
        {"abcdefgh\xFF", false},
        {"abc\xE2\x82", false},            // cut short at the end
        {"\xC3\xBC", true},
    };
    // PrintToString escapes unprintable bytes, so a failing case stays readable in the log.
    for (const Case& c : cases) EXPECT_EQ(is_valid_utf8(c.bytes), c.valid) << ::testing::PrintToString(c.bytes);
}

TEST(Utf8, LossyDecodingReplacesMaximalSubparts) {
    // U+FFFD, the replacement character, in UTF-8.
    const std::string r = "\xEF\xBF\xBD";
    struct Case {
        std::string bytes;
        std::string text;
    };
    // In the first case F1 80 80, E1 80 and C2 are each the start of a longer sequence and become
    // one mark apiece, while a stray 80 or BF gets its own. ED cannot be followed by A0, so ED A0
    // 80 makes three marks rather than one; E2 82 at the end is a valid beginning and makes one.
    const Case cases[] = {
        // The example of the Unicode Standard (U+FFFD substitution of maximal subparts).
        {"\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64", "a" + r + r + r + "b" + r + "c" + r + r + "d"},
        {"\xED\xA0\x80", r + r + r},
        {"ab\xE2\x82", "ab" + r},
        {"\xC0\xAF", r + r},
        {u8(u8"şğı"), u8(u8"şğı")},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(decode_utf8_lossy(c.bytes), c.text) << ::testing::PrintToString(c.bytes);
}

TEST(Utf16, DecodesBothByteOrdersAndRepairsSurrogates) {
    const std::string r = "\xEF\xBF\xBD";
    struct Case {
        std::string bytes;
        bool big_endian;
        std::string text;
    };
    // Lengths are given because the bytes include NUL. 5F 01 read low byte first is U+015F, ş. The
    // pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600. Literals such as "\x3D\xD8"
    // "a\0" are split because a hex escape would otherwise take the letter a as another digit.
    const Case cases[] = {
        {std::string("a\0\x5F\x01", 4), false, u8(u8"aş")},
        {std::string("\0a\x01\x5F", 4), true, u8(u8"aş")},
        {std::string("\x3D\xD8\x00\xDE", 4), false, u8(u8"😀")},                  // surrogate pair
        {std::string("\xD8\x3D\xDE\x00", 4), true, u8(u8"😀")},
        {std::string("\x3D\xD8", 2), false, r},                   // high surrogate at the end
        {std::string("\x3D\xD8" "a\0", 4), false, r + "a"},       // high surrogate before a letter
        {std::string("\x00\xDE" "a\0", 4), false, r + "a"},       // lone low surrogate
        {std::string("\x3D\xD8\x3D\xD8\x00\xDE", 6), false, r + u8(u8"😀")},
        {std::string("a\0b", 3), false, "a"},                     // odd final byte ignored
        {"", false, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(decode_utf16(c.bytes, c.big_endian), c.text) << ::testing::PrintToString(c.bytes);
    }
}

// The label comes back in upper case, and "UTF-8" stands for anything not found in the exact form
// name, equals sign, quote.
TEST(EncodingSniffing, FindsTheLabelOnlyAsWritten) {
    struct Case {
        std::string bytes;
        std::string label;
    };
    // The window is 200 bytes. With 185 spaces, encoding=" takes ten more and the value starts at
    // 195, leaving five bytes: "ISO-8". That case has no "<?xml" in front, so the search is for
    // the attribute and not for a whole declaration. An unclosed quote yields what there is up to
    // the end.
    const Case cases[] = {
        {"<?xml version=\"1.0\" encoding=\"windows-1254\"?>", "WINDOWS-1254"},
        {"<?xml version='1.0' encoding='latin5'?>", "LATIN5"},
        {"<?xml version=\"1.0\" ENCODING=\"Iso-8859-9\"?>", "ISO-8859-9"},
        {"<?xml version=\"1.0\" encoding = \"ISO-8859-1\"?>", "UTF-8"},   // no spaces allowed
        {"<?xml version=\"1.0\" encoding=ISO-8859-1?>", "UTF-8"},         // no quote
        {"<?xml version=\"1.0\"?>", "UTF-8"},
        {"<?xml encoding=\"cp1254", "CP1254"},                            // quote never closes
        {"<?xml encoding=\"lat\xC4\xB1n5\"?>", "LATIN5"},                 // dotless i upper-cases to I
        {std::string(200, ' ') + "<?xml encoding=\"ISO-8859-1\"?>", "UTF-8"},  // beyond 200 bytes
        {std::string(185, ' ') + "encoding=\"ISO-8859-1\" more", "ISO-8"},  // cut by the window
        {"encoding=", "UTF-8"},
    };
    for (const Case& c : cases) EXPECT_EQ(sniff_declared_encoding(c.bytes), c.label) << c.bytes;
}

// Files in a private temporary folder, removed afterwards.
class FileReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The template is held in a string because mkdtemp writes the final name into it.
        std::string tmpl = (fs::temp_directory_path() / "ebelge-reader-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override {
        // With an error_code, a folder that cannot be removed does not throw.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    std::string write(const std::string& name, const std::string& bytes) {
        const fs::path path = dir_ / name;
        // The temporary stream is destroyed at the end of the statement, which flushes and closes
        // the file before its path is handed back. Binary mode keeps the bytes as given, and an
        // empty string still creates the file.
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }
    fs::path dir_;
};

// Writes each case to disk and reads it back through read_xml_file, so the order in which marks,
// UTF-8 validity, declaration and fallback are consulted is tested as a whole.
TEST_F(FileReaderTest, DecodesEveryKindOfDocument) {
    const std::string twin = u8(u8"<?xml version=\"1.0\"?><a>Şirket ğüıİ €</a>");
    std::string utf16le = "\xFF\xFE";
    std::string utf16be = "\xFE\xFF";
    {
        // The UTF-16 twins, built from code units of the text (all in the BMP).
        const std::u16string units = u"<?xml version=\"1.0\"?><a>Şirket ğüıİ €</a>";
        // Each unit is split into two bytes, low first for LE and high first for BE: ş, U+015F,
        // becomes 5F 01 and 01 5F.
        for (char16_t u : units) {
            utf16le += static_cast<char>(u & 0xFF), utf16le += static_cast<char>(u >> 8);
            utf16be += static_cast<char>(u >> 8), utf16be += static_cast<char>(u & 0xFF);
        }
    }
    // Without a mark, "<?" in UTF-16 says the byte order (a declaration, and a character beyond the BMP).
    std::string declared_le, declared_be;
    // The loop below runs over code units, so the emoji passes as its two surrogate halves, each
    // written in the byte order of its variant.
    const std::u16string declared = u"<?xml version=\"1.0\" encoding=\"UTF-16\"?><a>şğıİ 😀</a>";
    for (char16_t u : declared) {
        declared_le += static_cast<char>(u & 0xFF), declared_le += static_cast<char>(u >> 8);
        declared_be += static_cast<char>(u >> 8), declared_be += static_cast<char>(u & 0xFF);
    }
    // The result is UTF-8 yet still says UTF-16 in its declaration: the reader decodes the text
    // and leaves the declaration as it was.
    const std::string declared_text = u8(u8"<?xml version=\"1.0\" encoding=\"UTF-16\"?><a>şğıİ 😀</a>");
    const std::string turkish = u8(u8"<a>ş ğ ı İ</a>");
    // The four bytes mean ş ğ ı İ in both windows-1254 and ISO-8859-9, so one body serves both
    // declarations.
    const std::string legacy_body = "<a>\xFE \xF0 \xFD \xDD</a>";
    struct Case {
        const char* what;
        std::string bytes;
        std::string text;
    };
    // Bytes that form valid UTF-8 win over a declared code page: C3 BC is ü even under
    // windows-1254. Otherwise a recognized label picks the page, and windows-1254 is the fallback,
    // so FE is ş when the spaced-out ISO-8859-1 label is not found, but þ when it is. After two
    // UTF-8 marks the declaration no longer counts, and FF becomes U+FFFD. A text cut after C5,
    // the first byte of ş, is no longer UTF-8 and reads as Å.
    const Case cases[] = {
        {"only a mark", "\xEF\xBB\xBF", ""},
        {"UTF-8 with a mark", "\xEF\xBB\xBF" + twin, twin},
        {"UTF-8 without a mark", twin, twin},
        {"UTF-16 LE", utf16le, twin},
        {"UTF-16 LE, odd final byte", utf16le + "x", twin},
        {"UTF-16 BE", utf16be, twin},
        {"UTF-8 mark then UTF-16 LE mark", "\xEF\xBB\xBF" + utf16le, twin},
        {"UTF-16 LE without a mark, by its declaration", declared_le, declared_text},
        {"UTF-16 BE without a mark, by its declaration", declared_be, declared_text},
        {"UTF-16 LE without a mark, odd final byte", declared_le + "x", declared_text},
        {"UTF-16 without a mark nor a declaration stays bytes", std::string("<\0a\0", 4), std::string("<\0a\0", 4)},
        {"windows-1254 declared", "<?xml version=\"1.0\" encoding=\"windows-1254\"?>" + legacy_body,
         "<?xml version=\"1.0\" encoding=\"windows-1254\"?>" + turkish},
        {"WINDOWS-1254 in single quotes", "<?xml version='1.0' encoding='WINDOWS-1254'?>" + legacy_body,
         "<?xml version='1.0' encoding='WINDOWS-1254'?>" + turkish},
        {"ISO-8859-9 declared", "<?xml version=\"1.0\" encoding=\"ISO-8859-9\"?>" + legacy_body,
         "<?xml version=\"1.0\" encoding=\"ISO-8859-9\"?>" + turkish},
        {"latin5 in single quotes", "<?xml encoding='latin5'?>" + legacy_body, "<?xml encoding='latin5'?>" + turkish},
        {"ISO-8859-9 using a windows-1254 byte falls back", "<?xml encoding=\"ISO-8859-9\"?><a>\x80\xFE</a>",
         u8(u8"<?xml encoding=\"ISO-8859-9\"?><a>€ş</a>")},
        {"UTF-8 declared but legacy bytes", "<?xml encoding=\"UTF-8\"?>" + legacy_body,
         "<?xml encoding=\"UTF-8\"?>" + turkish},
        {"no declaration", legacy_body, turkish},
        {"ISO-8859-1 is windows-1252", "<?xml encoding=\"ISO-8859-1\"?><a>\xE9\x80\xFE</a>",
         u8(u8"<?xml encoding=\"ISO-8859-1\"?><a>é€þ</a>")},
        {"spaces around the equals sign", "<?xml encoding = \"ISO-8859-1\"?><a>\xFE</a>",
         u8(u8"<?xml encoding = \"ISO-8859-1\"?><a>ş</a>")},
        {"declaration beyond 200 bytes", std::string(200, ' ') + "<?xml encoding=\"ISO-8859-1\"?>\xFE",
         std::string(200, ' ') + u8(u8"<?xml encoding=\"ISO-8859-1\"?>ş")},
        {"ASCII declaring a legacy encoding", "<?xml encoding=\"ISO-8859-9\"?><a/>",
         "<?xml encoding=\"ISO-8859-9\"?><a/>"},
        {"legacy bytes that form UTF-8", "<?xml encoding=\"windows-1254\"?><a>\xC3\xBC</a>",
         u8(u8"<?xml encoding=\"windows-1254\"?><a>ü</a>")},
        {"two UTF-8 marks override the declaration", "\xEF\xBB\xBF\xEF\xBB\xBF<?xml encoding=\"ISO-8859-1\"?>\xFF",
         "<?xml encoding=\"ISO-8859-1\"?>\xEF\xBF\xBD"},
        {"UTF-8 cut inside a character", u8(u8"<a>ş").substr(0, 4), u8(u8"<a>Å")},  // C5 in windows-1254
        {"UTF-16 cut inside a surrogate pair", std::string("\xFF\xFE" "a\0\x3D\xD8", 6), "a\xEF\xBF\xBD"},
        {"NUL bytes are kept", std::string("<a>\0</a>", 8), std::string("<a>\0</a>", 8)},
    };
    // Numbers the files so that each case has its own and none is overwritten.
    int n = 0;
    for (const Case& c : cases) {
        const auto result = read_xml_file(write("doc" + std::to_string(n++) + ".xml", c.bytes));
        ASSERT_TRUE(result.ok()) << c.what << ": " << result.error().text();
        EXPECT_EQ(result.value(), c.text) << c.what;
        EXPECT_TRUE(is_valid_utf8(result.value()) || c.text.find('\0') != std::string::npos) << c.what;
    }
}

// Compares the complete error text, including the Linux errno value, so a change of wording or of
// the failing system call shows up here.
TEST_F(FileReaderTest, RefusesWhatIsNotADocument) {
    const std::string fifo = (dir_ / "pipe.xml").string();
    // Its owner may read the pipe, so the refusal has to come from its type and not from its
    // permissions.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::string path;
        std::string text;
    };
    // The files are created while this array is initialized. In the last case a regular file
    // stands where the path needs a folder, which the system reports as error 20 and not as a
    // missing file.
    const Case cases[] = {
        {write("empty.xml", ""), "[EMPTY_FILE] File is empty"},
        {(dir_ / "missing.xml").string(), "[IO_ERROR] No such file or directory (os error 2)"},
        {dir_.string(), "[IO_ERROR] Is a directory (os error 21)"},
        // Neither may block or be read forever: both are refused before reading.
        {fifo, "[IO_ERROR] Not a regular file"},
        {"/dev/zero", "[IO_ERROR] Not a regular file"},
        {write("not-a-folder", "x") + "/doc.xml", "[IO_ERROR] Not a directory (os error 20)"},
    };
    for (const Case& c : cases) {
        const auto result = read_xml_file(c.path);
        ASSERT_FALSE(result.ok()) << c.path;
        EXPECT_EQ(result.error().text(), c.text) << c.path;
    }
}

TEST_F(FileReaderTest, ReportsPermissionDenied) {
    // Root bypasses the permission bits, so the read would succeed and the expected error could
    // not occur.
    if (::geteuid() == 0) GTEST_SKIP() << "root reads any file";
    const std::string path = write("locked.xml", "<a/>");
    // TearDown can still delete the file: removal needs write permission on the folder, not on the
    // file.
    ASSERT_EQ(::chmod(path.c_str(), 0), 0);
    const auto result = read_xml_file(path);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().text(), "[IO_ERROR] Permission denied (os error 13)");
}

// Shared by the two tests below. It returns void because the fatal ASSERT macros require that;
// such a failure leaves this function, not the calling test.
void expect_valid_text(const fs::path& folder) {
    const auto files = testing::xml_files(folder);
    // Without this check an empty or wrong folder would pass, as the loop would have nothing to
    // test.
    EXPECT_FALSE(files.empty()) << folder;
    for (const fs::path& path : files) {
        const auto result = read_xml_file(path.string());
        ASSERT_TRUE(result.ok()) << path << ": " << result.error().text();
        EXPECT_TRUE(is_valid_utf8(result.value())) << path;
        // An empty text counts as valid UTF-8, so some markup is required as well.
        EXPECT_NE(result.value().find('<'), std::string::npos) << path;
    }
}

TEST_F(FileReaderTest, ReadsTheFixturesAsValidText) { expect_valid_text(EBELGE_FIXTURES_DIR); }

TEST_F(FileReaderTest, ReadsTheCorpusAsValidText) {
    EBELGE_NEEDS_CORPUS();
    expect_valid_text(testing::corpus_dir());
}

}  // namespace
}  // namespace ebelge
