/*
 * Runs a child process whose three standard streams are unlinked temporary files instead of pipes,
 * so neither side can stall on a full pipe however large the input or output is. The input is
 * written and rewound before the fork, and the outputs are read only after the child has been
 * waited for.
 */
#include "support/run_process.hpp"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace ebelge::testing {

namespace {

// An unlinked temporary file, open for reading and writing.
int temporary_file() {
    char name[] = "/tmp/ebelge-test-XXXXXX";
    const int fd = mkstemp(name);
    if (fd >= 0) unlink(name);
    return fd;
}

std::string read_all(int fd) {
    std::string text;
    // The child wrote through a duplicate of this descriptor, which shares one file offset, so
    // reading has to start with a rewind.
    lseek(fd, 0, SEEK_SET);
    char buffer[65536];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
    return text;
}

}  // namespace

ProcessResult run_process(const std::vector<std::string>& argv, std::string_view input) {
    ProcessResult result;
    const int in = temporary_file();
    const int out = temporary_file();
    const int err = temporary_file();
    if (in < 0 || out < 0 || err < 0) return result;
    for (std::size_t written = 0; written < input.size();) {
        const ssize_t n = write(in, input.data() + written, input.size() - written);
        if (n <= 0) break;
        written += static_cast<std::size_t>(n);
    }
    lseek(in, 0, SEEK_SET);

    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);

    const pid_t child = fork();
    if (child == 0) {
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        execv(args[0], args.data());
        // Reached only if execv fails. _exit skips the test process's exit handlers in the forked
        // copy, and 127 arrives as exit_code.
        _exit(127);
    }
    int status = 0;
    if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
    result.out = read_all(out);
    result.err = read_all(err);
    close(in);
    close(out);
    close(err);
    return result;
}

}  // namespace ebelge::testing
