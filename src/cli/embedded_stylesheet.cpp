/*
 * Gets a document's embedded stylesheet with error text ready to print, and writes a verb's result
 * to a file or stdout.
 */
#include "cli/embedded_stylesheet.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cli/verbs.hpp"

namespace ebelge::cli {

namespace {

// A write counts as done only if fclose succeeds too, because buffered bytes may reach the disk
// only then. errno is saved before fclose, which could overwrite the reason for a short write.
Result<Done> write_file(const std::string& path, std::string_view data) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) return HostError{ErrorCode::IoError, std::strerror(errno)};
    const bool written = std::fwrite(data.data(), 1, data.size(), out) == data.size();
    const int saved = errno;
    const bool closed = std::fclose(out) == 0;
    if (!written || !closed) return HostError{ErrorCode::IoError, std::strerror(written ? errno : saved)};
    return Done{};
}

}  // namespace

Result<commands::XsltData> fetch_embedded_stylesheet(const std::string& path) {
    auto found = commands::extract_xslt(path);
    if (!found) {
        const HostError& error = found.error();
        // The caller prints this text after the path, so a parse error gives its bare message and
        // the other codes their full text().
        return HostError{error.code, error.code == ErrorCode::XmlParseError ? error.message : error.text()};
    }
    // A successful call can still hold an empty optional: the document was read but carries no
    // stylesheet.
    if (!found.value()) return HostError{ErrorCode::NotFound, "no embedded stylesheet"};
    return std::move(*std::move(found).value());
}

int write_output(const std::string* output, std::string_view data) {
    // A null pointer and "-" both mean stdout, so a file named "-" needs a path such as "./-".
    if (output != nullptr && *output != "-") {
        const Result<Done> written = write_file(*output, data);
        if (!written) {
            std::fprintf(stderr, "%s: cannot write: %s\n", output->c_str(), written.error().message.c_str());
            return kExitFailed;
        }
        return kExitOk;
    }
    std::fwrite(data.data(), 1, data.size(), stdout);
    return kExitOk;
}

}  // namespace ebelge::cli
