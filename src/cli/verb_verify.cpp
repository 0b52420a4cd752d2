// verify [--json] FILE|ARCHIVE...: the signature verdict of every document, one line each.
// Exit 0 only when every document is "valid". A progress bar on stderr when it is a terminal.
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <optional>

#include <rapidjson/document.h>

#include "cli/inputs.hpp"
#include "cli/json_text.hpp"
#include "cli/options.hpp"
#include "cli/verbs.hpp"
#include "parser/envelope_extraction.hpp"

namespace ebelge::cli {

namespace {

struct Target {
    std::string label;  // what the user named: the file, or "ARCHIVE!NAME"
    std::string path;   // what is verified
};

bool is_archive(const std::string& path) {
    if (path.size() < 4) return false;
    std::string tail = path.substr(path.size() - 4);
    for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return tail == ".zip";
}

std::string member(const rapidjson::Value& object, const char* key) {
    const auto it = object.FindMember(key);
    return it != object.MemberEnd() && it->value.IsString() ? it->value.GetString() : "";
}

// The common name out of an RFC 2253 subject, or the whole subject.
std::string common_name(const std::string& subject) {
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

// The readable line for one reply; `valid` says whether the document is "valid".
std::string verdict_text(const Reply& reply, bool& valid) {
    valid = false;
    if (!reply.ok) return "error: " + json_string_text(reply.json);
    rapidjson::Document record;
    record.Parse(reply.json.data(), reply.json.size());
    if (record.HasParseError() || !record.IsObject()) return "error: unexpected reply " + reply.json;
    const std::string status = member(record, "status");
    valid = status == "valid";
    std::string text = status;
    if (!valid && !member(record, "reason").empty()) text += ": " + member(record, "reason");
    const auto signer = record.FindMember("signer");
    if (signer != record.MemberEnd() && signer->value.IsObject()) {
        text += " (signer: " + common_name(member(signer->value, "subject"));
        const std::string time = member(record, "signing_time");
        if (!time.empty()) text += ", signed " + time;
        text += ", chain: " + member(record, "chain") + ")";
    }
    return text;
}

std::string json_line(const std::string& label, const Reply& reply) {
    if (reply.ok && reply.json.size() > 2 && reply.json.front() == '{')
        return "{\"file\":" + json_quote(label) + "," + reply.json.substr(1);
    return "{\"file\":" + json_quote(label) + ",\"error\":" + json_quote(json_string_text(reply.json)) + "}";
}

class ProgressBar {
public:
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

int run_verify(CommandService& service, std::span<const std::string> args) {
    bool json = false;
    std::vector<std::string> operands;
    bool options_done = false;
    for (const std::string& arg : args) {
        if (!options_done && arg == "--json") {
            json = true;
        } else if (!options_done && arg == "--") {
            options_done = true;
        } else if (!options_done && arg.size() > 1 && arg[0] == '-') {
            return usage_error("verify", "unknown option " + arg);
        } else {
            operands.push_back(arg);
        }
    }
    if (operands.empty()) return usage_error("verify", "expects at least one FILE or ARCHIVE");

    int status = kExitOk;
    std::vector<Target> targets;
    for (const std::string& operand : operands) {
        if (!is_archive(operand) && looks_like_envelope_file(operand)) {
            for (const Input& input : expand_inputs(service, {operand})) {
                if (input.error.empty()) {
                    targets.push_back({input.label, input.path});
                    continue;
                }
                if (json) std::printf("{\"file\":%s,\"error\":%s}\n", json_quote(operand).c_str(), json_quote(input.error).c_str());
                else std::printf("%s: error: %s\n", operand.c_str(), input.error.c_str());
                status = kExitFailed;
            }
            continue;
        }
        if (!is_archive(operand)) {
            targets.push_back({operand, operand});
            continue;
        }
        const Reply reply = service.call_and_wait("extract_from_zip", file_path_args(operand));
        rapidjson::Document paths;
        if (reply.ok) paths.Parse(reply.json.data(), reply.json.size());
        if (!reply.ok || paths.HasParseError() || !paths.IsArray()) {
            const std::string why = reply.ok ? "unexpected reply " + reply.json : json_string_text(reply.json);
            if (json) std::printf("{\"file\":%s,\"error\":%s}\n", json_quote(operand).c_str(), json_quote(why).c_str());
            else std::printf("%s: error: %s\n", operand.c_str(), why.c_str());
            status = kExitFailed;
            continue;
        }
        for (const auto& path : paths.GetArray()) {
            if (!path.IsString()) continue;
            const std::string name = std::filesystem::path(path.GetString()).filename().string();
            targets.push_back({operand + "!" + name, path.GetString()});
        }
    }

    // Every document is verified as its own task; lines come out in the order given.
    std::mutex mutex;
    std::condition_variable ready;
    std::vector<std::optional<Reply>> replies(targets.size());
    for (std::size_t i = 0; i < targets.size(); ++i) {
        service.call("verify_signature", file_path_args(targets[i].path), [&, i](Reply reply) {
            std::lock_guard lock(mutex);
            replies[i] = std::move(reply);
            ready.notify_all();
        });
    }
    ProgressBar progress(targets.size());
    std::size_t done = 0;
    std::size_t printed = 0;
    progress.draw(0);
    std::unique_lock lock(mutex);
    while (printed < targets.size()) {
        ready.wait(lock, [&] { return replies[printed].has_value(); });
        done = 0;
        for (const auto& r : replies) done += r.has_value() ? 1 : 0;
        progress.clear();
        while (printed < targets.size() && replies[printed]) {
            const Reply& reply = *replies[printed];
            bool valid = false;
            const std::string text = verdict_text(reply, valid);
            if (json) std::printf("%s\n", json_line(targets[printed].label, reply).c_str());
            else std::printf("%s: %s\n", targets[printed].label.c_str(), text.c_str());
            if (!valid) status = kExitFailed;
            ++printed;
        }
        std::fflush(stdout);
        progress.draw(done);
    }
    progress.clear();
    return status;
}

}  // namespace ebelge::cli
