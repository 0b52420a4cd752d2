// The window's own operations the page may call: the open and save dialogs, the URL opener,
// the maximise toggle, event subscription, settling and printing a page. Arguments are checked
// here; the backend only shows, opens and prints.
#include <string>
#include <vector>

#include "commands/relations.hpp"
#include "checks/layout/page_qr.hpp"
#include "io/text_decoders.hpp"
#include "lib/shell/event_hub.hpp"
#include "lib/shell/print.hpp"
#include "lib/shell/protocol.hpp"
#include "lib/shell/shell.hpp"
#include "model/json_writer.hpp"

namespace ebelge::shell {
namespace {

// Takes the reply by const reference so that callbacks, whose captured copy is const, can call it
// too; returning void lets a branch answer and leave in one `return`.
void answer(const ReplyFn& reply, JsonReply result) { reply(std::move(result)); }

}  // namespace

// Compares `name` with one operation after another; the branch that matches answers through
// `reply` and returns, so nothing falls through to a later one. The dialogs, settling and printing
// answer from a callback, which holds its own copy of `reply` because this call may be over by
// then. Values the backend needs are copied out of `args` first.
void Shell::run_window_operation(std::string_view name, const rapidjson::Value& args, ReplyFn reply) {
    if (name == "open_file_dialog") {
        backend_.open_file_dialog(read_open_dialog_args(args), [reply](std::optional<std::vector<std::string>> paths) {
            // Only an absent optional becomes null; a present but empty list still goes through
            // paths_to_json.
            answer(reply, JsonReply::success(paths ? paths_to_json(*paths) : "null"));  // null: cancelled
        });
        return;
    }
    if (name == "save_file_dialog") {
        auto request = read_save_dialog_args(args);
        if (!request) return answer(reply, JsonReply::failure(request.error()));
        backend_.save_file_dialog(request.value(), [reply](std::optional<std::string> path) {
            // A name the user typed is UTF-8; a folder's bytes may not be.
            answer(reply, JsonReply::success(path ? json_string(decode_utf8_lossy(*path)) : "null"));
        });
        return;
    }
    if (name == "open_url") {
        // IsObject has to come first, since RapidJSON's HasMember and operator[] require an
        // object. A missing url and one that is not a string get the same refusal.
        if (!args.IsObject() || !args.HasMember("url") || !args["url"].IsString()) {
            return answer(reply, JsonReply::failure("invalid args `url` for command `open_url`"));
        }
        // The explicit length keeps a NUL inside the JSON string from cutting the text short.
        const std::string url(args["url"].GetString(), args["url"].GetStringLength());
        const Result<Done> opened = backend_.open_url(url);
        // The page gets the bare message, without the code prefix that HostError::text() adds.
        return answer(reply, opened ? JsonReply::success("null") : JsonReply::failure(opened.error().message));
    }
    if (name == "open_attachment") {
        // IsUint turns away -1, 1.5 and anything above 4294967295, which GetUint below relies on.
        const bool well_formed = args.IsObject() && args.HasMember("filePath") && args["filePath"].IsString() &&
                                 args.HasMember("index") && args["index"].IsUint();
        if (!well_formed) return answer(reply, JsonReply::failure("invalid args `filePath`, `index` for command `open_attachment`"));
        const std::string path(args["filePath"].GetString(), args["filePath"].GetStringLength());
        // Two steps that can each fail: staging yields a path, and only that path is opened. On
        // success the page receives it as a JSON string.
        const Result<std::string> staged = stage_attachment(path, args["index"].GetUint());
        if (!staged) return answer(reply, JsonReply::failure(staged.error()));
        const Result<Done> opened = backend_.open_private_file(staged.value());
        return answer(reply, opened ? JsonReply::success(json_string(staged.value())) : JsonReply::failure(opened.error().message));
    }
    if (name == "toggle_maximize") {
        // Only Maximized goes back to Normal; any other state becomes Maximized.
        const bool maximized = backend_.window_state() == WindowState::Maximized;
        backend_.set_window_state(maximized ? WindowState::Normal : WindowState::Maximized);
        return answer(reply, JsonReply::success("null"));
    }
    if (name == "listen_event" || name == "unlisten_event") {
        if (!args.IsObject() || !args.HasMember("event") || !args["event"].IsString()) {
            return answer(reply, JsonReply::failure("invalid args `event`"));
        }
        const std::string event = args["event"].GetString();
        // False from either call means the event name was not accepted, and the page is told which
        // one.
        const bool known = name == "listen_event" ? events_.subscribe(event) : events_.unsubscribe(event);
        return answer(reply, known ? JsonReply::success("null") : JsonReply::failure("Unknown event " + event));
    }
    if (name == "settle_page") {
        if (!args.IsObject() || !args.HasMember("html") || !args["html"].IsString()) {
            return answer(reply, JsonReply::failure("invalid args `html` for command `settle_page`"));
        }
        const std::string html(args["html"].GetString(), args["html"].GetStringLength());
        // `html` is captured by value because the sharpening needs the original page beside the
        // settled one, after this call's locals may be gone.
        backend_.settle_page(html, [reply, html](Result<std::string> settled) {
            if (!settled) return answer(reply, JsonReply::failure(settled.error().message));
            // QR codes the scripts drew as small pictures come back as vector modules, so they scan when printed.
            answer(reply, JsonReply::success(json_string(checks::layout::sharpen_qr_codes(settled.value(), html))));
        });
        return;
    }
    if (name == "print_page") {
        auto request = read_print_args(args);
        if (!request) return answer(reply, JsonReply::failure(request.error()));
        // Read before the call so the callback carries one bool instead of the whole request.
        const bool dialog = request.value().action == PrintRequest::Action::Dialog;
        backend_.print(request.value(), [reply, dialog](Result<bool> printed) {
            if (!printed) return answer(reply, JsonReply::failure(printed.error().message));
            // The dialog says whether the user printed; a written PDF answers null.
            answer(reply, JsonReply::success(!dialog ? "null" : printed.value() ? R"({"printed":true})" : R"({"printed":false})"));
        });
        return;
    }
    // Outside batch mode `batch_` is empty, so both batch names end in the "not found" answer
    // below. `reply` is moved only when this branch is taken, which leaves it usable there.
    if (name == "print_batch_next" && batch_) return batch_->next(std::move(reply));
    if (name == "print_batch_done" && batch_) return answer(reply, batch_->done(args));
    answer(reply, JsonReply::failure("Command " + std::string(name) + " not found"));
}

}  // namespace ebelge::shell
