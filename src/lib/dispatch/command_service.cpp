/*
 * Decides on which thread a call runs and delivers its reply through the callback. Immediate
 * operations go straight to the dispatcher on the caller's thread; the others become executor
 * tasks that call the same dispatcher from a worker.
 */
#include "lib/dispatch/command_service.hpp"

#include <future>

namespace ebelge::dispatch {

CommandService::CommandService(OperationRegistry registry, std::size_t threads, WorkerPriority priority)
    : dispatcher_(std::move(registry)), executor_(threads, priority) {}

void CommandService::call(std::string name, std::string args_json, Callback done) {
    // An unknown name is not immediate, so it is queued like any other and the dispatcher's "not
    // found" reply comes from a worker.
    if (const Operation* op = dispatcher_.registry().find(name); op != nullptr && op->immediacy == Immediacy::immediate) {
        done(dispatcher_.dispatch(name, args_json));
        return;
    }
    // The callback is copied into the task, not moved, because it is still needed below if the
    // executor refuses the task.
    const bool queued = executor_.submit(
        [this, name = std::move(name), args = std::move(args_json), done]() mutable {
            done(dispatcher_.dispatch(name, args));
        });
    // Only a service being destroyed refuses work; the caller still gets its one reply.
    if (!queued) done(JsonReply::failure("the command service is shutting down"));
}

void CommandService::call(std::string name, std::shared_ptr<const rapidjson::Document> holder,
                          const rapidjson::Value* args, Callback done) {
    if (const Operation* op = dispatcher_.registry().find(name); op != nullptr && op->immediacy == Immediacy::immediate) {
        done(dispatcher_.dispatch(name, *args));
        return;
    }
    // `args` is a bare pointer into the document, so the task carries `holder` along to keep it
    // valid while it waits in the queue.
    const bool queued = executor_.submit([this, name = std::move(name), holder = std::move(holder), args, done]() mutable {
        done(dispatcher_.dispatch(name, *args));
        holder.reset();  // the arguments go with the task, on the worker
    });
    if (!queued) done(JsonReply::failure("the command service is shutting down"));
}

JsonReply CommandService::call_and_wait(std::string name, std::string args_json) {
    std::promise<JsonReply> promise;
    std::future<JsonReply> reply = promise.get_future();
    // An immediate operation, or a refused task, fills the promise before call() returns;
    // otherwise get() blocks until a worker does.
    call(std::move(name), std::move(args_json), [&promise](JsonReply r) { promise.set_value(std::move(r)); });
    return reply.get();
}

}  // namespace ebelge::dispatch
