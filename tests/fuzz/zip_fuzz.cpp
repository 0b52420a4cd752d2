// ZIP extraction into a throwaway folder: any bytes give a list of paths inside that folder or an
// error text, never a crash, a write outside the folder or a hang.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "commands/commands.hpp"
#include "lib/dispatch/document_replies.hpp"
#include "fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string folder = [] {
        auto dir = std::filesystem::temp_directory_path() / ("ebelge-fuzz-zip-" + std::to_string(getpid()));
        setenv("TELVARO_EBELGE_EXTRACT_DIR", dir.c_str(), 1);
        return std::filesystem::weakly_canonical(dir).string();
    }();
    const std::string& path = fuzz::scratch_file(data, size, ".zip");
    const auto reply = ebelge::dispatch::extract_from_zip(path);
    const auto doc = fuzz::checked(reply);
    if (reply.ok) {
        if (!doc.IsArray() || doc.Empty()) std::abort();
        for (const auto& p : doc.GetArray()) {
            const auto canonical = std::filesystem::weakly_canonical(p.GetString()).string();
            if (canonical.rfind(folder + "/", 0) != 0) {
                std::fprintf(stderr, "extracted outside the folder: %s\n", p.GetString());
                std::abort();
            }
        }
    }
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec)) std::filesystem::remove_all(e.path(), ec);
    return 0;
}
