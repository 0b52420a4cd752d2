/*
 * Decides whether a test that runs other programs can do so here, and changes an environment
 * variable for the length of a scope. The engine check uses the PATH search for each tool, stops
 * at the first thing missing and leaves a ready skip message.
 */
#include "support/environment.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace ebelge::testing {

std::string on_path(const std::string& program) {
    const char* path = std::getenv("PATH");
    const std::string rest = path ? path : "";
    // For "/bin:/usr", 9 characters long, start goes 0, 5, 10 and the loop ends.
    for (std::size_t start = 0; start <= rest.size();) {
        const std::size_t colon = std::min(rest.find(':', start), rest.size());
        const std::filesystem::path candidate = std::filesystem::path(rest.substr(start, colon - start)) / program;
        // Empty entries are passed over, not read as the current folder.
        if (colon > start && ::access(candidate.c_str(), X_OK) == 0) return candidate.string();
        start = colon + 1;
    }
    return {};
}

bool engine_available(std::string& why, std::initializer_list<const char*> tools) {
    // The engine is the window program; the launcher alone is built without the viewer.
    const std::string viewer = (std::filesystem::path(EBELGE_CLI_PATH).parent_path() / "telvaro-ebelge-window").string();
    if (::access(viewer.c_str(), X_OK) != 0) {
        why = "the viewer is not built beside the CLI (" + viewer + "): skipped";
        return false;
    }
    if (on_path("Xvfb").empty() && !std::getenv("DISPLAY")) {
        why = "neither a display nor Xvfb: skipped";
        return false;
    }
    for (const char* tool : tools) {
        if (on_path(tool).empty()) {
            why = std::string(tool) + " is not installed (poppler-utils, zbar-tools): skipped";
            return false;
        }
    }
    return true;
}

ScopedEnv::ScopedEnv(const char* name, const char* value) : name_(name) {
    // Copied before setenv, which may invalidate getenv's pointer. The name is kept as a pointer,
    // so it must outlive this object.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
        ::setenv(name, value, 1);
    } else {
        ::unsetenv(name);
    }
}

ScopedEnv::~ScopedEnv() {
    if (old_) {
        ::setenv(name_, old_->c_str(), 1);
    } else {
        ::unsetenv(name_);
    }
}

}  // namespace ebelge::testing
