#pragma once
// The window's own operations the page may call: the open and save dialogs, the URL opener, the maximise
// toggle, and event subscription.
#include <rapidjson/document.h>

#include <string_view>

#include "app.hpp"
#include "host_calls.hpp"

namespace ebelge::platform {

bool is_window_operation(std::string_view name);

// Runs one window operation; `done` may be called later (the dialog waits for the user).
void run_window_operation(App& app, std::string_view name, const rapidjson::Value& args, CallDone done);

// http, https, mailto and tel only.
bool is_openable_url(const char* url);

}  // namespace ebelge::platform
