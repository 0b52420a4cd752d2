// verify [--json] FILE|ARCHIVE...: the signature verdict of every document, one line each.
// Exit 0 only when every document is "valid". A progress bar on stderr when it is a terminal.
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <optional>

#include "cli/inputs.hpp"
#include "cli/options.hpp"
#include "cli/verbs.hpp"
#include "commands/commands.hpp"
#include "lib/dispatch/executor.hpp"
#include "model/json_writer.hpp"

namespace ebelge::cli {

namespace {

// The common name out of an RFC 2253 subject, or the whole subject.
std::string common_name(const std::string& subject) {
    // The first "CN=" found is used. A backslash is dropped and the character after it kept, so an
    // escaped comma does not end the name: "CN=A\, B,O=C" gives "A, B".
    const std::size_t at = subject.find("CN=");
    if (at == std::string::npos) return subject;
    std::string out;
    for (std::size_t i = at + 3; i < subject.size(); ++i) {
        if (subject[i] == '\\' && i + 1 < subject.size()) {
            out += subject[++i];
        } else if (subject[i] == ',') {
            break;
        } else {
            out += subject[i];
        }
    }
    return out;
}

using Verification = Result<signature::Verdict>;

// The readable line for one verification; `valid` says whether the document is "valid".
std::string verdict_text(const Verification& verification, bool& valid) {
    // Cleared first so that the early return for a failed verification also reports the document
    // as not valid.
    valid = false;
    if (!verification) return "error: " + verification.error().text();
    const signature::Verdict& verdict = verification.value();
    valid = verdict.status == signature::Status::Valid;
    std::string text(signature::status_name(verdict.status));
    // The reason is added only for a verdict other than valid; the signer part below appears for
    // any status that has a signer.
    if (!valid && verdict.reason && !verdict.reason->empty()) text += ": " + *verdict.reason;
    if (verdict.signer) {
        text += " (signer: " + common_name(verdict.signer->subject);
        if (verdict.signing_time && !verdict.signing_time->empty()) text += ", signed " + *verdict.signing_time;
        text += ", chain: " + std::string(signature::chain_name(verdict.chain)) + ")";
    }
    return text;
}

// Shared by inputs that could not be expanded and documents that could not be verified, so both
// failures have the same JSON shape.
std::string error_line(const std::string& label, const std::string& why) {
    return "{\"file\":" + json_string(label) + ",\"error\":" + json_string(why) + "}";
}

// The verdict's own record with the file first.
std::string json_line(const std::string& label, const Verification& verification) {
    if (!verification) return error_line(label, verification.error().text());
    // substr(1) drops the opening brace of the verdict's record so that its fields continue the
    // object begun here. This needs to_json to return an object with at least one field.
    return "{\"file\":" + json_string(label) + "," + signature::to_json(verification.value()).substr(1);
}

class ProgressBar {
public:
    // The bar is left out for a single document and when stderr is not a terminal; clear and draw
    // then do nothing.
    explicit ProgressBar(std::size_t total) : total_(total), shown_(total > 1 && ::isatty(STDERR_FILENO) == 1) {}

    // Before a result line goes out: the bar's line is cleared so the two do not mix.
    void clear() {
        if (shown_) std::fputs("\r\033[K", stderr);
    }

    void draw(std::size_t done) {
        if (!shown_) return;
        constexpr std::size_t width = 30;
        const std::size_t filled = total_ == 0 ? width : done * width / total_;
        std::string bar(filled, '#');
        bar.resize(width, '.');
        std::fprintf(stderr, "\r[%s] %zu/%zu", bar.c_str(), done, total_);
        std::fflush(stderr);
    }

private:
    std::size_t total_;
    bool shown_;
};

}  // namespace

int run_verify(CommandService&, std::span<const std::string> args) {
    bool json = false;
    std::vector<std::string> operands;
    bool options_done = false;
    for (const std::string& arg : args) {
        if (!options_done && arg == "--json") {
            json = true;
        } else if (!options_done && arg == "--") {
            options_done = true;
        } else if (!options_done && arg.size() > 1 && arg[0] == '-') {
            // A lone "-" is too short to match here and becomes an operand, as does an empty
            // argument.
            return usage_error("verify", "unknown option " + arg);
        } else {
            operands.push_back(arg);
        }
    }
    if (operands.empty()) return usage_error("verify", "expects at least one FILE or ARCHIVE");

    int status = kExitOk;
    std::vector<Input> targets;
    for (Input& input : expand_inputs(operands)) {
        if (input.error.empty()) {
            targets.push_back(std::move(input));
            continue;
        }
        // These errors are printed while the inputs are being expanded, so they come before every
        // verdict, wherever the input stood on the command line.
        if (json) std::printf("%s\n", error_line(input.label, input.error).c_str());
        else std::printf("%s: error: %s\n", input.label.c_str(), input.error.c_str());
        status = kExitFailed;
    }

    // Every document is verified as its own task; lines come out in the order given.
    std::mutex mutex;
    std::condition_variable ready;
    // One slot per target, sized before any task starts and never resized, so a task can store its
    // result by index. An empty slot means the result is still pending.
    std::vector<std::optional<Verification>> replies(targets.size());
    // Declared after the mutex, condition variable and slots that its tasks use by reference, so
    // it is destroyed before them.
    dispatch::Executor workers;
    for (std::size_t i = 0; i < targets.size(); ++i) {
        // i is captured by value because the loop goes on changing it. The verification runs
        // before the lock is taken, so documents can be checked in parallel and only the storing
        // is serialised.
        workers.submit([&, i] {
            Verification verification = commands::verify_signature(targets[i].path);
            std::lock_guard lock(mutex);
            replies[i] = std::move(verification);
            ready.notify_all();
        });
    }
    ProgressBar progress(targets.size());
    std::size_t done = 0;
    std::size_t printed = 0;
    progress.draw(0);
    std::unique_lock lock(mutex);
    while (printed < targets.size()) {
        // Waits for the next result in order, not for just any result, and releases the mutex
        // meanwhile so that workers can store theirs.
        ready.wait(lock, [&] { return replies[printed].has_value(); });
        done = 0;
        // Results that arrived early count too. If documents 1 and 2 of 5 finish before document
        // 0, its arrival makes done 3, the inner loop prints all three lines, and the bar moves to
        // 3/5.
        for (const auto& r : replies) done += r.has_value() ? 1 : 0;
        progress.clear();
        while (printed < targets.size() && replies[printed]) {
            const Verification& reply = *replies[printed];
            bool valid = false;
            // Called in JSON mode too, because it sets valid, on which the exit status depends.
            const std::string text = verdict_text(reply, valid);
            if (json) std::printf("%s\n", json_line(targets[printed].label, reply).c_str());
            else std::printf("%s: %s\n", targets[printed].label.c_str(), text.c_str());
            if (!valid) status = kExitFailed;
            ++printed;
        }
        // Flushed before the bar is drawn again, so that buffered result lines do not appear on
        // top of it.
        std::fflush(stdout);
        progress.draw(done);
    }
    progress.clear();
    return status;
}

}  // namespace ebelge::cli
