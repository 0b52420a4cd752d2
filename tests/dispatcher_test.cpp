/*
 * Follows a command from its name and argument text to its JSON reply, first on one thread and
 * then on workers. An OperationRegistry maps names to functions and is moved into a Dispatcher,
 * which looks up the name, parses the arguments and turns errors and exceptions into failure
 * replies; a CommandService does the same for overlapping calls. The overlap and executor tests
 * build the object under test in an inner block, because leaving the block waits for the queued
 * work, and read the results after it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#if defined(__linux__)
#include <sys/resource.h>
#include <unistd.h>
#endif

#include "lib/dispatch/command_service.hpp"
#include "lib/dispatch/dispatcher.hpp"
#include "lib/dispatch/executor.hpp"

using ebelge::dispatch::JsonReply;
using namespace ebelge::dispatch;

namespace {

// An operation that echoes its `filePath`, standing in for a document command.
OperationRegistry echo_registry() {
    OperationRegistry registry;
    registry.add("echo", [](const Arguments& args) -> JsonReply {
        auto path = args.string("filePath");
        if (!path.ok()) return JsonReply::failure(path.error());
        // The path comes back as a failure on purpose: failure() takes plain text and encodes it
        // as a JSON string, so the tests see the decoded path re-encoded, and an echo reply has ok
        // == false.
        return JsonReply::failure(path.value());
    });
    return registry;
}

}  // namespace

TEST(Dispatcher, RefusesCallsThatNeverReachTheirCommand) {
    const Dispatcher dispatcher(document_operations());
    // Replies are compared whole, quotes included. Keys match exactly: `file_path` in the second
    // row counts as a missing `filePath`.
    const struct { const char* name; const char* args; const char* reply; } cases[] = {
        {"parse_ebelge", "{}",
         R"("invalid args `filePath` for command `parse_ebelge`: command parse_ebelge missing required key filePath")"},
        {"validate_xml", R"({"file_path":"a.xml"})",
         R"("invalid args `filePath` for command `validate_xml`: command validate_xml missing required key filePath")"},
        {"extract_xslt", R"({"filePath":5})",
         R"("invalid args `filePath` for command `extract_xslt`: invalid type: integer `5`, expected a string")"},
        {"extract_from_zip", R"({"filePath":null})",
         R"("invalid args `filePath` for command `extract_from_zip`: invalid type: null, expected a string")"},
        {"parse_ebelge", R"({"filePath":["a.xml"]})",
         R"("invalid args `filePath` for command `parse_ebelge`: invalid type: sequence, expected a string")"},
        {"parse_ebelge", R"({"filePath":true})",
         R"("invalid args `filePath` for command `parse_ebelge`: invalid type: boolean `true`, expected a string")"},
        {"parse_ebelge", R"("a.xml")",
         R"("invalid args `filePath` for command `parse_ebelge`: invalid type: string, expected an argument object")"},
        // The name is looked up first, exactly and case-sensitively.
        {"Parse_ebelge", "{}", R"("Command Parse_ebelge not found")"},
        {"parse_ebelge ", R"({"filePath":"a.xml"})", R"("Command parse_ebelge  not found")"},
        {"", "{}", R"("Command  not found")"},
        {"transform_xslt", "{not json", R"("Command transform_xslt not found")"},
    };
    for (const auto& c : cases) {
        const JsonReply reply = dispatcher.dispatch(c.name, c.args);
        EXPECT_FALSE(reply.ok) << c.name << " " << c.args;
        EXPECT_EQ(reply.json, c.reply) << c.name << " " << c.args;
    }
}

TEST(Dispatcher, ArgumentTextThatIsNotJsonIsAClearFailure) {
    const Dispatcher dispatcher(document_operations());
    for (const char* args : {"", "{", "{\"filePath\":\"a\"} x", "{'filePath':'a'}"}) {
        const JsonReply reply = dispatcher.dispatch("parse_ebelge", args);
        EXPECT_FALSE(reply.ok);
        // rfind with position 0 can match only at the start, so this tests the prefix and leaves
        // the parser's own wording after the colon open.
        EXPECT_EQ(reply.json.rfind("\"invalid args for command `parse_ebelge`: not a JSON value: ", 0), 0u) << reply.json;
    }
}

TEST(Dispatcher, DecodesEscapedPathsBeforeTheCommandSeesThem) {
    const Dispatcher dispatcher(echo_registry());
    EXPECT_EQ(dispatcher.dispatch("echo", R"({"filePath":"/tmp/\u00e7\"a b\".xml","other":1})").json,
              "\"/tmp/\xc3\xa7\\\"a b\\\".xml\"");
}

TEST(OperationRegistry, KeepsOrderRefusesDuplicatesAndListsPermittedNames) {
    OperationRegistry registry = document_operations();
    EXPECT_EQ(registry.permitted_names(),
              (std::vector<std::string>{"parse_ebelge", "validate_xml", "extract_xslt", "extract_from_zip",
                                        "verify_signature", "read_document", "read_documents", "check_document", "open_envelope"}));
    EXPECT_FALSE(registry.add("validate_xml", [](const Arguments&) { return JsonReply::success("1"); }));

    // A further operation with its own arguments joins the dispatch and the permission list.
    ASSERT_TRUE(registry.add("transform_xslt", [](const Arguments& args) -> JsonReply {
        // The arguments are read one after the other and the first bad one ends the call, so the
        // reply names that one.
        auto xml = args.string("xml");
        if (!xml.ok()) return JsonReply::failure(xml.error());
        auto xslt = args.string("xslt");
        if (!xslt.ok()) return JsonReply::failure(xslt.error());
        return JsonReply::success("\"" + xml.value() + "+" + xslt.value() + "\"");
    }));
    EXPECT_EQ(registry.permitted_names().back(), "transform_xslt");
    // The move empties the local registry, so its names have to be checked before this line.
    const Dispatcher dispatcher(std::move(registry));
    EXPECT_EQ(dispatcher.dispatch("transform_xslt", R"({"xml":"a","xslt":"b"})").json, "\"a+b\"");
    EXPECT_EQ(dispatcher.dispatch("transform_xslt", R"({"xml":"a"})").json,
              R"("invalid args `xslt` for command `transform_xslt`: command transform_xslt missing required key xslt")");
}

TEST(Dispatcher, AnOperationThatThrowsStillGetsAReply) {
    OperationRegistry registry;
    registry.add("boom", [](const Arguments&) -> JsonReply { throw std::runtime_error("bad"); });
    const JsonReply reply = Dispatcher(std::move(registry)).dispatch("boom", "{}");
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.json, "\"internal error in command boom: bad\"");
}

TEST(CommandService, CallsOverlapOnTheWorkers) {
    // Each call waits until all of them have started: serialised calls would never get there.
    constexpr int kCalls = 4;
    // The operation captures these by reference, so they are declared outside the block and
    // outlive the service and its workers.
    std::mutex mutex;
    std::condition_variable all_started;
    int started = 0;
    OperationRegistry registry;
    registry.add("meet", [&](const Arguments&) -> JsonReply {
        std::unique_lock lock(mutex);
        ++started;
        all_started.notify_all();
        // Waiting releases the mutex, which lets the next call in to raise `started`. The
        // predicate covers a call that arrives last and needs no wake-up; the time limit turns a
        // would-be hang into a failure reply.
        const bool met = all_started.wait_for(lock, std::chrono::seconds(30), [&] { return started == kCalls; });
        return met ? JsonReply::success("true") : JsonReply::failure("calls did not overlap");
    });

    // Sized beforehand so that each callback writes its own element and none needs a lock.
    std::vector<JsonReply> replies(kCalls);
    {
        // One worker per call: with three workers the fourth call would stay queued while the
        // others wait for it.
        CommandService service(std::move(registry), kCalls);
        for (int i = 0; i < kCalls; ++i) {
            service.call("meet", "{}", [&replies, i](JsonReply reply) { replies[i] = std::move(reply); });
        }
    }  // the service waits for every call
    for (const JsonReply& reply : replies) EXPECT_TRUE(reply.ok) << reply.json;
}

TEST(CommandService, ManyOverlappingCallsEachAnswerOnceWithTheirOwnReply) {
    constexpr int kCalls = 1000;
    std::mutex mutex;
    // A multiset keeps repeats, so a call answered twice shows up as a count of 2.
    std::multiset<std::string> replies;
    std::atomic<int> wrong_kind{0};
    {
        CommandService service(echo_registry(), 4);
        for (int i = 0; i < kCalls; ++i) {
            const std::string name = i % 10 == 0 ? "unknown" : "echo";
            service.call(name, "{\"filePath\":\"" + std::to_string(i) + "\"}", [&, i](JsonReply reply) {
                if (reply.ok) ++wrong_kind;
                std::lock_guard lock(mutex);
                // A wrong text for an unknown command is stored as it is, which leaves the count
                // of "refused" below the expected 1000 / 10 = 100.
                replies.insert(i % 10 == 0 ? (reply.json == "\"Command unknown not found\"" ? "refused" : reply.json)
                                           : reply.json);
            });
        }
    }
    EXPECT_EQ(wrong_kind.load(), 0);
    EXPECT_EQ(replies.count("refused"), static_cast<std::size_t>(kCalls / 10));
    for (int i = 0; i < kCalls; ++i) {
        if (i % 10 != 0) {
            EXPECT_EQ(replies.count("\"" + std::to_string(i) + "\""), 1u) << i;
        }
    }
}

TEST(CommandService, CallAndWaitReturnsTheReply) {
    CommandService service(echo_registry(), 2);
    EXPECT_EQ(service.call_and_wait("echo", R"({"filePath":"x"})").json, "\"x\"");
    EXPECT_EQ(service.call_and_wait("parse_ebelge", "{}").json, "\"Command parse_ebelge not found\"");
}

TEST(Executor, RunsEveryQueuedTaskBeforeShutdownAndSurvivesAThrowingTask) {
    std::atomic<int> ran{0};
    {
        Executor executor(2);
        EXPECT_EQ(executor.size(), 2u);
        // The throwing task is queued first: if its exception ended a worker or the process, the
        // 200 counted tasks behind it would show it.
        executor.submit([] { throw std::runtime_error("task failure"); });
        for (int i = 0; i < 200; ++i) executor.submit([&ran] { ++ran; });
    }
    EXPECT_EQ(ran.load(), 200);
}

#if defined(__linux__)
// Background workers run below the thread that made them (the window's main thread), normal
// ones beside it.
TEST(Executor, BackgroundWorkersRunBelowTheCallersPriority) {
    // Linux keeps a nice value per thread, so the thread id is passed where a process id would
    // normally stand.
    const auto nice_of_this_thread = [] { return getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())); };
    const int own = nice_of_this_thread();
    for (const auto& [priority, lower] : {std::pair{WorkerPriority::background, true}, std::pair{WorkerPriority::normal, false}}) {
        // Nice values run from -20 to 19, so -100 fails both comparisons below if the task never
        // ran.
        std::atomic<int> worker_nice{-100};
        {
            Executor executor(1, priority);
            executor.submit([&] { worker_nice = nice_of_this_thread(); });
        }
        if (!lower) {
            EXPECT_EQ(worker_nice.load(), own);
        } else if (own < 19) {
            // A higher nice value means a lower priority. At 19 there is nothing lower to move to,
            // so the check is left out.
            EXPECT_GT(worker_nice.load(), own);
        }
    }
    EXPECT_EQ(nice_of_this_thread(), own);  // the caller keeps its own
}
#endif
