// A second copy tells a held lock (hand off) from a failing one (run alone) by flock's errno.
// Linked with --wrap=close: here close() succeeds but leaves errno changed, as POSIX allows,
// so a reading of errno after close() would take the hand-off for a failure.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "instance/channel.hpp"

extern "C" int __real_close(int fd);
extern "C" int __wrap_close(int fd) {
    const int result = __real_close(fd);
    if (result == 0) errno = EBADF;
    return result;
}

using namespace ebelge::platform::instance;

TEST(LockErrno, AHeldLockStillMeansHandOffWhenCloseChangesErrno) {
    char pattern[] = "/tmp/telvaro-lock-errno-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    const ChannelPaths paths{dir, dir + "/app.lock", dir + "/app.sock"};
    const Instance first = acquire_instance(paths);
    ASSERT_EQ(first.role, Role::Primary);
    EXPECT_EQ(acquire_instance(paths).role, Role::Secondary);
    std::filesystem::remove_all(dir);
}
