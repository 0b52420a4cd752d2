#pragma once
// A fixed pool of worker threads that runs submitted tasks, several at a time.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace ebelge::dispatch {

// Background workers run below the priority of the process's other threads and of other
// processes (the window's web page): a batch of documents never slows what the user sees.
enum class WorkerPriority { normal, background };

class Executor {
public:
    using Task = std::function<void()>;

    // `threads` workers; 0 picks one per hardware thread, at least two.
    explicit Executor(std::size_t threads = 0, WorkerPriority priority = WorkerPriority::normal);
    // Lets every task already submitted run to its end, then joins the workers.
    ~Executor();

    Executor(const Executor&) = delete;
    Executor& operator=(const Executor&) = delete;

    // Queues `task`; false when the executor is shutting down (the task is then dropped).
    // A task must not throw; one that does is stopped at the worker and the worker goes on.
    bool submit(Task task);

    std::size_t size() const { return workers_.size(); }

private:
    void work(WorkerPriority priority);

    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<Task> queue_;
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};

}  // namespace ebelge::dispatch
