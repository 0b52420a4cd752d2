// serve: JSON request lines on stdin, reply lines on stdout as calls complete, calls running concurrently.
#include <condition_variable>
#include <cstdio>
#include <iostream>
#include <mutex>

#include "cli/options.hpp"
#include "cli/serve_request.hpp"
#include "cli/verbs.hpp"

namespace ebelge::cli {

namespace {

// Writes whole lines to stdout, one writer at a time, and counts the calls still owed a line.
class ReplyOutput {
public:
    void begin_call() {
        std::lock_guard lock(mutex_);
        ++in_flight_;
    }

    void end_call(const std::string& line) {
        std::lock_guard lock(mutex_);
        write_locked(line);
        if (--in_flight_ == 0) idle_.notify_all();
    }

    void write(const std::string& line) {
        std::lock_guard lock(mutex_);
        write_locked(line);
    }

    void wait_idle() {
        std::unique_lock lock(mutex_);
        idle_.wait(lock, [this] { return in_flight_ == 0; });
    }

private:
    void write_locked(const std::string& line) {
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    }

    std::mutex mutex_;
    std::condition_variable idle_;
    std::size_t in_flight_ = 0;
};

}  // namespace

int run_serve(CommandService& service, std::span<const std::string> args) {
    if (!args.empty()) return usage_error("serve", "takes no arguments");
    ReplyOutput output;
    std::string line;
    while (std::getline(std::cin, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.find_first_not_of(" \t") == std::string::npos) continue;

        ServeRequest request = parse_serve_request(line);
        if (!request.call) {
            // A bad line gets its own error reply (the bare message); the server goes on with the next one.
            output.write(serve_reply_line(request.id_json, JsonReply::failure(request.call.error())));
            continue;
        }
        ServeCall& call = request.call.value();
        output.begin_call();
        service.call(std::move(call.command), std::move(call.args_json),
                     [&output, id = std::move(request.id_json)](JsonReply reply) {
                         output.end_call(serve_reply_line(id, reply));
                     });
    }
    // End of input: every call already made still answers before the server exits.
    output.wait_idle();
    return kExitOk;
}

}  // namespace ebelge::cli
