// The launcher's wish for huge pages reaches the window program alone: the window puts the
// environment back as the launcher found it, unset, empty or with tunables of the user's own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "launcher/huge_pages.hpp"

namespace {

using namespace ebelge::platform;

std::optional<std::string> env(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

TEST(HugePages, TheWindowGetsThemAndWhatItStartsGetsTheUsersEnvironment) {
    const std::optional<std::string> saved = env(kTunables);
    const struct {
        std::optional<std::string> before;
        std::string asked;
    } cases[] = {
        {std::nullopt, "glibc.malloc.hugetlb=1"},
        {"", "glibc.malloc.hugetlb=1"},
        {"glibc.malloc.arena_max=2", "glibc.malloc.arena_max=2:glibc.malloc.hugetlb=1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before.value_or("(unset)"));
        if (c.before) {
            ::setenv(kTunables, c.before->c_str(), 1);
        } else {
            ::unsetenv(kTunables);
        }
        ask_for_huge_pages();
        EXPECT_EQ(env(kTunables), c.asked);
        restore_tunables();
        EXPECT_EQ(env(kTunables), c.before);
        EXPECT_EQ(env(kTunablesBefore), std::nullopt);
        restore_tunables();  // a window started without the launcher leaves it as it is
        EXPECT_EQ(env(kTunables), c.before);
    }
    if (saved) {
        ::setenv(kTunables, saved->c_str(), 1);
    } else {
        ::unsetenv(kTunables);
    }
}

}  // namespace
