// The window's portable rules, without a display.
#include <gtest/gtest.h>

#include <unistd.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "lib/shell/assets.hpp"
#include "lib/shell/backend.hpp"
#include "lib/shell/dialogs.hpp"
#include "lib/shell/event_hub.hpp"
#include "lib/shell/navigation.hpp"
#include "lib/shell/page.hpp"
#include "lib/shell/print.hpp"
#include "lib/shell/shell.hpp"
#include "support/files.hpp"

using namespace ebelge::shell;
using ebelge::Done;
using ebelge::ErrorCode;
using ebelge::HostError;
using ebelge::Result;

namespace {

// Turns test JSON into a document for the argument readers. Malformed text fails the test and is
// printed. The returned document owns its values, so it must outlive whatever refers to them.
rapidjson::Document parse(const std::string& json) {
    rapidjson::Document doc;
    doc.Parse(json.c_str(), json.size());
    EXPECT_FALSE(doc.HasParseError()) << json;
    return doc;
}

}  // namespace

TEST(SaveDialogArgs, ReadsNameFolderAndFilters) {
    using Folder = SaveDialogRequest::Folder;
    // Each row gives the arguments and the expected fields. The last column is only the number of
    // filters kept; their content is checked after the loop.
    const struct {
        const char* args;
        const char* name;
        Folder folder;
        const char* path;
        size_t filters;
    } cases[] = {
        {"{}", "", Folder::Unset, "", 0},
        {R"({"defaultName":null,"defaultFolder":null})", "", Folder::Unset, "", 0},
        {R"({"defaultName":"Fatura GİB2024.pdf","defaultFolder":"documents"})", "Fatura GİB2024.pdf", Folder::Documents, "", 0},
        {R"({"defaultName":"a.xlsx","defaultFolder":"/home/u/Masaüstü","filters":[{"name":"Excel","extensions":["xlsx"]}]})",
         "a.xlsx", Folder::Path, "/home/u/Masaüstü", 1},
        // Malformed filters are left out, as in the open dialog.
        {R"({"filters":[{"extensions":["pdf"]},7,{"name":"PDF","extensions":["pdf",3]}]})", "", Folder::Unset, "", 1},
    };
    for (const auto& c : cases) {
        const auto doc = parse(c.args);
        const auto read = read_save_dialog_args(doc);
        // Fatal, because value() below is only meaningful for a successful read. The arguments are
        // printed to tell which row failed.
        ASSERT_TRUE(read.ok()) << c.args << " refused: " << read.error().message;
        EXPECT_EQ(read.value().default_name, c.name) << c.args;
        // A missing key and an explicit null both give Unset, the word "documents" gives
        // Documents, and an absolute path gives Path. Only the last fills folder_path.
        EXPECT_EQ(read.value().folder, c.folder) << c.args;
        EXPECT_EQ(read.value().folder_path, c.path) << c.args;
        // In the last row three filters come in: the first has no name, the second is a number,
        // and only the third is kept, so the count is 1.
        EXPECT_EQ(read.value().filters.size(), c.filters) << c.args;
    }
    // The count above cannot show what happens inside a kept filter. The extension 3 is not a
    // string and is dropped alone, leaving the filter with "pdf".
    const auto doc = parse(R"({"filters":[{"name":"PDF","extensions":["pdf",3]}]})");
    const auto read = read_save_dialog_args(doc);
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(read.value().filters[0].name, "PDF");
    EXPECT_EQ(read.value().filters[0].extensions, std::vector<std::string>{"pdf"});
}

TEST(SaveDialogArgs, RefusesWhatIsNotANameOrAFolder) {
    const struct {
        const char* args;
        const char* refusal;
    } cases[] = {
        {"[]", R"("invalid args `defaultName` for command `save_file_dialog`: invalid type: sequence, expected an argument object")"},
        {R"({"defaultName":5})", R"("invalid args `defaultName` for command `save_file_dialog`: invalid type: integer `5`, expected a string")"},
        {R"({"defaultName":"../x/a.pdf"})", R"("invalid args `defaultName` for command `save_file_dialog`: a file name without a folder is expected")"},
        {R"({"defaultName":"a\u0000.pdf"})", R"("invalid args `defaultName` for command `save_file_dialog`: a file name without a folder is expected")"},
        {R"({"defaultFolder":"Belgeler"})", R"("invalid args `defaultFolder` for command `save_file_dialog`: expected \"documents\", an absolute path or null")"},
        {R"({"defaultFolder":""})", R"("invalid args `defaultFolder` for command `save_file_dialog`: expected \"documents\", an absolute path or null")"},
        {R"({"defaultFolder":true})", R"("invalid args `defaultFolder` for command `save_file_dialog`: invalid type: boolean `true`, expected a string")"},
    };
    for (const auto& c : cases) {
        const auto doc = parse(c.args);
        const auto read = read_save_dialog_args(doc);
        ASSERT_FALSE(read.ok()) << c.args;
        EXPECT_EQ(read.error().code, ebelge::ErrorCode::InvalidArguments) << c.args;
        // Going through JsonReply::failure compares the text in its serialised form, not only the
        // message held in the error.
        EXPECT_EQ(ebelge::dispatch::JsonReply::failure(read.error()).json, c.refusal) << c.args;
    }
}

TEST(OpenDialogArgs, ReadsMultipleAndFilters) {
    // The document and the request are reused below, so neither is const.
    auto doc = parse(R"({"multiple":true,"filters":[{"name":"e-Belge","extensions":["xml","zip"]}]})");
    auto request = read_open_dialog_args(doc);
    EXPECT_TRUE(request.multiple);
    ASSERT_EQ(request.filters.size(), 1u);
    EXPECT_EQ(request.filters[0].extensions, (std::vector<std::string>{"xml", "zip"}));
    doc = parse(R"({"multiple":"yes"})");
    // The open dialog reader returns a plain request and has no way to refuse. A value of the
    // wrong type, here the text "yes", therefore counts as false, where the save dialog reader
    // would answer with an error.
    EXPECT_FALSE(read_open_dialog_args(doc).multiple);
}

TEST(DialogFilters, PatternsMatchEitherCase) {
    // Each letter becomes a pair of its lower and upper case in brackets, whatever case it was
    // given in. This makes a case-sensitive glob match F1.XML as well as F1.xml.
    EXPECT_EQ(any_case_pattern("xml"), "*.[xX][mM][lL]");
    EXPECT_EQ(any_case_pattern("Tar.GZ"), "*.[tT][aA][rR].[gG][zZ]");
    // Characters with a meaning in globs are escaped with a backslash so that they match only
    // themselves. The digit has no case and stays bare.
    EXPECT_EQ(any_case_pattern("a*?[]7"), "*.[aA]\\*\\?\\[\\]7");
}

namespace {

// Records what the shell asks of the window system; dialogs wait for the test to answer them.
class FakeBackend final : public Backend {
public:
    // The handler the shell installs. Tests call it with a message and a reply callback, playing
    // the part of the page.
    MessageHandler bridge;
    std::string start_script;
    SchemeHandler scheme;
    // Scripts in the order the shell asked for them; the event tests rely on both the order and
    // the count.
    std::vector<std::string> scripts;
    // Addresses are added only when opening succeeds, so an empty list also proves that a refused
    // address never got here.
    std::vector<std::string> opened;
    bool opener_fails = false;
    WindowState state = WindowState::Normal;
    // Empty until a dialog is asked for, which lets tests check that a refused command did not
    // reach the window system.
    std::optional<OpenDialogRequest> open_request;
    // The user's answer is simulated by calling this. A second request overwrites it, so only the
    // latest dialog can be answered.
    PathsChosen open_done;
    std::optional<SaveDialogRequest> save_request;
    PathChosen save_done;
    std::optional<PrintRequest> print_request;
    Printed print_done;

    // Runs the tasks handed to the main thread, waiting for at least one.
    void run_main_tasks() {
        std::unique_lock lock(mutex_);
        // The condition is tested under the lock before sleeping, so a task posted earlier is not
        // missed. There is no time limit: call this only when a task is certain to come, or the
        // test hangs.
        ready_.wait(lock, [&] { return !tasks_.empty(); });
        // The whole batch is taken in one go, so tasks posted while it runs wait for the next
        // call. The clear that follows is needed because a moved-from vector has no guaranteed
        // content.
        auto tasks = std::move(tasks_);
        tasks_.clear();
        // The lock must be released before the tasks run. A task that posts another one enters
        // run_on_main_impl, which takes the same mutex, and would block for good.
        lock.unlock();
        for (auto& task : tasks) task();
    }

protected:
    void install_bridge_impl(MessageHandler handler, std::string_view script) override {
        bridge = std::move(handler);
        // The script arrives as a view, so it is copied into a string that the tests can read
        // later.
        start_script = std::string(script);
    }
    void register_scheme_impl(SchemeHandler handler) override { scheme = std::move(handler); }
    void evaluate_script_impl(const std::string& script) override { scripts.push_back(script); }
    // Worker threads may call this, so it takes the lock. The other overrides take none and are
    // meant for the test's own thread. The task is only queued here and runs when the test calls
    // run_main_tasks.
    void run_on_main_impl(std::function<void()> task) override {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
        ready_.notify_all();
    }
    void open_file_dialog_impl(const OpenDialogRequest& request, PathsChosen done) override {
        // The request is copied because the reference need not outlive this call, while the tests
        // look at it afterwards.
        open_request = request;
        open_done = std::move(done);
    }
    void save_file_dialog_impl(const SaveDialogRequest& request, PathChosen done) override {
        save_request = request;
        save_done = std::move(done);
    }
    void print_impl(const PrintRequest& request, Printed done) override {
        print_request = request;
        print_done = std::move(done);
    }
    Result<Done> open_url_impl(const std::string& url) override {
        // The failure text is fixed so that a test can check it reaches the page unchanged.
        // Nothing is added to the opened list on this path.
        if (opener_fails) return HostError{ErrorCode::IoError, "Failed to open " + url + ": no handler"};
        opened.push_back(url);
        return Done{};
    }
    WindowState window_state_impl() const override { return state; }
    void set_window_state_impl(WindowState s) override { state = s; }

private:
    // Guards tasks_ alone; ready_ signals that something was added to it.
    std::mutex mutex_;
    std::condition_variable ready_;
    std::vector<std::function<void()>> tasks_;
};

const unsigned char kIndex[] = "<!doctype html>";
const unsigned char kScript[] = "export {}";
// The lengths leave out the zero byte that ends each string literal, since an asset is raw bytes.
// The index page must stay first, because the asset test compares against the address of the first
// element.
const Asset kAssets[] = {{"/index.html", kIndex, sizeof kIndex - 1}, {"/assets/index-1a2b.js", kScript, sizeof kScript - 1}};

// A shell wired to the fake backend. The backend must be declared before the shell: members are
// built in order, the shell is given a reference to the backend, and destruction in reverse order
// ends the shell first.
struct Window {
    FakeBackend backend;
    Shell shell{backend, kAssets};
    // Attaching is what installs the bridge and the scheme handler, so it has to happen before a
    // test sends anything.
    Window() { shell.attach(); }

    // Sends one message through the installed bridge; the reply text, or "(none)" while none came.
    std::string send(const std::string& message) {
        // The callback writes to this local variable, so the reply must come before send returns.
        // For a command answered later the result is "(none)" and the stored callback must not be
        // called any more; tests that answer later use the bridge directly with a variable of
        // their own.
        std::string answer = "(none)";
        backend.bridge(message, [&answer](JsonReply reply) { answer = reply_text(reply); });
        return answer;
    }
    std::string listen(const char* event) {
        // The event name is pasted into the JSON without escaping, which suits the plain names
        // used here.
        return send(std::string(R"({"cmd":"listen_event","args":{"event":")") + event + R"("}})");
    }
};

// The reply to a command that succeeds with nothing to return. A cancelled dialog and a print
// batch with no jobs left give the same text.
constexpr const char* kNull = R"({"ok":true,"value":null})";

}  // namespace

TEST(Bridge, RefusesWhatIsNotOnThePermissionList) {
    Window w;
    // The rows go from text that is no message at all, through unknown commands, to known commands
    // with missing or refused arguments. Command names are case-sensitive: Open_url is not
    // open_url.
    const struct {
        const char* message;
        const char* reply;
    } cases[] = {
        {"", R"({"ok":false,"value":"Invalid bridge message"})"},
        {"[1]", R"({"ok":false,"value":"Invalid bridge message"})"},
        {R"({"cmd":5})", R"({"ok":false,"value":"Invalid bridge message"})"},
        {R"({"cmd":"read_file","args":{"filePath":"/etc/passwd"}})", R"({"ok":false,"value":"Command read_file not found"})"},
        {R"({"cmd":"Open_url","args":{"url":"https://a.example/"}})", R"({"ok":false,"value":"Command Open_url not found"})"},
        {R"({"cmd":"open_url","args":{}})", R"({"ok":false,"value":"invalid args `url` for command `open_url`"})"},
        {R"({"cmd":"open_url","args":{"url":"file:///etc/passwd"}})",
         R"({"ok":false,"value":"Not allowed to open this address: file:///etc/passwd"})"},
        {R"({"cmd":"listen_event","args":{"event":"key-press"}})", R"({"ok":false,"value":"Unknown event key-press"})"},
        {R"({"cmd":"save_file_dialog","args":{"defaultName":"a/b.pdf"}})",
         R"({"ok":false,"value":"invalid args `defaultName` for command `save_file_dialog`: a file name without a folder is expected"})"},
    };
    // All rows share one window, so this also shows that a refused message leaves the bridge
    // working for the next one.
    for (const auto& c : cases) EXPECT_EQ(w.send(c.message), c.reply) << c.message;
    // An error reply alone would not prove that nothing happened, so the backend is checked too:
    // no address opened and no dialog shown.
    EXPECT_TRUE(w.backend.opened.empty());
    EXPECT_FALSE(w.backend.save_request);
}

TEST(Bridge, WindowOperationsReachTheBackend) {
    Window w;
    EXPECT_EQ(w.send(R"({"cmd":"open_url","args":{"url":"https://telvaro.example/a?b=1"}})"), kNull);
    EXPECT_EQ(w.backend.opened, std::vector<std::string>{"https://telvaro.example/a?b=1"});
    // From here on the fake refuses to open addresses, and the next reply has to carry the
    // backend's message.
    w.backend.opener_fails = true;
    EXPECT_EQ(w.send(R"({"cmd":"open_url","args":{"url":"mailto:destek@telvaro.example"}})"),
              R"({"ok":false,"value":"Failed to open mailto:destek@telvaro.example: no handler"})");

    // The first call leaves out the arguments and the second sends an empty object; both are
    // accepted. The shell works from the state the backend reports, so Normal becomes Maximized
    // and then Normal again.
    EXPECT_EQ(w.send(R"({"cmd":"toggle_maximize"})"), kNull);
    EXPECT_EQ(w.backend.state, WindowState::Maximized);
    w.send(R"({"cmd":"toggle_maximize","args":{}})");
    EXPECT_EQ(w.backend.state, WindowState::Normal);

    // Dialogs answer when the user does: the chosen paths, or null for a cancel.
    EXPECT_EQ(w.send(R"({"cmd":"open_file_dialog","args":{"multiple":true,"filters":[{"name":"e-Belge","extensions":["xml"]}]}})"),
              "(none)");
    // The reply was "(none)" because the dialog is still open, yet the request must already be
    // with the backend. The check is fatal since the next line reads the optional.
    ASSERT_TRUE(w.backend.open_request);
    EXPECT_TRUE(w.backend.open_request->multiple);
    std::string answer;
    // This second request replaces the callback stored by the first, which refers to a variable
    // inside send that no longer exists. Only after that may open_done be called.
    w.backend.bridge(R"({"cmd":"open_file_dialog"})", [&](JsonReply r) { answer = reply_text(r); });
    // File names on Linux are bytes and need not be valid UTF-8. The second path contains such a
    // byte, 0xFF.
    w.backend.open_done(std::vector<std::string>{"/a/F1.xml", "/a/\xff.zip"});
    // The invalid byte is replaced by U+FFFD, written EF BF BD in UTF-8, so the reply remains
    // valid JSON text. The rest of the path is unchanged.
    EXPECT_EQ(answer, "{\"ok\":true,\"value\":[\"/a/F1.xml\",\"/a/\xEF\xBF\xBD.zip\"]}");
    w.backend.bridge(R"({"cmd":"save_file_dialog","args":{"defaultName":"Fatura A1.pdf","defaultFolder":"documents"}})",
                     [&](JsonReply r) { answer = reply_text(r); });
    ASSERT_TRUE(w.backend.save_request);
    EXPECT_EQ(w.backend.save_request->folder, SaveDialogRequest::Folder::Documents);
    w.backend.save_done(std::string("/home/ayse/Belgeler/Fatura A1.pdf"));
    EXPECT_EQ(answer, R"({"ok":true,"value":"/home/ayse/Belgeler/Fatura A1.pdf"})");
    w.backend.bridge(R"({"cmd":"save_file_dialog","args":{}})", [&](JsonReply r) { answer = reply_text(r); });
    // An empty optional stands for a cancel. The page gets a success with null rather than an
    // error.
    w.backend.save_done(std::nullopt);
    EXPECT_EQ(answer, kNull);
}

TEST(Bridge, DocumentCommandsAnswerOnTheMainThread) {
    Window w;
    std::string answer;
    w.backend.bridge(R"({"cmd":"parse_ebelge","args":{"filePath":"/nonexistent/telvaro/F1.xml"}})",
                     [&](JsonReply r) { answer = reply_text(r); });
    w.backend.run_main_tasks();  // the worker's reply only reaches the page through the main thread
    // Document errors arrive as text with the error code in brackets in front, unlike the plain
    // refusals of the window commands.
    EXPECT_EQ(answer, R"j({"ok":false,"value":"[IO_ERROR] No such file or directory (os error 2)"})j");
    w.backend.bridge(R"({"cmd":"parse_ebelge","args":{}})", [&](JsonReply r) { answer = reply_text(r); });
    // Refused arguments of a document command also come back as a main thread task, so the queue
    // has to be run here as well.
    w.backend.run_main_tasks();
    EXPECT_EQ(answer, R"({"ok":false,"value":"invalid args `filePath` for command `parse_ebelge`: command parse_ebelge missing required key filePath"})");

    // The read of a document shown at once runs on a worker of its own, answered the same way.
    std::string shown;
    w.backend.bridge(R"({"cmd":"read_document","args":{"filePath":"/nonexistent/telvaro/F1.xml","checks":"later"}})",
                     [&](JsonReply r) { shown = reply_text(r); });
    // This is no race with the worker: even if it has already finished, its reply stays in the
    // task queue until run_main_tasks is called.
    EXPECT_EQ(shown, "");
    w.backend.run_main_tasks();
    // Sent only after the first reply was delivered, so each run of the queue waits for exactly
    // one answer and the two cannot be mixed up.
    w.backend.bridge(R"({"cmd":"read_document","args":{"filePath":"/nonexistent/telvaro/F1.xml"}})",
                     [&](JsonReply r) { answer = reply_text(r); });
    w.backend.run_main_tasks();
    // For a file that cannot be read, putting the checks off makes no difference to the answer.
    EXPECT_EQ(shown, answer);
    // Unlike parse_ebelge above, read_document describes the unreadable file in its result, with
    // is_valid false.
    EXPECT_NE(shown.find(R"("is_valid":false)"), std::string::npos) << shown;
}

TEST(HostEvents, OpenFilesWaitForTheFirstListenerAndDropsDoNot) {
    Window w;
    // The command line: relative paths are joined to the working folder, absolute ones kept.
    w.shell.open_from(Handoff{"/home/ayse", {"telvaro-ebelge", "faturalar/F1.xml", "/tmp/arsiv.zip"}});
    // Text that cannot be decoded is reported with false and adds nothing to the waiting paths, as
    // the single script checked below confirms.
    EXPECT_FALSE(w.shell.handoff_received("not a hand-off"));
    w.shell.files_dropped({"/tmp/dropped.xml"});  // nobody listens: dropped
    // Nobody listens yet, so no script may run. The opened paths are kept, while the dropped one
    // is forgotten.
    EXPECT_TRUE(w.backend.scripts.empty());

    // Listening for file-drop must neither bring back the earlier drop nor release the waiting
    // open-files paths. The count of one script after both calls proves this.
    EXPECT_EQ(w.listen("file-drop"), kNull);
    EXPECT_EQ(w.listen("open-files"), kNull);
    ASSERT_EQ(w.backend.scripts.size(), 1u);
    // Both arguments arrive in a single event. The program name in front is skipped, the relative
    // path is joined to /home/ayse, and the absolute path stays as it was.
    EXPECT_EQ(w.backend.scripts[0], host_event_script("open-files", {"/home/ayse/faturalar/F1.xml", "/tmp/arsiv.zip"}));
    // The line above builds its expected text with the same function as the shell, so it would not
    // notice a wrong format. This one checks the paths literally.
    EXPECT_NE(w.backend.scripts[0].find(R"(paths:["/home/ayse/faturalar/F1.xml","/tmp/arsiv.zip"])"), std::string::npos);

    // A later copy's hand-off goes the same road, at once now that the page listens.
    EXPECT_TRUE(w.shell.handoff_received(encode_handoff(Handoff{"/srv", {"telvaro-ebelge", "b.xml"}})));
    w.shell.files_dropped({"/tmp/d.xml"});
    // Two more scripts, one for each call, and both immediate because the page listens to both
    // events by now.
    ASSERT_EQ(w.backend.scripts.size(), 3u);
    EXPECT_EQ(w.backend.scripts[1], host_event_script("open-files", {"/srv/b.xml"}));
    EXPECT_EQ(w.backend.scripts[2], host_event_script("file-drop", {"/tmp/d.xml"}));

    // A new page starts with no listeners: paths wait again, and are sent once.
    w.shell.page_replaced();
    w.shell.open_from(Handoff{"/srv", {"telvaro-ebelge", "c.xml"}});
    EXPECT_EQ(w.backend.scripts.size(), 3u);
    w.listen("open-files");
    // The second call finds the queue already emptied by the first, so the total stays at four
    // scripts and the file is not opened twice.
    w.listen("open-files");
    ASSERT_EQ(w.backend.scripts.size(), 4u);
    EXPECT_EQ(w.backend.scripts[3], host_event_script("open-files", {"/srv/c.xml"}));
}

TEST(Navigation, OnlyOurOriginLoadsAndOnlyWebMailAndPhoneGoOut) {
    // Three separate verdicts for each address: whether it is the window's own origin, whether the
    // window may go there, and whether it may be handed to the system. In no row are the last two
    // both true.
    const struct {
        const char* uri;
        bool own, navigable, openable;
    } cases[] = {
        {"app://main/index.html", true, true, false},
        {"APP://Main/assets/index-1a2b.js?v=1#x", true, true, false},
        {"app://main", true, true, false},
        {"app://main:80/index.html", false, false, false},
        {"app://user@main/index.html", false, false, false},
        {"app://evil/index.html", false, false, false},
        {"app://main.evil/index.html", false, false, false},
        {"app://ma%69n/index.html", false, false, false},
        {"app://main/a b", false, false, false},
        {"blob:app://main/5f0c-11", false, true, false},
        {"blob:https://evil.example/5f0c", false, false, false},
        {"about:blank", false, true, false},
        {"about:srcdoc", false, true, false},
        {"about:config", false, false, false},
        {"https://www.gib.gov.tr/", false, false, true},
        {"HTTP://telvaro.example", false, false, true},
        {"https:///no-host", false, false, false},
        {"https://telvaro.example/%zz", false, false, false},
        {"mailto:destek@telvaro.example", false, false, true},
        {"tel:+902120000000", false, false, true},
        {"file:///etc/passwd", false, false, false},
        {"javascript:alert(1)", false, false, false},
        {"data:text/html,x", false, false, false},
        {"", false, false, false},
        {"index.html", false, false, false},
    };
    for (const auto& c : cases) {
        // Scheme and host are compared without regard to case, but the host must match as written.
        // A port, a user name, an encoded letter or a longer host name makes it foreign, and a
        // space makes the address invalid.
        EXPECT_EQ(is_own_uri(c.uri), c.own) << c.uri;
        // Navigation allows a little more than the own origin: blob addresses created by it, and
        // the two blank pages about:blank and about:srcdoc. Other about pages are refused.
        EXPECT_EQ(is_allowed_navigation(c.uri), c.navigable) << c.uri;
        EXPECT_EQ(is_openable_url(c.uri), c.openable) << c.uri;
    }
}

TEST(Assets, OurOriginServesEachAssetWithThePageRules) {
    Window w;
    ASSERT_TRUE(w.backend.scheme);
    // The link rule script must be installed along with the bridge, when the shell is attached.
    EXPECT_EQ(w.backend.start_script, kLinkRuleScript);
    // The bare root stands for the index page, and a query does not take part in finding the
    // asset.
    for (const char* uri : {"app://main/", "app://main/index.html", "app://main/index.html?x=1"}) {
        const auto response = w.backend.scheme(uri);
        ASSERT_TRUE(response) << uri;
        // Comparing addresses shows that the response points at the table entry itself and not at
        // a copy or an equal entry.
        EXPECT_EQ(response->asset, &kAssets[0]) << uri;
        EXPECT_EQ(response->content_type, "text/html; charset=utf-8");
        const std::vector<std::pair<std::string, std::string>> headers = {
            {"Content-Type", "text/html; charset=utf-8"},
            {"Content-Security-Policy", kContentSecurityPolicy},
            {"X-Content-Type-Options", "nosniff"},
            {"Cache-Control", "no-store"}};
        // Vectors compare element by element, so the headers must match in order as well as in
        // content, with none missing and none extra.
        EXPECT_EQ(response->headers, headers);
    }
    const auto script = w.backend.scheme("app://main/assets/index-1a2b.js");
    ASSERT_TRUE(script);
    EXPECT_EQ(script->content_type, "text/javascript; charset=utf-8");
    // An unknown path, another host, another scheme and an added port each give an empty response.
    // There is no fallback to the index page.
    for (const char* uri : {"app://main/missing.js", "app://other/index.html", "https://main/index.html", "app://main:1/"}) {
        EXPECT_FALSE(w.backend.scheme(uri)) << uri;
    }
}

TEST(PrintArgs, ReadsActionPathMarkupAndTitle) {
    using Action = PrintRequest::Action;
    // In the html column nullptr and "" are different cases: the first means the window's own page
    // is printed, the second is markup that happens to be empty.
    const struct {
        const char* args;
        Action action;
        const char* path;
        const char* html;  // nullptr: the window's own page
        const char* title;
    } cases[] = {
        {R"({"action":"dialog"})", Action::Dialog, "", nullptr, ""},
        {R"({"action":"dialog","html":null,"title":null,"path":7})", Action::Dialog, "", nullptr, ""},
        {R"({"action":"dialog","html":"<p>Ödenecek</p>","title":"GİB2024000000001"})", Action::Dialog, "", "<p>Ödenecek</p>",
         "GİB2024000000001"},
        {R"({"action":"pdf","path":"/home/ayşe/Belgeler/GİB2024000000001.pdf"})", Action::Pdf,
         "/home/ayşe/Belgeler/GİB2024000000001.pdf", nullptr, ""},
        {R"({"action":"pdf","path":"/tmp/a.pdf","html":""})", Action::Pdf, "/tmp/a.pdf", "", ""},
    };
    for (const auto& c : cases) {
        const auto doc = parse(c.args);
        const auto read = read_print_args(doc);
        ASSERT_TRUE(read.ok()) << c.args << " refused: " << read.error().message;
        EXPECT_EQ(read.value().action, c.action) << c.args;
        // The path matters only for the pdf action. In the second row it is the number 7, and the
        // dialog action ignores it instead of refusing.
        EXPECT_EQ(read.value().path, c.path) << c.args;
        // Presence is checked apart from the content. Comparing the text alone could not tell a
        // missing html from an empty one, and the last row depends on that difference.
        EXPECT_EQ(read.value().html.has_value(), c.html != nullptr) << c.args;
        if (c.html) {
            EXPECT_EQ(*read.value().html, c.html) << c.args;
        }
        EXPECT_EQ(read.value().title, c.title) << c.args;
    }
}

TEST(PrintArgs, RefusesAnUnknownActionAndAPathThatIsNotAbsolute) {
    // The first rows fail on the action, which is read before the path. The path rows then cover a
    // missing key, a relative path, a folder and a zero character, and the last two cover wrong
    // types for html and title.
    const struct {
        const char* args;
        const char* refusal;
    } cases[] = {
        {"[]", "invalid args `action` for command `print_page`: invalid type: sequence, expected an argument object"},
        {"{}", "invalid args `action` for command `print_page`: command print_page missing required key action"},
        {R"({"action":"preview"})", "invalid args `action` for command `print_page`: expected \"dialog\" or \"pdf\""},
        {R"({"action":1})", "invalid args `action` for command `print_page`: invalid type: integer `1`, expected \"dialog\" or \"pdf\""},
        {R"({"action":"pdf"})", "invalid args `path` for command `print_page`: command print_page missing required key path"},
        {R"({"action":"pdf","path":"Belgeler/a.pdf"})", "invalid args `path` for command `print_page`: an absolute path to a file is expected"},
        {R"({"action":"pdf","path":"/tmp/"})", "invalid args `path` for command `print_page`: an absolute path to a file is expected"},
        {R"({"action":"pdf","path":"/tmp/a\u0000.pdf"})", "invalid args `path` for command `print_page`: an absolute path to a file is expected"},
        {R"({"action":"pdf","path":"/tmp/a.pdf","html":{}})", "invalid args `html` for command `print_page`: invalid type: map, expected a string"},
        {R"({"action":"dialog","title":false})", "invalid args `title` for command `print_page`: invalid type: boolean `false`, expected a string"},
    };
    Window w;
    for (const auto& c : cases) {
        const auto doc = parse(c.args);
        const auto read = read_print_args(doc);
        ASSERT_FALSE(read.ok()) << c.args;
        EXPECT_EQ(read.error().code, ErrorCode::InvalidArguments) << c.args;
        // This compares the bare message, without JSON quoting, unlike the save dialog table
        // above.
        EXPECT_EQ(read.error().message, c.refusal) << c.args;
        // The bridge refuses the same before the backend sees anything.
        const std::string reply = w.send(std::string(R"({"cmd":"print_page","args":)") + c.args + "}");
        // The reply is parsed again so that its escaped quotes turn back into plain ones and one
        // expected text serves both checks. The temporary document lives until the end of the
        // statement, long enough for the pointer from GetString.
        EXPECT_EQ(parse(reply)["value"].GetString(), std::string(c.refusal)) << c.args;
    }
    // Looked at once after all rows: not one of the refused requests may have reached the backend.
    EXPECT_FALSE(w.backend.print_request);
}

TEST(Bridge, PrintPageAnswersWhenThePrintEnds) {
    Window w;
    std::string answer = "(none)";
    // Unlike Window::send, this writes to a variable of the test, so the answer can still arrive
    // after the call has returned. It resets the text first, which keeps an old answer from
    // passing for a new one.
    const auto send = [&](const char* message) {
        answer = "(none)";
        w.backend.bridge(message, [&](JsonReply r) { answer = reply_text(r); });
    };
    send(R"({"cmd":"print_page","args":{"action":"dialog","title":"A1"}})");
    ASSERT_TRUE(w.backend.print_request);
    EXPECT_EQ(answer, "(none)");  // the dialog is still open
    w.backend.print_done(true);
    EXPECT_EQ(answer, R"({"ok":true,"value":{"printed":true}})");
    send(R"({"cmd":"print_page","args":{"action":"dialog"}})");
    // Closing the dialog without printing is not an error: the command succeeds and the value says
    // printed false.
    w.backend.print_done(false);
    EXPECT_EQ(answer, R"({"ok":true,"value":{"printed":false}})");

    send(R"({"cmd":"print_page","args":{"action":"pdf","path":"/tmp/A1.pdf","html":"<p>x</p>"}})");
    EXPECT_EQ(w.backend.print_request->html, std::optional<std::string>("<p>x</p>"));
    w.backend.print_done(true);
    // The same true from the backend gives null here. Only the dialog action reports a printed
    // field, because a PDF is either written or an error.
    EXPECT_EQ(answer, kNull);
    send(R"({"cmd":"print_page","args":{"action":"pdf","path":"/full/A1.pdf"}})");
    // The callback accepts an error as well as a bool. pdf_failure joins the path and the reason
    // into the message the page receives.
    w.backend.print_done(pdf_failure("/full/A1.pdf", "No space left on device"));
    EXPECT_EQ(answer, R"({"ok":false,"value":"Cannot write /full/A1.pdf: No space left on device"})");
}

namespace {

namespace fs = std::filesystem;

// A folder that lasts as long as the variable. The destructor also runs when a failed assertion
// leaves the test early, so nothing stays behind.
struct TempFolder {
    fs::path path;
    TempFolder() {
        std::string pattern = (fs::temp_directory_path() / "telvaro-print-XXXXXX").string();
        // mkdtemp fills in the X characters in the buffer and returns a pointer to it; the path
        // takes a copy before the buffer goes away.
        path = ::mkdtemp(pattern.data());
    }
    ~TempFolder() { fs::remove_all(path); }
    // The order of directory entries is unspecified. Comparing the result with a list works here
    // because the tests expect a single name.
    std::vector<std::string> names() const {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(path)) found.push_back(entry.path().filename().string());
        return found;
    }
};

using ebelge::testing::read_file;

// Writes `bytes` where a print engine would: over the temporary file, by its path.
void engine_writes(const ebelge::AtomicFile& file, const std::string& bytes) {
    // The stream is a temporary and closes at the end of the statement, so the bytes are on file
    // before finish_pdf looks at them. Truncating first removes whatever was there.
    std::ofstream(file.temp_path(), std::ios::binary | std::ios::trunc) << bytes;
}

}  // namespace

TEST(PdfFile, OnlyAWholePdfTakesItsPlace) {
    TempFolder folder;
    const std::string target = (folder.path / "GİB2024000000001.pdf").string();
    // The target starts with content of its own, so a failed attempt can be shown to leave the
    // earlier file untouched.
    std::ofstream(target) << "the earlier copy";
    const std::string whole = "%PDF-1.5\n1 0 obj\n<<>>\nendobj\ntrailer\n<<>>\n%%EOF\n";
    // The failing rows must come before the whole PDF: they expect the earlier copy, and the last
    // row replaces it.
    const struct {
        std::string written;
        const char* failure;  // nullptr: put in place
    } cases[] = {
        {"", "the PDF was not written completely (it is empty)"},
        {"%PDF-1.5\n1 0 obj\n<<", "the PDF was not written completely"},  // cut short: no end mark
        {"<html>%%EOF", "the PDF was not written completely"},             // not a PDF
        {whole, nullptr},
    };
    for (const auto& c : cases) {
        auto file = begin_pdf(target);
        ASSERT_TRUE(file.ok()) << file.error().message;
        // The temporary file has to be in the target's own folder, because a rename replaces a
        // file in one step only within the same file system.
        EXPECT_EQ(fs::path(file.value().temp_path()).parent_path(), folder.path);
        engine_writes(file.value(), c.written);
        // Decides whether the file is complete. The rows show that both the header at the start
        // and the end mark are needed: the second lacks the mark, the third has the mark but
        // starts as HTML.
        const auto finished = finish_pdf(file.value());
        if (c.failure) {
            ASSERT_FALSE(finished.ok());
            EXPECT_EQ(finished.error().message, "Cannot write " + target + ": " + c.failure);
            EXPECT_EQ(read_file(target), "the earlier copy");
        } else {
            ASSERT_TRUE(finished.ok()) << finished.error().message;
            EXPECT_EQ(read_file(target), whole);
        }
        // Never a temporary file left beside it.
        EXPECT_EQ(folder.names(), std::vector<std::string>{"GİB2024000000001.pdf"});
    }
}

TEST(PdfFile, AFolderThatTakesNoFileIsRefusedBeforePrinting) {
    TempFolder folder;
    const struct {
        std::string target;
        const char* reason;
    } cases[] = {
        {(folder.path / "missing" / "a.pdf").string(), "No such file or directory"},
        {folder.path.string() + "/sub", nullptr},
        {"/dev/full", "not a regular file"},
        {"/proc/telvaro-a.pdf", nullptr},  // a folder nobody, not even root, can add to
    };
    // The table only holds path strings, so the folder can be made after it. It turns the second
    // target into an existing directory, which cannot be replaced by a file.
    fs::create_directory(folder.path / "sub");
    for (const auto& c : cases) {
        const auto file = begin_pdf(c.target);
        ASSERT_FALSE(file.ok()) << c.target;
        // Searching backwards from position 0 can match only at the start, so this tests that the
        // message begins with the usual prefix and the path.
        EXPECT_EQ(file.error().message.rfind("Cannot write " + c.target + ": ", 0), 0u) << file.error().message;
        // A row without a reason leaves the system's wording open and only requires the refusal.
        if (c.reason) {
            EXPECT_NE(file.error().message.find(c.reason), std::string::npos) << file.error().message;
        }
    }
    // The refusals leave no temporary file behind, and the missing folder was not created.
    EXPECT_EQ(folder.names(), std::vector<std::string>{"sub"});
    // A rename onto the device path would have replaced the device with an ordinary file; it must
    // still be a character device.
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
}

TEST(PrintBatch, HandsOutJobsOneAtATimeAndReportsEachInOrder) {
    Window w;
    // Outside the batch mode the page cannot take jobs.
    EXPECT_EQ(w.send(R"({"cmd":"print_batch_next"})"), R"({"ok":false,"value":"Command print_batch_next not found"})");

    std::vector<std::string> reports;
    bool finished = false;
    // Reports go out line by line through the first callback, and the second is called once the
    // input has ended and the last job is done. Starting the batch also makes the print_batch
    // commands available.
    w.shell.start_print_batch([&](const std::string& line) { reports.push_back(line); }, [&] { finished = true; });
    PrintBatch& batch = *w.shell.print_batch();
    // The page asks before any job came: its answer waits. A second ask replaces the first.
    std::string first = "(none)";
    w.backend.bridge(R"({"cmd":"print_batch_next"})", [&](JsonReply r) { first = reply_text(r); });
    EXPECT_EQ(first, "(none)");
    std::string answer = "(none)";
    w.backend.bridge(R"({"cmd":"print_batch_next"})", [&](JsonReply r) { answer = reply_text(r); });
    // The replaced request gets an error of its own, so no caller is left waiting for an answer
    // that cannot come.
    EXPECT_EQ(first, R"({"ok":false,"value":"Another page already waits for a print job"})");
    // Finishing is refused while no job has been handed out, even though a page is already waiting
    // for one.
    EXPECT_EQ(w.send(R"({"cmd":"print_batch_done"})"), R"({"ok":false,"value":"No print job is in progress"})");
    // A page is waiting, so the job goes to it at once and counts as in progress from here.
    batch.job_line(R"({"file":"/a/Ş1.xml","view":"official","output":"/out/Ş1.pdf"})");
    EXPECT_EQ(answer, R"({"ok":true,"value":{"file":"/a/Ş1.xml","view":"official","output":"/out/Ş1.pdf"}})");
    // Lines that are no job are reported in their turn, after the job in progress.
    batch.job_line(R"({"file":"a.xml","view":"detailed","output":"/out/a.pdf"})");
    batch.job_line(R"({"file":"/b.xml","view":"preview","output":"/out/b.pdf"})");
    batch.job_line(R"({"file":"/c.xml","view":"detailed","output":"/out/c.pdf"})");
    // A blank line is skipped without a report, which is why only three reports are expected
    // below.
    batch.job_line("");
    // The two bad lines are already known to be wrong but must not overtake the job in progress,
    // because reports are matched to jobs by their order.
    EXPECT_TRUE(reports.empty());
    answer = "(none)";
    w.backend.bridge(R"({"cmd":"print_batch_next"})", [&](JsonReply r) { answer = reply_text(r); });
    EXPECT_EQ(answer, "(none)");  // one job at a time
    // Finishing the first job moves the queue on: its error is reported, then those of a.xml and
    // /b.xml, and /c.xml goes to the waiting page. All of this happens before the call returns.
    EXPECT_EQ(w.send(R"({"cmd":"print_batch_done","args":{"error":"Cannot write /out/Ş1.pdf: No space left on device"}})"), kNull);
    EXPECT_EQ(answer, R"({"ok":true,"value":{"file":"/c.xml","view":"detailed","output":"/out/c.pdf"}})");
    const std::vector<std::string> expected = {
        R"(telvaro-print-batch: {"ok":false,"error":"Cannot write /out/Ş1.pdf: No space left on device"})",
        R"(telvaro-print-batch: {"ok":false,"error":"Invalid print job: `file` must be an absolute path"})",
        R"(telvaro-print-batch: {"ok":false,"error":"Invalid print job: `view` must be \"official\", \"detailed\", \"layout\" or \"report\""})",
    };
    // Three entries, in the order the lines came in. The job for /c.xml has no report yet because
    // it is still printing.
    EXPECT_EQ(reports, expected);
    // Says only that no more lines will come; jobs already accepted are still carried through.
    batch.input_ended();
    EXPECT_FALSE(finished);  // the last job is still printing
    EXPECT_EQ(w.send(R"({"cmd":"print_batch_done","args":{}})"), kNull);
    // No error in the arguments means the job succeeded. With the input ended and nothing queued,
    // this report is the last and the batch is finished.
    EXPECT_EQ(reports.back(), R"(telvaro-print-batch: {"ok":true})");
    EXPECT_TRUE(finished);
    // Once the input has ended a request is answered with null straight away instead of waiting,
    // which tells the page to stop asking.
    EXPECT_EQ(w.send(R"({"cmd":"print_batch_next"})"), kNull);  // nothing left
}

TEST(PrintBatch, HandsAReportJobItsMarkupOrReportsWhyItCannot) {
    Window w;
    std::vector<std::string> reports;
    w.shell.start_print_batch([&](const std::string& line) { reports.push_back(line); }, [] {});
    PrintBatch& batch = *w.shell.print_batch();
    // The process number in the name keeps test runs at the same time from sharing the folder.
    const fs::path dir = fs::path(::testing::TempDir()) / ("ebelge-report-job-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path page = dir / "rapor.html";
    // Quotes, a line break and a letter outside ASCII are in the markup on purpose: each has to
    // come through the JSON reply intact.
    std::ofstream(page) << "<p>\"Şirket\"\n</p>";
    std::string answer = "(none)";
    // The page asks first, so each job line below is dealt with as soon as it is given.
    w.backend.bridge(R"({"cmd":"print_batch_next"})", [&](JsonReply r) { answer = reply_text(r); });
    // This file does not exist. The job is reported as failed and passed over, and the page's
    // request keeps waiting for a job that can be printed.
    batch.job_line(R"({"file":")" + (dir / "yok.html").string() + R"(","view":"report","output":"/out/r.pdf"})");
    batch.job_line(R"({"file":")" + page.string() + R"(","view":"report","output":"/out/r.pdf"})");
    // One report only, for the missing file. The second job has been handed out but not finished,
    // so it has none yet.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find(R"("ok":false,"error":"Cannot read the report page )"), std::string::npos) << reports[0];
    EXPECT_NE(reports[0].find("yok.html: No such file or directory"), std::string::npos) << reports[0];
    // A report job is handed over with the file's content in an extra html member; the official
    // and detailed jobs in the test above have none. In this raw string \" and \n are the JSON
    // escapes for the quote and line break written to the page.
    EXPECT_EQ(answer, R"({"ok":true,"value":{"file":")" + page.string() +
                          R"(","view":"report","output":"/out/r.pdf","html":"<p>\"Şirket\"\n</p>"}})");
    fs::remove_all(dir);
}
