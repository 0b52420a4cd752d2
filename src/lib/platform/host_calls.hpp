#pragma once
// The document commands, run on the dispatcher's worker executor and answered on the GTK main
// thread.
#include <functional>
#include <string>
#include <string_view>

namespace ebelge::platform {

// Called on the GTK main thread with the command's outcome: ok and a JSON value, or not ok and
// a JSON string (the failure text).
using CallDone = std::function<void(bool ok, std::string json)>;

// The commands the page may send to the dispatcher (the rest of the permission list is the
// window's own operations).
bool is_document_command(std::string_view name);

void call_document_command(const std::string& name, const std::string& args_json, CallDone done);

}  // namespace ebelge::platform
