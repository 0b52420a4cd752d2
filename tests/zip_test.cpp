// ZIP extraction: entry names, the private folder, the failure texts and hostile archives.
// The archives are built at test time by fixtures/make_archives.py.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "commands/commands.hpp"
#include "lib/dispatch/document_replies.hpp"
#include "io/entry_name.hpp"
#include "io/extraction_folder.hpp"
#include "io/zip_extractor.hpp"
#include "support/files.hpp"

namespace ebelge {
namespace {

namespace fs = std::filesystem;
using dispatch::JsonReply;

// In C++20 a u8"" literal is made of char8_t and no longer converts to std::string. The cast keeps
// the UTF-8 bytes as they are, so expected names compare byte for byte.
std::string u8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

// The second argument, 7, is the number that goes into the fallback name: when nothing usable is
// left after the path is stripped, the result is entry_7.xml.
TEST(EntryNames, FlattenUnderWindowsPathRules) {
    struct Case {
        std::string entry;
        std::string file;
    };
    // Backslash and slash both separate, and a drive or share root is cut off before the last part
    // is taken. In \\server\share.xml the text "share.xml" is the share's name and so part of the
    // root; nothing remains and the fallback applies. One level deeper, \\server\share\dir\x.xml
    // gives x.xml. The two bytes C2 85 are a single control character, hence one underscore and
    // not two.
    const Case cases[] = {
        {"faturalar/FATURA1.XML", "FATURA1.XML"},
        {"../../fatura.xml", "fatura.xml"},
        {"..\\..\\fatura.xml", "fatura.xml"},
        {"/etc/passwd.xml", "passwd.xml"},
        {"a\\b/c\\d.xml", "d.xml"},
        {"C:\\Windows\\x.xml", "x.xml"},
        {"C:x.xml", "x.xml"},
        {"C:", "entry_7.xml"},
        {"\\\\server\\share\\dir\\x.xml", "x.xml"},
        {"//server/share/x.xml", "x.xml"},
        {"\\\\server\\share.xml", "entry_7.xml"},
        {"\\\\?\\UNC\\server\\share.xml", "entry_7.xml"},
        {"\\\\?\\UNC\\server\\share\\x.xml", "x.xml"},
        {"\\\\?\\C:\\x.xml", "x.xml"},
        {"\\\\.\\COM1\\x.xml", "x.xml"},
        {"dir/", "entry_7.xml"},
        {"tab\tnew\nline\x7f.xml", "tab_new_line_.xml"},
        {"c1\xC2\x85.xml", "c1_.xml"},
        {u8(u8"şirket/Fatura Ğ.xml"), u8(u8"Fatura Ğ.xml")},
    };
    for (const Case& c : cases) EXPECT_EQ(flattened_file_name(c.entry, 7), c.file) << c.entry;
}

// The cap of 200 counts bytes, not letters, and includes the extension. With 4 bytes taken by
// ".xml", at most 196 remain for the stem, which is 98 of the 150 two-byte letters.
TEST(EntryNames, LongNamesAreShortenedWithoutSplittingCharacters) {
    std::string stem;
    for (int i = 0; i < 150; ++i) stem += u8(u8"ş");  // 300 bytes
    const std::string name = flattened_file_name("dir/" + stem + ".xml", 0);
    EXPECT_LE(name.size(), 200u);
    EXPECT_TRUE(name.ends_with(".xml"));
    // The stem holds nothing but two-byte letters, so an odd byte count can only mean that a cut
    // fell inside one of them.
    EXPECT_EQ((name.size() - 4) % 2, 0u) << "a two-byte letter was cut";
}

// The test looks at the end of the whole entry name: a trailing slash marks a folder even after
// ".xml", and "xml" without a dot is no extension.
TEST(EntryNames, XmlTestIgnoresLetterCase) {
    EXPECT_TRUE(is_xml_entry_name("a/FATURA.XML"));
    EXPECT_TRUE(is_xml_entry_name("x.Xml"));
    EXPECT_FALSE(is_xml_entry_name("x.xml/"));
    EXPECT_FALSE(is_xml_entry_name("x.xml.pdf"));
    EXPECT_FALSE(is_xml_entry_name("xml"));
}

// A number is added to the name as claimed, counting up from 2 until the result is free. The
// second "fatura.xml" takes "fatura (2).xml", so the entry really called that becomes "fatura (2)
// (2).xml", and the next "fatura.xml" finds 2 taken and gets 3. Names differing in letter case do
// not collide.
TEST(EntryNames, CollidingNamesGetDistinctDeterministicNumbers) {
    const std::vector<std::string> claimed_in_order = {"fatura.xml", "fatura.xml", "fatura (2).xml", "fatura.xml",
                                                       "Fatura.xml", "fatura"};
    const std::vector<std::string> expected = {"fatura.xml",         "fatura (2).xml", "fatura (2) (2).xml",
                                               "fatura (3).xml",     "Fatura.xml",     "fatura"};
    // A fresh allocator in each run must give the same list, which shows that the numbers depend
    // on nothing but the order of the claims. Stable paths on repeated extraction rest on this.
    for (int run = 0; run < 2; ++run) {
        FileNameAllocator names;
        std::vector<std::string> got;
        for (const auto& name : claimed_in_order) got.push_back(names.claim(name));
        EXPECT_EQ(got, expected);
    }
}

// Each test gets its own folder: archives/ holds the generated archives, out/ is the
// extraction folder (created by the extractor).
class ZipTest : public ::testing::Test {
protected:
    // mkdtemp writes the unique suffix into the buffer it is given, so the template has to be a
    // modifiable string, and work_ is set from it afterwards. The out folder is deliberately left
    // uncreated here, since making it is the extractor's job.
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "ebelge-zip-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        work_ = tmpl;
        folder_ = (work_ / "out").string();
    }
    void TearDown() override {
        std::error_code ec;
        // The error_code overload keeps a failed cleanup from throwing out of TearDown.
        fs::remove_all(work_, ec);
    }

    // Builds the archives that are not there yet, in one run of the generator.
    void prepare(const std::vector<std::string>& names) {
        // EBELGE_FIXTURES_DIR is a string literal joined to its neighbours by the preprocessor.
        // The single quotes keep paths with spaces together in the shell; an archive name that
        // contains a single quote would break the command.
        std::string command = "python3 '" EBELGE_FIXTURES_DIR "/make_archives.py' '" + (work_ / "archives").string() + "'";
        bool missing = false;
        for (const auto& name : names) {
            // Archives already on disk are kept as they are. This lets a test prepare its whole
            // list in one Python start and then call archive() per case at almost no cost, and it
            // lets a derived fixture supply archives of its own.
            if (fs::exists(work_ / "archives" / name)) continue;
            command += " '" + name + "'";
            missing = true;
        }
        if (missing) {
            // A fatal assertion leaves just this helper, not the test that called it. The test is
            // marked as failed but goes on, and then meets an archive that does not exist.
            ASSERT_EQ(std::system(command.c_str()), 0) << command;
        }
    }

    std::string archive(const std::string& name) {
        prepare({name});
        return (work_ / "archives" / name).string();
    }

    Result<std::vector<std::string>> extract(const std::string& name, ExtractionLimits limits = {}) {
        return extract_from_zip(archive(name), ZipExtractOptions{folder_, limits});
    }

    // The archive's own subfolder of the extraction folder.
    std::string archive_dir(const std::string& name) {
        // The expected subfolder is computed with the same function the extractor's folder names
        // follow, from an open descriptor and not from the path. Tests can therefore ask for it
        // before the archive has ever been extracted.
        const std::string path = archive(name);
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        auto digest = archive_folder_name(fd);
        ::close(fd);
        EXPECT_TRUE(digest.ok());
        // EXPECT does not stop the helper, so the value is read only on success. The "?" stands in
        // otherwise and yields a path that matches no extracted file.
        return folder_ + "/" + (digest.ok() ? digest.value() : std::string("?"));
    }

    // Every name in the extraction folder, hidden ones included, sorted; the archive
    // subfolders stand for their contents (what a name of theirs is, is checked elsewhere).
    std::vector<std::string> folder_names() const {
        std::vector<std::string> names;
        std::error_code ec;
        // With an error_code, a folder that does not exist gives an empty range instead of an
        // exception. Refusals that happen before the extraction folder is made therefore compare
        // equal to an empty list.
        for (const auto& entry : fs::directory_iterator(folder_, ec)) {
            const std::string name = entry.path().filename();
            // is_directory follows links, so a link to a folder needs the separate is_symlink
            // test. Whatever is not a real archive subfolder is listed under its own name, which
            // makes stray files and planted links show up in comparisons.
            if (!is_archive_folder_name(name) || !entry.is_directory() || entry.is_symlink()) {
                names.push_back(name);
                continue;
            }
            for (const auto& inner : fs::directory_iterator(entry.path(), ec)) names.push_back(inner.path().filename());
        }
        // Directory iteration has no defined order, so callers can compare with a fixed list only
        // after sorting.
        std::sort(names.begin(), names.end());
        return names;
    }

    static std::string read(const std::string& path) { return ebelge::testing::read_file(path); }

    fs::path work_;
    std::string folder_;
};

TEST_F(ZipTest, ExtractsXmlEntriesUnderFlatSafeNames) {
    struct Case {
        std::string archive;
        std::vector<std::string> files;  // in central-directory order
    };
    // In slip.zip the names entry_5.xml and entry_7.xml stand at positions 5 and 7 of the list,
    // counting from zero. The number in a fallback name thus tells which entry it came from.
    const Case cases[] = {
        {"basic.zip", {"FATURA1.XML"}},
        {"stored.zip", {"a.xml", "b.Xml"}},
        {"zip64.zip", {"first.xml", "second.xml"}},
        {"cp437.zip", {u8(u8"fatura_Çüƒ.xml"), u8(u8"şirket.xml")}},
        {"overlong-name.zip", {u8(u8"fatura_v┴ƒ.xml")}},
        {"slip.zip",
         {"fatura.xml", "absolute.xml", "drive.xml", "relative.xml", "unc.xml", "entry_5.xml", "back.xml",
          // Control bytes of an unflagged name are code page 437 graphics; controls that reach
          // the name as such are replaced (see EntryNames).
          "entry_7.xml", "verbatim.xml", u8(u8"ctl☺▼⌂◙.xml")}},
        {"duplicates.zip", {"fatura.xml", "fatura (2).xml", "fatura (2) (2).xml", "fatura (3).xml"}},
    };
    std::vector<std::string> names;
    for (const Case& c : cases) names.push_back(c.archive);
    prepare(names);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.archive);
        // The folder is shared by the cases, so the files of the previous archive have to go
        // before folder_names() can show exactly what this one wrote.
        fs::remove_all(folder_);
        const auto result = extract(c.archive);
        ASSERT_TRUE(result.ok()) << result.error().text();
        std::vector<std::string> expected_paths;
        for (const auto& file : c.files) expected_paths.push_back(archive_dir(c.archive) + "/" + file);
        // This comparison is on the unsorted list, because the returned order is part of the
        // contract: paths come back in central-directory order.
        EXPECT_EQ(result.value(), expected_paths);
        // Nothing else was written: no folders, no leftovers, nothing outside.
        std::vector<std::string> sorted = c.files;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(folder_names(), sorted);
        for (const auto& path : result.value()) {
            // symlink_status looks at the path itself. Plain status would follow a link and accept
            // one that points to a regular file.
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path))) << path;
            EXPECT_NE(read(path).find("<Invoice"), std::string::npos) << path;
        }
    }
    // From an archive's subfolder inside out/, "../../fatura.xml" would land in work_. The next
    // check covers a file written beside the archive instead.
    EXPECT_FALSE(fs::exists(work_ / "fatura.xml"));
    EXPECT_FALSE(fs::exists(work_ / "archives" / "fatura.xml"));
}

// The second run meets its own files from the first. It must replace them under the same names;
// treating them as collisions would number them onward and change the paths.
TEST_F(ZipTest, NoDocumentIsLostAndExtractingAgainGivesTheSamePaths) {
    const auto first = extract("duplicates.zip");
    ASSERT_TRUE(first.ok()) << first.error().text();
    const auto second = extract("duplicates.zip");
    ASSERT_TRUE(second.ok()) << second.error().text();
    EXPECT_EQ(first.value(), second.value());
    // Each entry's own bytes, in central-directory order: A, B, C, D.
    const char* tags[] = {"<ID>A</ID>", "<ID>B</ID>", "<ID>C</ID>", "<ID>D</ID>"};
    ASSERT_EQ(second.value().size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_NE(read(second.value()[i]).find(tags[i]), std::string::npos) << i;
}

TEST_F(ZipTest, FiveThousandEntries) {
    const auto result = extract("many.zip");
    ASSERT_TRUE(result.ok()) << result.error().text();
    ASSERT_EQ(result.value().size(), 5000u);
    // The set drops duplicates, so a size of 5000 proves that no two entries were given one path.
    // The listing at the end of the test proves the same for the files on disk, with no leftovers
    // among them.
    const std::set<std::string> distinct(result.value().begin(), result.value().end());
    EXPECT_EQ(distinct.size(), 5000u);
    EXPECT_EQ(result.value()[0], archive_dir("many.zip") + "/doc0.xml");
    EXPECT_EQ(result.value()[1], archive_dir("many.zip") + "/doc0 (2).xml");
    EXPECT_NE(read(result.value()[4999]).find("<ID>4999</ID>"), std::string::npos);
    EXPECT_EQ(folder_names().size(), 5000u);
}

// Two archives whose entries have the same names: "fatura.xml" and "ek/fatura.xml" with the
// archive's tag inside.
class SameNamedArchives : public ZipTest {
protected:
    void SetUp() override {
        // The base SetUp comes first because work_ is empty until it has run. The archives folder
        // is then made by hand, as the fixture generator is not used for these archives.
        ZipTest::SetUp();
        fs::create_directories(work_ / "archives");
        const std::string script =
            "import sys, zipfile\n"
            "for tag in sys.argv[2:]:\n"
            "    with zipfile.ZipFile(f'{sys.argv[1]}/{tag.lower()}.zip', 'w', zipfile.ZIP_DEFLATED) as z:\n"
            "        z.writestr('fatura.xml', f'<Invoice><ID>{tag}</ID></Invoice>')\n"
            "        z.writestr('ek/fatura.xml', f'<Invoice><ID>{tag}-2</ID></Invoice>')\n";
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the script before Python is started on it.
        std::ofstream(work_ / "make.py") << script;
        const std::string command =
            "python3 '" + (work_ / "make.py").string() + "' '" + (work_ / "archives").string() + "' ONE TWO";
        ASSERT_EQ(std::system(command.c_str()), 0);
        // A byte-for-byte copy under another name, used to show that equal contents share one
        // subfolder.
        fs::copy_file(work_ / "archives" / "one.zip", work_ / "archives" / "one-again.zip");
    }

    // Every path holds its own archive's tag: "<ID>ONE</ID>", then "<ID>ONE-2</ID>".
    static bool holds(const std::vector<std::string>& paths, const std::string& tag) {
        // The size is tested first, so a short list gives false instead of an access past its end.
        return paths.size() == 2 && read(paths[0]).find("<ID>" + tag + "</ID>") != std::string::npos &&
               read(paths[1]).find("<ID>" + tag + "-2</ID>") != std::string::npos;
    }
};

TEST_F(SameNamedArchives, EachArchiveHasItsOwnFolderAndTheSamePathsAgain) {
    const auto one = extract("one.zip");
    const auto two = extract("two.zip");
    ASSERT_TRUE(one.ok() && two.ok());
    // "ek/fatura.xml" flattens to "fatura.xml", which the first entry has already claimed, so it
    // becomes "fatura (2).xml".
    EXPECT_EQ(one.value(), (std::vector<std::string>{archive_dir("one.zip") + "/fatura.xml",
                                                     archive_dir("one.zip") + "/fatura (2).xml"}));
    EXPECT_EQ(two.value(), (std::vector<std::string>{archive_dir("two.zip") + "/fatura.xml",
                                                     archive_dir("two.zip") + "/fatura (2).xml"}));
    EXPECT_NE(archive_dir("one.zip"), archive_dir("two.zip"));
    EXPECT_TRUE(is_archive_folder_name(fs::path(archive_dir("one.zip")).filename().string()));
    EXPECT_TRUE(holds(one.value(), "ONE"));
    EXPECT_TRUE(holds(two.value(), "TWO"));

    // The folder follows the bytes, not the file's name or place.
    const auto again = extract("one-again.zip");
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(again.value(), one.value());
}

TEST_F(SameNamedArchives, OverlappingExtractionsNeverTouchEachOthersFiles) {
    // Two batches at once, each extracting its archive and reading its documents back.
    std::atomic<int> wrong{0};
    const auto batch = [&](const std::string& archive_name, const std::string& tag) {
        const std::string path = archive(archive_name);
        for (int round = 0; round < 25; ++round) {
            const auto paths = extract_from_zip(path, ZipExtractOptions{folder_, {}});
            if (!paths.ok() || !holds(paths.value(), tag)) ++wrong;
        }
    };
    prepare({});
    std::thread first(batch, "one.zip", "ONE");
    std::thread second(batch, "two.zip", "TWO");
    // This archive has the bytes of one.zip, so the first and third threads write to and read from
    // the same subfolder at the same time. A reader must find a complete document even while the
    // other thread is replacing it.
    std::thread third(batch, "one-again.zip", "ONE");
    first.join();
    second.join();
    third.join();
    EXPECT_EQ(wrong.load(), 0);
    // Two subfolders with two files each: the copy adds no folder, and no temporary file remains.
    // The space in "fatura (2).xml" sorts before the dot in "fatura.xml".
    EXPECT_EQ(folder_names(), (std::vector<std::string>{"fatura (2).xml", "fatura (2).xml", "fatura.xml", "fatura.xml"}));
}

TEST_F(SameNamedArchives, FoldersUnusedForAWeekAreRemoved) {
    const auto set_age = [](const fs::path& path, long long seconds) {
        const struct timespec when[2] = {{::time(nullptr) - seconds, 0}, {::time(nullptr) - seconds, 0}};
        // AT_SYMLINK_NOFOLLOW puts the age on a link itself and not on its target. Without it the
        // planted link below would stay new and would survive for the wrong reason.
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), when, AT_SYMLINK_NOFOLLOW), 0) << path;
    };
    // 691200 seconds, one day past the week, so that the result does not hang on the exact
    // boundary.
    constexpr long long eight_days = 8LL * 24 * 60 * 60;
    ASSERT_TRUE(extract("one.zip").ok());
    ASSERT_TRUE(extract("two.zip").ok());
    const fs::path one = archive_dir("one.zip"), two = archive_dir("two.zip"), folder = folder_;
    set_age(one, eight_days);
    set_age(two, eight_days);
    // Both subfolders were aged first; extracting again has to make this one recent, or the
    // cleanup would take it although it is in use.
    ASSERT_TRUE(extract("one.zip").ok());  // opened again today: in use

    std::ofstream(folder / "old-flat.xml") << "<Invoice/>";  // the flat layout of older versions
    set_age(folder / "old-flat.xml", eight_days);
    std::ofstream(folder / "new-flat.xml") << "<Invoice/>";
    fs::create_directory(folder / "not-ours");
    set_age(folder / "not-ours", eight_days);
    fs::create_directory(work_ / "victim");
    std::ofstream(work_ / "victim" / "keep.xml") << "precious";
    const fs::path planted = folder / "0123456789abcdef0123456789abcdef";
    fs::create_directory_symlink(work_ / "victim", planted);
    set_age(planted, eight_days);

    // The two removals are the subfolder of two.zip and old-flat.xml. The aged folder "not-ours"
    // and the aged link stay, so age alone is not enough for removal.
    EXPECT_EQ(remove_stale_extractions(folder_), 2u);
    EXPECT_FALSE(fs::exists(two));
    EXPECT_FALSE(fs::exists(folder / "old-flat.xml"));
    EXPECT_TRUE(holds(extract("one.zip").value(), "ONE"));
    EXPECT_TRUE(fs::exists(folder / "new-flat.xml"));
    EXPECT_TRUE(fs::is_directory(folder / "not-ours"));
    EXPECT_TRUE(fs::is_symlink(planted));
    EXPECT_EQ(read((work_ / "victim" / "keep.xml").string()), "precious");

    // A removed archive extracts again as before.
    const auto back = extract("two.zip");
    ASSERT_TRUE(back.ok());
    EXPECT_TRUE(holds(back.value(), "TWO"));
    EXPECT_EQ(fs::path(back.value()[0]).parent_path(), two);

    // Nothing is cleaned in a folder that is not private (a default path someone else made).
    fs::permissions(folder, fs::perms::others_write, fs::perm_options::add);
    // The extraction just above renewed this subfolder, so it has to be aged again. Otherwise the
    // zero below would be explained by its age and not by the folder's permissions.
    set_age(two, eight_days);
    EXPECT_EQ(remove_stale_extractions(folder_), 0u);
    EXPECT_TRUE(fs::exists(two));
}

TEST_F(ZipTest, RefusalsCarryTheirCodeAndMessage) {
    const std::string fifo = (work_ / "pipe.zip").string();
    // Opening a pipe for reading normally waits for a writer, and none ever comes here. The
    // extractor has to refuse it without blocking, or the test hangs.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::string archive;  // a generated archive's name, or a path
        std::string text;     // the exact error text, or its beginning when it ends in "..."
        std::vector<std::string> left_behind;
    };
    const std::string unsupported_method = "[ZIP_ERROR] unsupported Zip archive: Compression method not supported";
    const std::string no_xml = "[NOT_FOUND] No XML files found in the ZIP archive";
    // The last list of a case names the files that remain after the refusal. In bad-crc.zip the
    // earlier good.xml stays while the entry with the wrong checksum leaves nothing, not even a
    // partial file.
    const Case cases[] = {
        {"not-a-zip.zip", "[ZIP_ERROR] invalid Zip archive: Could not find EOCD", {}},
        {"zero-bytes.zip", "[ZIP_ERROR] invalid Zip archive: Could not find EOCD", {}},
        {"truncated.zip", "[ZIP_ERROR] invalid Zip archive: ...", {}},
        {"damaged-local.zip", "[ZIP_ERROR] invalid Zip archive: ...", {}},
        {"zip64-bad-count.zip", "[ZIP_ERROR] invalid Zip archive: ...", {}},
        // The encrypted PDF would have been skipped, yet it fails the whole archive.
        {"encrypted.zip", "[ZIP_ERROR] unsupported Zip archive: Password required to decrypt file", {}},
        // Entries before the failing one stay written.
        {"encrypted-late.zip", "[ZIP_ERROR] unsupported Zip archive: Password required to decrypt file",
         {"first.xml"}},
        // bzip2 is a method the reader could decompress: refused all the same.
        {"bzip2.zip", unsupported_method, {"plain.xml"}},
        {"lzma.zip", unsupported_method, {}},
        {"deflate64.zip", unsupported_method, {}},
        {"bad-crc.zip", "[IO_ERROR] Invalid checksum", {"good.xml"}},
        {"corrupt-deflate.zip", "[IO_ERROR] ...", {}},
        {"only-folders-and-pdfs.zip", no_xml, {}},
        {"empty-archive.zip", no_xml, {}},
        {"nested.zip", no_xml, {}},
        {(work_ / "missing.zip").string(), "[IO_ERROR] No such file or directory (os error 2)", {}},
        {work_.string(), "[IO_ERROR] Is a directory (os error 21)", {}},
        {fifo, "[IO_ERROR] Not a regular file", {}},
        {"/dev/zero", "[IO_ERROR] Not a regular file", {}},
    };
    std::vector<std::string> names;
    for (const Case& c : cases) {
        // A slash marks a case as a path to be used directly; names without one are handed to the
        // generator.
        if (c.archive.find('/') == std::string::npos) names.push_back(c.archive);
    }
    prepare(names);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.archive);
        fs::remove_all(folder_);
        const std::string path = c.archive.find('/') == std::string::npos ? archive(c.archive) : c.archive;
        const auto result = extract_from_zip(path, ZipExtractOptions{folder_, {}});
        ASSERT_FALSE(result.ok());
        const std::string text = result.error().text();
        if (c.text.ends_with("...")) {
            // The three dots are cut off before comparing: "[IO_ERROR] ..." accepts any text that
            // starts with "[IO_ERROR] ". This is for failures whose detail is not pinned down.
            EXPECT_TRUE(text.starts_with(c.text.substr(0, c.text.size() - 3))) << text;
        } else {
            EXPECT_EQ(text, c.text);
        }
        EXPECT_EQ(folder_names(), c.left_behind) << "a failed entry must leave no file";
    }
}

TEST_F(ZipTest, HostileArchivesStayBounded) {
    struct Case {
        std::string archive;
        std::string text;
    };
    const Case cases[] = {
        // 64 MiB of zeros in 64 KiB: refused from its header, before inflating.
        {"bomb.zip", "[ZIP_ERROR] Entry bomb.xml expands beyond the extraction limit (1 GiB, or 1000 times its "
                     "compressed size above 1 MiB)"},
        // The same stream claiming 4 KiB: stopped as soon as it passes the claim.
        {"bomb-lying-size.zip", "[IO_ERROR] Entry data is larger than its declared size"},
        // A ZIP64 header that claims a terabyte.
        {"zip64-liar.zip", "[ZIP_ERROR] Entry huge.xml expands beyond the extraction limit (1 GiB, or 1000 times "
                           "its compressed size above 1 MiB)"},
        // 400 entries sharing one compressed stream: each is small, together they are not.
        {"overlap.zip", "[ZIP_ERROR] Archive expands beyond the extraction limit (1000 times its size above 1 MiB)"},
    };
    std::vector<std::string> names;
    for (const Case& c : cases) names.push_back(c.archive);
    prepare(names);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.archive);
        fs::remove_all(folder_);
        const auto result = extract(c.archive);
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error().text(), c.text);
        std::uintmax_t total = 0;
        std::error_code ec;
        for (const auto& entry : fs::recursive_directory_iterator(folder_, ec)) {
            if (entry.is_directory()) continue;
            // No ".part" file may outlive a refusal, including one that comes in the middle of an
            // entry's data.
            EXPECT_FALSE(entry.path().filename().string().ends_with(".part")) << entry.path();
            total += entry.file_size();
        }
        // Whatever was written before the refusal may not exceed 1000 times the archive's own size
        // on disk.
        EXPECT_LE(total, std::uintmax_t{1000} * fs::file_size(archive(c.archive)));
    }
}

TEST_F(ZipTest, LimitsAreEnforcedAndStatedAsConfigured) {
    prepare({"overlap.zip"});
    struct Case {
        const char* what;
        ExtractionLimits limits;
        std::string text;
    };
    // The limits are, in order, the most bytes per entry, the ratio, and the size above which the
    // ratio counts. A ratio of 0 switches that rule off and drops it from the message. In the last
    // case a 1 MiB entry lies under the 3 MiB threshold and passes, so it is the sum over the
    // entries that fails. The 64-bit casts matter because 2 << 30 does not fit a 32-bit int.
    const Case cases[] = {
        // Tight enough that the honest 1 MiB entries of overlap.zip are themselves too big.
        {"100 KiB per entry", {100 * 1024, 1000, 1 << 20},
         "[ZIP_ERROR] Entry part0000.xml expands beyond the extraction limit (100 KiB, or 1000 times its "
         "compressed size above 1 MiB)"},
        {"no ratio", {1500, 0, 1 << 20}, "[ZIP_ERROR] Entry part0000.xml expands beyond the extraction limit (1500 bytes)"},
        {"a lower ratio", {std::uint64_t{2} << 30, 20, 64 * 1024},
         "[ZIP_ERROR] Entry part0000.xml expands beyond the extraction limit (2 GiB, or 20 times its compressed "
         "size above 64 KiB)"},
        {"the archive's ratio", {std::uint64_t{1} << 30, 100, 3 << 20},
         "[ZIP_ERROR] Archive expands beyond the extraction limit (100 times its size above 3 MiB)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder_);
        const auto result = extract("overlap.zip", c.limits);
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error().text(), c.text);
        for (const auto& name : folder_names()) EXPECT_FALSE(name.ends_with(".part")) << name;
    }
}

TEST_F(ZipTest, NamesWithNulBytesAreReadWhole) {
    // "evil.xml\0.txt" is no XML entry: a name cut at its NUL would wrongly make it one.
    // "ok\0hidden.xml" is, and must land inside the folder without a NUL in its name.
    const auto result = extract("nul-name.zip");
    ASSERT_TRUE(result.ok()) << result.error().text();
    ASSERT_EQ(result.value().size(), 1u);
    const fs::path path = result.value()[0];
    EXPECT_EQ(path.parent_path(), fs::path(archive_dir("nul-name.zip")));
    EXPECT_TRUE(path.filename().string().starts_with("ok")) << path;
    EXPECT_TRUE(path.filename().string().ends_with("hidden.xml")) << path;
    // find on a std::string searches its full length, so a NUL in the middle is seen; a comparison
    // through c_str() would stop in front of it.
    EXPECT_EQ(path.string().find('\0'), std::string::npos);
    EXPECT_EQ(folder_names().size(), 1u);
}

TEST_F(ZipTest, PlantedSymbolicLinksAreReplacedNotFollowed) {
    const fs::path victim = work_ / "victim.txt";
    std::ofstream(victim) << "precious";
    const std::string own = archive_dir("duplicates.zip");
    // The subfolder is made through ExtractionFolder so that it has the private permissions
    // extraction insists on. A plain create_directory follows the umask, and the test could then
    // be refused before the links matter.
    ASSERT_TRUE(ExtractionFolder::open(own).ok());
    fs::create_symlink(victim, fs::path(own) / "fatura.xml");
    fs::create_symlink(victim, fs::path(own) / "fatura (2).xml");

    const auto result = extract("duplicates.zip");
    ASSERT_TRUE(result.ok()) << result.error().text();
    EXPECT_EQ(read(victim.string()), "precious");
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(fs::path(own) / "fatura.xml")));
    EXPECT_NE(read(own + "/fatura.xml").find("<ID>A</ID>"), std::string::npos);

    // The archive's subfolder itself planted as a link to a folder of the victim's.
    fs::remove_all(own);
    fs::create_directory(work_ / "elsewhere");
    fs::create_directory_symlink(work_ / "elsewhere", own);
    const auto refused = extract("duplicates.zip");
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().text(),
              "[IO_ERROR] Extraction folder " + own + " is not a private folder of this user: it is a symbolic link");
    EXPECT_TRUE(fs::is_empty(work_ / "elsewhere"));
}

TEST_F(ZipTest, ExtractionFolderMustBePrivate) {
    const fs::path real = work_ / "real";
    fs::create_directory(real);
    fs::create_directory_symlink(real, work_ / "link");
    fs::create_directory(work_ / "open");
    fs::permissions(work_ / "open", fs::perms::all);
    fs::create_directory(work_ / "readable");
    // Mode 0750: read access for the group is already enough for a refusal, even though nobody
    // else can write.
    fs::permissions(work_ / "readable", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    std::ofstream(work_ / "file") << "x";
    struct Case {
        fs::path folder;
        std::string reason;
    };
    const Case cases[] = {
        {work_ / "link", "it is a symbolic link"},
        {work_ / "open", "others can reach it"},
        {work_ / "readable", "others can reach it"},
        {work_ / "file", "it is not a folder"},
    };
    for (const Case& c : cases) {
        const auto result = extract_from_zip(archive("basic.zip"), ZipExtractOptions{c.folder.string(), {}});
        ASSERT_FALSE(result.ok()) << c.folder;
        EXPECT_EQ(result.error().text(),
                  "[IO_ERROR] Extraction folder " + c.folder.string() + " is not a private folder of this user: " + c.reason);
    }
    // The refusal has to come before anything is written through the link into its target.
    EXPECT_TRUE(fs::is_empty(real));

    if (::geteuid() == 0) {  // only root can hand a folder to another user
        fs::create_directory(work_ / "theirs", real);
        ASSERT_EQ(::chown((work_ / "theirs").c_str(), 4242, 4242), 0);
        const auto result = extract_from_zip(archive("basic.zip"), ZipExtractOptions{(work_ / "theirs").string(), {}});
        ASSERT_FALSE(result.ok());
        EXPECT_TRUE(result.error().text().ends_with("it belongs to another user")) << result.error().text();
    }
}

TEST_F(ZipTest, MissingFolderIsCreatedPrivate) {
    // Three levels are missing at once. The file ends up two levels below this path, because the
    // archive's own subfolder lies in between.
    const fs::path nested = work_ / "a" / "b" / "telvaro_ebelge";
    const auto result = extract_from_zip(archive("basic.zip"), ZipExtractOptions{nested.string(), {}});
    ASSERT_TRUE(result.ok()) << result.error().text();
    ASSERT_EQ(result.value().size(), 1u);
    const fs::path file = result.value()[0];
    EXPECT_EQ(file.filename(), "FATURA1.XML");
    EXPECT_EQ(file.parent_path().parent_path(), nested);
    for (const fs::path& folder : {nested, file.parent_path()}) {
        struct stat st{};
        ASSERT_EQ(::stat(folder.c_str(), &st), 0);
        // The mask leaves the permission bits alone, without the file type. Both the extraction
        // folder and the archive's subfolder have to be exactly 0700.
        EXPECT_EQ(st.st_mode & 0777, 0700u) << folder;
    }
}

// Sets an environment variable for one scope.
class ScopedEnv {
public:
    // The old value is copied before setenv, which may invalidate the pointer that getenv
    // returned. An empty optional unsets the variable. The name is kept as a pointer, so it has to
    // outlive this object.
    ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) ::setenv(name, value->c_str(), 1);
        else ::unsetenv(name);
    }
    ~ScopedEnv() {
        // A variable that was unset before is unset again, which is not the same as leaving it
        // empty. Nested objects for one variable unwind in reverse order, each restoring what it
        // found.
        if (old_) ::setenv(name_, old_->c_str(), 1);
        else ::unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST_F(ZipTest, DefaultFolderIsPrivateToTheUser) {
    // Cleared first, since a value set in the environment of the test run would win over the rules
    // checked below.
    const ScopedEnv no_override(kExtractDirVariable, std::nullopt);
    fs::create_directory(work_ / "runtime");
    fs::permissions(work_ / "runtime", fs::perms::owner_all, fs::perm_options::replace);
    {
        const ScopedEnv runtime("XDG_RUNTIME_DIR", (work_ / "runtime").string());
        EXPECT_EQ(ExtractionFolder::default_path(), (work_ / "runtime" / "telvaro_ebelge").string());
    }
    const std::string fallback = (fs::temp_directory_path() / ("telvaro_ebelge-" + std::to_string(::geteuid()))).string();
    fs::create_directory(work_ / "shared");
    fs::permissions(work_ / "shared", fs::perms::all);
    // Three ways for the runtime folder to be passed over: not set, open to other users, and not
    // an absolute path. Each must lead to the per-user name in the temporary folder, for example
    // telvaro_ebelge-1000 for user id 1000.
    for (const std::optional<std::string>& runtime :
         {std::optional<std::string>{}, std::optional<std::string>{(work_ / "shared").string()},
          std::optional<std::string>{"relative/dir"}}) {
        const ScopedEnv env("XDG_RUNTIME_DIR", runtime);
        EXPECT_EQ(ExtractionFolder::default_path(), fallback) << runtime.value_or("(unset)");
    }
    const ScopedEnv chosen(kExtractDirVariable, folder_);
    EXPECT_EQ(ExtractionFolder::default_path(), folder_);
}

TEST_F(ZipTest, CommandRepliesWithPathsOrErrorText) {
    // The command takes just the archive's path, so the variable is the way to point it at this
    // test's folder.
    const ScopedEnv chosen(kExtractDirVariable, folder_);
    const JsonReply ok = dispatch::extract_from_zip(archive("stored.zip"));
    EXPECT_TRUE(ok.ok);
    const std::string own = archive_dir("stored.zip");
    EXPECT_EQ(ok.json, "[\"" + own + "/a.xml\",\"" + own + "/b.Xml\"]");

    const JsonReply refused = dispatch::extract_from_zip(archive("not-a-zip.zip"));
    EXPECT_FALSE(refused.ok);
    // A failure is a JSON string holding the error text, quotes included, where success is an
    // array of paths.
    EXPECT_EQ(refused.json, "\"[ZIP_ERROR] invalid Zip archive: Could not find EOCD\"");
}

}  // namespace
}  // namespace ebelge
