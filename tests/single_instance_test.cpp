// The single-instance hand-off: message encoding, path resolution, the private folder, the lock
// and the socket with its bounded reads. Plain POSIX; no display needed.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "instance/channel.hpp"
#include "lib/shell/handoff.hpp"

namespace fs = std::filesystem;
using namespace ebelge::platform::instance;
using namespace ebelge::shell;
using namespace std::chrono_literals;

namespace {

// The NUL is appended on its own because a string built from a literal stops at the first NUL.
// Header and NUL make 25 bytes, and the malformed cases below build on them by hand.
const std::string kHeader = std::string("telvaro-ebelge-handoff/1") + '\0';

TEST(Handoff, EveryArgumentArrivesWhole) {
    const std::vector<std::vector<std::string>> cases = {
        {"/usr/bin/telvaro-ebelge", "fatura.xml"},
        {"telvaro-ebelge", "a|b.xml", "c d.zip", "--help"},        // bars, spaces, option-like
        {"telvaro-ebelge", "satır\nikinci.xml", "\xff\xfe-latin.xml"},  // newline, not UTF-8
        {"telvaro-ebelge", "", "x.xml"},                            // an empty argument
        {"telvaro-ebelge"},                                         // no files
    };
    for (const auto& args : cases) {
        // A round trip: what decoding returns must equal what was encoded, byte for byte, so no
        // argument is split, dropped or re-encoded on the way.
        const Handoff sent{"/home/ayse/Belgeler", args};
        const auto got = decode_handoff(encode_handoff(sent));
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(got->working_dir, sent.working_dir);
        EXPECT_EQ(got->args, sent.args);
    }
}

TEST(Handoff, MalformedMessagesAreRefused) {
    // Each entry breaks one rule and keeps the rest, so a refusal points at that rule. The wrong
    // header is given its length, 29, since its inner NULs would otherwise cut it short. The
    // oversized one is well formed and 28 bytes over the bound: 25 of header, the slash, and two
    // terminators.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"empty", ""},
        {"the old bar-joined form", "/home|telvaro-ebelge|a.xml"},
        {"wrong header", std::string("telvaro-ebelge-handoff/9\0/\0x\0", 29)},
        {"no terminator", kHeader + "/home" + '\0' + "x"},
        {"header only", kHeader},
        {"relative working dir", kHeader + "home" + '\0' + "x" + '\0'},
        {"empty working dir", kHeader + '\0' + "x" + '\0'},
        {"oversized", kHeader + "/" + '\0' + std::string(kMaxHandoffBytes, 'a') + '\0'},
    };
    for (const auto& [name, message] : cases) {
        EXPECT_FALSE(decode_handoff(message).has_value()) << name;
    }
}

TEST(Handoff, RelativePathsAreResolvedAgainstTheSendersFolder) {
    // The first argument is the program's name and yields no path. A relative name is joined as
    // text, so ".." stays in the result, and an empty argument stays empty instead of turning into
    // the folder itself.
    const Handoff handoff{"/home/ayse/Belgeler", {"telvaro-ebelge", "fatura.xml", "/tmp/b.zip", "../arsiv/c.xml", ""}};
    EXPECT_EQ(handoff_paths(handoff),
              (std::vector<std::string>{"/home/ayse/Belgeler/fatura.xml", "/tmp/b.zip", "/home/ayse/Belgeler/../arsiv/c.xml", ""}));
    // A folder that already ends in a slash gets no second one.
    EXPECT_EQ(resolve_against("/", "a.xml"), "/a.xml");
    EXPECT_EQ(resolve_against("/srv/", "a.xml"), "/srv/a.xml");
    EXPECT_TRUE(handoff_paths(Handoff{"/home", {"telvaro-ebelge"}}).empty());
    // Without even a program name the list is empty; skipping the first argument must not run past
    // the end.
    EXPECT_TRUE(handoff_paths(Handoff{"/home", {}}).empty());
}

// A fresh XDG_RUNTIME_DIR for each test, restored afterwards.
class Channel : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not
        // a pointer to a literal. The folder it makes is open to its owner alone.
        char pattern[] = "/tmp/ebelge-instance-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        runtime_ = pattern;
        const char* old = std::getenv("XDG_RUNTIME_DIR");
        // Copied before setenv below, which may invalidate the pointer that getenv returned.
        if (old) saved_ = old;
        // Keeps a variable that was set to nothing apart from one that was not set; TearDown
        // restores the two differently.
        had_ = old != nullptr;
        ::setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
    }
    void TearDown() override {
        if (had_) ::setenv("XDG_RUNTIME_DIR", saved_.c_str(), 1); else ::unsetenv("XDG_RUNTIME_DIR");
        fs::remove_all(runtime_);
    }
    // Asking for the paths also creates the private folder, which later steps rely on. The check
    // is an EXPECT because ASSERT cannot be used in a function that returns a value; after a
    // failure the caller goes on with empty paths.
    ChannelPaths paths() {
        auto p = private_channel_paths();
        EXPECT_TRUE(p.ok()) << (p.ok() ? "" : p.error().text());
        return p.ok() ? p.value() : ChannelPaths{};
    }
    std::string runtime_, saved_;
    bool had_ = false;
};

TEST_F(Channel, PrivateFolderIsCreatedOwnerOnly) {
    const ChannelPaths p = paths();
    EXPECT_EQ(p.dir, runtime_ + "/telvaro-ebelge");
    // lstat does not follow links, so the mode read is that of the entry itself.
    struct stat st {};
    ASSERT_EQ(::lstat(p.dir.c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also holds.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(p.socket, p.dir + "/com.telvaro.ebelge.sock");
}

TEST_F(Channel, FolderOpenToOthersOrALinkIsRefused) {
    const std::string dir = runtime_ + "/telvaro-ebelge";
    // The umask can take bits away from mkdir's mode: under 077 the folder would come out as 0700
    // and be accepted. The chmod after it sets 0755 whatever the umask.
    ASSERT_EQ(::mkdir(dir.c_str(), 0755), 0);
    ::chmod(dir.c_str(), 0755);
    auto refused = private_channel_paths();
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().text(), "[IO_ERROR] " + dir + " is not a private folder of this user: others can reach it");

    // The link needs the same name, so the plain folder has to go first.
    fs::remove(dir);
    const std::string elsewhere = runtime_ + "/elsewhere";
    // The target is itself 0700 and owned by this user, so being a link is the only ground left
    // for refusal.
    ASSERT_EQ(::mkdir(elsewhere.c_str(), 0700), 0);
    fs::create_directory_symlink(elsewhere, dir);
    refused = private_channel_paths();
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().text(), "[IO_ERROR] " + dir + " is not a private folder of this user: it is a symbolic link");
}

TEST_F(Channel, FirstCopyLeadsAndALaterOneHandsOff) {
    const ChannelPaths p = paths();
    const Instance first = acquire_instance(p);
    ASSERT_EQ(first.role, Role::Primary);
    ASSERT_GE(first.listen_fd, 0);
    // Both calls run in one process, so the lock has to conflict between two openings within it;
    // fcntl record locks, which belong to the process, would not.
    const Instance second = acquire_instance(p);
    EXPECT_EQ(second.role, Role::Secondary);

    const std::string message = encode_handoff(Handoff{"/home/ayse", {"telvaro-ebelge", "a|b.xml"}});
    // Sent before anything accepts: the connection waits in the listen queue and the bytes in the
    // socket's buffer, which lets one thread play both ends.
    ASSERT_TRUE(send_to_running(p.socket, message, 1000ms));

    int fd = -1;
    // The listening socket is polled: a negative result may just mean nothing has arrived yet. 100
    // tries of 10 ms give up after about a second instead of hanging.
    for (int i = 0; i < 100 && fd < 0; ++i) {
        fd = accept_same_user(first.listen_fd);
        if (fd < 0) std::this_thread::sleep_for(10ms);
    }
    ASSERT_GE(fd, 0);
    std::string buffer;
    ReadState state = ReadState::NeedMore;
    // The buffer is handed back in on each turn and gathers the message over several reads;
    // NeedMore is the only state worth another try.
    for (int i = 0; i < 100 && state == ReadState::NeedMore; ++i) {
        state = read_available(fd, buffer, kMaxHandoffBytes);
        if (state == ReadState::NeedMore) std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(state, ReadState::Complete);
    const auto got = decode_handoff(buffer);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(handoff_paths(*got), std::vector<std::string>{"/home/ayse/a|b.xml"});
    ::close(fd);
    ::close(first.listen_fd);
    ::close(first.lock_fd);

    // Once the first copy is gone its lock is free again and a stale socket file is replaced.
    const Instance next = acquire_instance(p);
    EXPECT_EQ(next.role, Role::Primary);
    // Closing a Unix socket leaves its file behind, and bind fails on a name that exists, so a
    // listening descriptor here shows the leftover did not get in the way.
    EXPECT_GE(next.listen_fd, 0);
    ::close(next.listen_fd);
    ::close(next.lock_fd);
}

TEST_F(Channel, AFloodStopsAtTheBound) {
    int pair[2];
    // Non-blocking, so that a read with nothing waiting returns to the loop. The writer clears the
    // flag on its own end only.
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, pair), 0);
    // The writer needs its own thread: 64 chunks of 65536 bytes are 4 MiB, far more than the
    // reader takes, and a blocking send would stall a single thread once the socket is full.
    std::thread writer([fd = pair[1]] {
        const std::string chunk(65536, 'x');
        ::fcntl(fd, F_SETFL, 0);  // blocking writer
        for (int i = 0; i < 64; ++i) {
            // MSG_NOSIGNAL turns a closed peer into an error return; without it SIGPIPE would end
            // the whole test program.
            if (::send(fd, chunk.data(), chunk.size(), MSG_NOSIGNAL) < 0) break;
        }
        ::close(fd);
    });
    std::string buffer;
    ReadState state = ReadState::NeedMore;
    while (state == ReadState::NeedMore) {
        state = read_available(pair[0], buffer, 256 * 1024);
        if (state == ReadState::NeedMore) std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(state, ReadState::TooLarge);
    // The bound holds for what is stored too, not just for the verdict: 16 times as much was on
    // offer.
    EXPECT_LE(buffer.size(), 256u * 1024u);
    ::close(pair[0]);  // the writer's next send fails and it stops
    // Joining before the close above could wait forever, with the writer blocked on a socket
    // nobody reads.
    writer.join();
}

TEST_F(Channel, AnotherUsersHandOffIsRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "acting as another user needs root";
    // A socket the other user can reach, so only the peer check stands in the way.
    ASSERT_EQ(::chmod(runtime_.c_str(), 0711), 0);
    const std::string path = runtime_ + "/open.sock";
    const int listen_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // snprintf keeps the name inside sun_path and terminated. The path here is 37 characters, so
    // nothing is cut.
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
    ASSERT_EQ(::bind(listen_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(listen_fd, 4), 0);
    // Connecting on Linux needs write permission on the socket file, and the umask may have
    // removed it at bind. The 0711 on the folder lets the other user pass through without listing
    // it.
    ASSERT_EQ(::chmod(path.c_str(), 0777), 0);

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group goes first: once the user id is dropped, the process may no longer change its
        // group. Exit code 3 means the switch failed and 4 that sending did. _exit leaves without
        // running the exit handlers copied from the test program.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
        const std::string message = encode_handoff(Handoff{"/tmp", {"telvaro-ebelge", "evil.xml"}});
        ::_exit(send_to_running(path, message, 1000ms) ? 0 : 4);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // This has to hold before the last check, since accept_same_user also returns a negative value
    // when nobody is waiting. With a delivered message in the queue, -1 can only be a refusal.
    ASSERT_EQ(WEXITSTATUS(status), 0) << "the other user could not even connect";
    EXPECT_EQ(accept_same_user(listen_fd), -1);
    ::close(listen_fd);
}

// Meaningful for an open descriptor only: on a closed one fcntl returns -1, which has this bit
// set, and the answer is true.
bool close_on_exec(int fd) { return (::fcntl(fd, F_GETFD) & FD_CLOEXEC) != 0; }

TEST_F(Channel, TheLaunchersInstanceCrossesExecAndIsTakenBack) {
    const ChannelPaths p = paths();
    const Instance first = acquire_instance(p);
    ASSERT_EQ(first.role, Role::Primary);
    // No exec happens here. The test plays launcher and window in turn, which is why the
    // descriptor numbers can be compared directly.
    ASSERT_TRUE(pass_across_exec(first));
    EXPECT_FALSE(close_on_exec(first.lock_fd));
    EXPECT_FALSE(close_on_exec(first.listen_fd));
    ASSERT_NE(std::getenv(kInheritedInstanceVariable), nullptr);

    const auto taken = take_inherited_instance(p);
    ASSERT_TRUE(taken.has_value());
    EXPECT_EQ(taken->role, Role::Primary);
    EXPECT_EQ(taken->lock_fd, first.lock_fd);
    EXPECT_EQ(taken->listen_fd, first.listen_fd);
    EXPECT_TRUE(close_on_exec(first.lock_fd));  // no child of the window inherits them
    EXPECT_TRUE(close_on_exec(first.listen_fd));
    EXPECT_EQ(std::getenv(kInheritedInstanceVariable), nullptr);
    // Taking works once: with the variable gone, a second call finds nothing to inherit.
    EXPECT_FALSE(take_inherited_instance(p).has_value());
    // `taken` and `first` name the same two descriptors, so the lock stays held until they are
    // closed, once, below.
    EXPECT_EQ(acquire_instance(p).role, Role::Secondary);  // still held
    ::close(first.listen_fd);
    ::close(first.lock_fd);
}

TEST_F(Channel, AnInheritedVariableThatNamesAnythingElseIsRefused) {
    const ChannelPaths p = paths();
    const Instance first = acquire_instance(p);
    ASSERT_EQ(first.role, Role::Primary);
    // A descriptor that is open but is neither the lock nor the socket, for the case where the
    // number alone looks plausible.
    const int other_file = ::open(runtime_.c_str(), O_RDONLY | O_DIRECTORY);
    const std::string lock = std::to_string(first.lock_fd), listen = std::to_string(first.listen_fd);
    // In turn: standard input and output, no number, the lock twice, one number missing, the pair
    // swapped, a folder in place of the lock, and a descriptor that is not open.
    for (const std::string& value : {std::string("0,1"), std::string("abc"), lock + "," + lock, lock,
                                     listen + "," + lock, std::to_string(other_file) + "," + listen, lock + ",99999"}) {
        ::setenv(kInheritedInstanceVariable, value.c_str(), 1);
        const auto taken = take_inherited_instance(p);
        // A value that is present but wrong still gives an instance, in the Independent role; an
        // empty result is kept for a variable that is not set.
        ASSERT_TRUE(taken.has_value()) << value;
        EXPECT_EQ(taken->role, Role::Independent) << value;
        EXPECT_EQ(std::getenv(kInheritedInstanceVariable), nullptr) << value;
    }
    // F_GETFD fails on a closed descriptor, so this shows a refused value left the named
    // descriptors alone.
    EXPECT_GE(::fcntl(first.lock_fd, F_GETFD), 0);  // nothing was closed
    EXPECT_GE(::fcntl(first.listen_fd, F_GETFD), 0);
    ::close(other_file);
    ::close(first.listen_fd);
    ::close(first.lock_fd);
}

// The launcher beside a stand-in window program that writes down how it was started.
class Launcher : public Channel {
protected:
    void SetUp() override {
        Channel::SetUp();
        bin_ = runtime_ + "/bin";
        fs::create_directory(bin_);
        fs::copy_file(EBELGE_LAUNCHER_PATH, bin_ + "/telvaro-ebelge");
        fs::permissions(bin_ + "/telvaro-ebelge", fs::perms::owner_all);
        record_ = runtime_ + "/started";
        // Writes one line: the shell's process id, the variable or "none" when it is unset or
        // empty, then the arguments, as in "4711 5,6 a.xml".
        const std::string script = "#!/bin/sh\necho \"$$ ${TELVARO_EBELGE_INSTANCE_FDS:-none} $*\" > '" + record_ + "'\n";
        const std::string window = bin_ + "/telvaro-ebelge-window";
        FILE* f = std::fopen(window.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs(script.c_str(), f);
        // Closed before it is run: this flushes the text, and Linux refuses to execute a file
        // still open for writing.
        std::fclose(f);
        fs::permissions(window, fs::perms::owner_all);
    }
    // Runs the launcher with `args`; its exit status and process id.
    std::pair<int, pid_t> run(const std::vector<std::string>& args) {
        const pid_t child = ::fork();
        if (child == 0) {
            // execv takes non-const pointers but does not change the strings. They point into
            // `args`, which outlives the call, and the list must end in a null pointer.
            std::vector<char*> argv{const_cast<char*>("telvaro-ebelge")};
            for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            ::execv((bin_ + "/telvaro-ebelge").c_str(), argv.data());
            ::_exit(126);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, child};
    }
    std::string started() {
        FILE* f = std::fopen(record_.c_str(), "r");
        if (!f) return {};
        char line[512] = {};
        std::fgets(line, sizeof line, f);
        std::fclose(f);
        return line;
    }
    std::string bin_, record_;
};

TEST_F(Launcher, ASecondCopyHandsOffWithoutStartingAWindow) {
    const ChannelPaths p = paths();
    const Instance first = acquire_instance(p);
    ASSERT_EQ(first.role, Role::Primary);
    // The launcher runs as a separate process while this one holds the lock. run() waits for it to
    // end, so it must deliver its message before anyone accepts.
    const auto [status, pid] = run({"/srv/a.xml", "b.zip"});
    EXPECT_EQ(status, 0);
    EXPECT_EQ(started(), "");  // no window program ran

    int fd = -1;
    for (int i = 0; i < 100 && fd < 0; ++i) {
        fd = accept_same_user(first.listen_fd);
        if (fd < 0) std::this_thread::sleep_for(10ms);
    }
    ASSERT_GE(fd, 0);
    std::string buffer;
    ReadState state = ReadState::NeedMore;
    for (int i = 0; i < 100 && state == ReadState::NeedMore; ++i) {
        state = read_available(fd, buffer, kMaxHandoffBytes);
        if (state == ReadState::NeedMore) std::this_thread::sleep_for(10ms);
    }
    ASSERT_EQ(state, ReadState::Complete);
    const auto got = decode_handoff(buffer);
    ASSERT_TRUE(got.has_value());
    // The child inherits this test's current folder, and "b.zip" is resolved against it.
    EXPECT_EQ(handoff_paths(*got), (std::vector<std::string>{"/srv/a.xml", fs::current_path().string() + "/b.zip"}));
    ::close(fd);
    ::close(first.listen_fd);
    ::close(first.lock_fd);
}

TEST_F(Launcher, TheFirstCopyBecomesTheWindowHoldingTheLockAndSocket) {
    const auto [status, pid] = run({"a.xml"});
    EXPECT_EQ(status, 0);
    const std::string line = started();
    // The same process (exec), with both descriptors named, and the arguments unchanged.
    ASSERT_FALSE(line.empty());
    // exec keeps the process id; a launcher that started the window as a child would record
    // another number.
    EXPECT_EQ(line.substr(0, line.find(' ')), std::to_string(pid));
    EXPECT_NE(line.find(','), std::string::npos) << line;
    EXPECT_NE(line.find(" a.xml"), std::string::npos) << line;
    EXPECT_EQ(line.find("none"), std::string::npos) << line;
}

TEST_F(Channel, NoRunningCopyMeansTheHandOffFails) {
    const ChannelPaths p = paths();
    // The folder exists but no instance was acquired, so there is no socket to connect to, and the
    // call must report that instead of blocking.
    EXPECT_FALSE(send_to_running(p.socket, "x", 200ms));
}

}  // namespace
