/*
 * Turns the page's print arguments into a checked PrintRequest, and sees a PDF from its temporary
 * file to its target. begin_pdf opens that temporary file, the PDF is then written to its path,
 * and finish_pdf looks at both ends of the result before it has the fonts cut and commits. A file
 * that fails the look is discarded and never committed. Refusals and failures come back as
 * HostError values, so a caller tests each Result before using it.
 */
#include "lib/shell/print.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string_view>

#include "io/posix_file.hpp"
#include "lib/dispatch/arguments.hpp"
#include "lib/shell/pdf_fonts.hpp"

namespace ebelge::shell {
namespace {

constexpr std::string_view kPrintPage = "print_page";

HostError refuse(std::string_view key, std::string_view reason) {
    return HostError{ErrorCode::InvalidArguments, dispatch::refusal_text(kPrintPage, key, reason)};
}

HostError mistyped(std::string_view key, const rapidjson::Value& value, const char* expected) {
    return refuse(key, "invalid type: " + dispatch::describe_json_type(value) + ", " + expected);
}

// A string member, or nullopt when absent or null; false in `ok` when it is something else.
Result<std::optional<std::string>> optional_string(const rapidjson::Value& args, const char* key) {
    const auto member = args.FindMember(key);
    if (member == args.MemberEnd() || member->value.IsNull()) return std::optional<std::string>{};
    // Another type is an error and not nullopt, so callers test the Result first and the optional
    // inside it second.
    if (!member->value.IsString()) return mistyped(key, member->value, "expected a string");
    // The explicit length keeps a NUL inside the JSON string, which the path check in
    // read_print_args has to see.
    return std::optional<std::string>(std::string(member->value.GetString(), member->value.GetStringLength()));
}

// The PDF trailer's "%%EOF" is within the last few bytes (a line end or two may follow).
constexpr std::size_t kTailBytes = 1024;

}  // namespace

Result<PrintRequest> read_print_args(const rapidjson::Value& args) {
    if (!args.IsObject()) return mistyped("action", args, "expected an argument object");
    PrintRequest request;
    const auto action = args.FindMember("action");
    if (action == args.MemberEnd()) return refuse("action", "command print_page missing required key action");
    if (!action->value.IsString()) return mistyped("action", action->value, "expected \"dialog\" or \"pdf\"");
    const std::string_view name(action->value.GetString(), action->value.GetStringLength());
    if (name == "dialog") {
        request.action = PrintRequest::Action::Dialog;
    } else if (name == "pdf") {
        request.action = PrintRequest::Action::Pdf;
    } else {
        return refuse("action", "expected \"dialog\" or \"pdf\"");
    }
    auto html = optional_string(args, "html");
    if (!html) return html.error();
    request.html = std::move(html.value());
    auto title = optional_string(args, "title");
    if (!title) return title.error();
    // An absent title becomes an empty one, while an absent html stays nullopt and so differs from
    // an empty page.
    request.title = title.value().value_or("");
    // The path is looked at for "pdf" only; one sent along with "dialog" is ignored, whatever its
    // type.
    if (request.action == PrintRequest::Action::Pdf) {
        auto path = optional_string(args, "path");
        if (!path) return path.error();
        if (!path.value()) return refuse("path", "command print_page missing required key path");
        request.path = std::move(*path.value());
        // "/tmp/a.pdf" passes; "a.pdf", "/tmp/" and "/" are refused. The empty test comes first
        // because front() and back() need a character, and a NUL would cut the path short in the
        // system calls.
        if (request.path.empty() || request.path.front() != '/' || request.path.back() == '/' ||
            request.path.find('\0') != std::string::npos) {
            return refuse("path", "an absolute path to a file is expected");
        }
    }
    return request;
}

HostError pdf_failure(const std::string& target, const std::string& reason) {
    return HostError{ErrorCode::IoError, "Cannot write " + target + ": " + reason};
}

Result<AtomicFile> begin_pdf(const std::string& target) { return AtomicFile::create(target); }

Result<bool> finish_pdf(AtomicFile& file) {
    const std::string incomplete = "the PDF was not written completely";
    UniqueFd fd(::open(file.temp_path().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st{};
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0) {
        // Copied at once, since discarding the file may change errno before the text is made.
        const int error = errno;
        file.discard();
        return pdf_failure(file.target(), os_error_text(error));
    }
    char head[5] = {};
    std::string tail(kTailBytes, '\0');
    // A file of 5000 bytes is read from offset 3976; one of 600 bytes from 0, so the offset is
    // never negative.
    const off_t from = st.st_size > static_cast<off_t>(kTailBytes) ? st.st_size - static_cast<off_t>(kTailBytes) : 0;
    const bool has_head = ::pread(fd.get(), head, sizeof head, 0) == static_cast<ssize_t>(sizeof head) &&
                          std::memcmp(head, "%PDF-", sizeof head) == 0;
    const ssize_t got = ::pread(fd.get(), tail.data(), tail.size(), from);
    // Cut to the bytes really read. A failed read leaves an empty tail, which has no end mark and
    // is refused below as incomplete.
    tail.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    fd = UniqueFd();
    if (!has_head || tail.find("%%EOF") == std::string::npos) {
        file.discard();
        return pdf_failure(file.target(), st.st_size == 0 ? incomplete + " (it is empty)" : incomplete);
    }
    // The engine embeds its fonts whole: cut them to the glyphs shown. A file the pass cannot
    // make leaner stays as the engine wrote it. TELVARO_EBELGE_PDF_WHOLE_FONTS=1 keeps the
    // engine's file as it is, to compare against.
    const char* whole_fonts = std::getenv("TELVARO_EBELGE_PDF_WHOLE_FONTS");
    // The result is dropped on purpose: a failed pass leaves the file as it was, and a PDF with
    // whole fonts is still worth committing. Only the exact value "1" skips the pass; "0" or an
    // empty value does not.
    if (whole_fonts == nullptr || std::string_view(whole_fonts) != "1") (void)subset_pdf_fonts(file.temp_path());
    return file.commit();
}

}  // namespace ebelge::shell
