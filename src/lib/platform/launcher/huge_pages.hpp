#pragma once
// The window program's large buffers on transparent huge pages. A large document's text, its tree
// and its reply are each tens of megabytes, written once into fresh memory; with the system's
// pages of 4 KiB the first write to each costs more than the copy itself (a fresh 61 MB copy
// 180 ms, the same on huge pages 15 ms). glibc reads the wish at start, so the launcher sets it for
// the exec and the window puts the environment back before it starts anything: WebKit's processes,
// the transform helpers and the programs it opens keep the user's own.
#include <cstdlib>
#include <string>

namespace ebelge::platform {

inline constexpr const char* kTunables = "GLIBC_TUNABLES";
inline constexpr const char* kHugePages = "glibc.malloc.hugetlb=1";
// What GLIBC_TUNABLES was: "-" when unset, else "=" and its value.
inline constexpr const char* kTunablesBefore = "TELVARO_EBELGE_TUNABLES_BEFORE";

// In the launcher, before it becomes the window.
inline void ask_for_huge_pages() {
    const char* before = std::getenv(kTunables);
    const std::string kept = before ? std::string("=") + before : std::string("-");
    const std::string wish = before && *before ? std::string(before) + ":" + kHugePages : std::string(kHugePages);
    ::setenv(kTunablesBefore, kept.c_str(), 1);
    ::setenv(kTunables, wish.c_str(), 1);
}

// In the window, first thing: the environment as the launcher found it.
inline void restore_tunables() {
    const char* before = std::getenv(kTunablesBefore);
    if (!before) return;
    if (before[0] == '=') {
        ::setenv(kTunables, before + 1, 1);
    } else {
        ::unsetenv(kTunables);
    }
    ::unsetenv(kTunablesBefore);
}

}  // namespace ebelge::platform
