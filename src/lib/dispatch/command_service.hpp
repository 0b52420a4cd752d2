#pragma once
// The dispatcher on the executor: each call is one task, calls overlap, the reply goes to a callback.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "lib/dispatch/json_reply.hpp"
#include "lib/dispatch/dispatcher.hpp"
#include "lib/dispatch/executor.hpp"

namespace ebelge::dispatch {

class CommandService {
public:
    using Callback = std::function<void(JsonReply)>;

    explicit CommandService(OperationRegistry registry = host_operations(), std::size_t threads = 0,
                            WorkerPriority priority = WorkerPriority::normal);
    // Waits for every call already made to deliver its reply, then stops the workers.
    ~CommandService() = default;

    // Runs the call as a task; `done` is invoked once, on a worker thread, with the reply
    // (refusals included). The caller marshals it to its own thread if it needs to. An
    // immediate operation runs and answers on the calling thread instead.
    void call(std::string name, std::string args_json, Callback done);
    // The same with the arguments parsed already: `args` points into `holder`, which the call
    // keeps until it has answered (a page's transform is not written out and read again).
    void call(std::string name, std::shared_ptr<const rapidjson::Document> holder, const rapidjson::Value* args,
              Callback done);

    // Runs the call and waits for its reply. Never call it from inside a callback or task:
    // with every worker waiting, it would wait for ever.
    JsonReply call_and_wait(std::string name, std::string args_json);

    const Dispatcher& dispatcher() const { return dispatcher_; }

private:
    Dispatcher dispatcher_;
    Executor executor_;  // declared last: destroyed first, so tasks finish while the dispatcher lives
};

}  // namespace ebelge::dispatch
