// The command channel, the events and the window registry in the real WebKitGTK (needs a
// display). One application runs every case at once; the tests then check what each saw.
#include <gtest/gtest.h>
#include <spdlog/sinks/stdout_sinks.h>

#include <chrono>
#include <fstream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "config/build_config.hpp"
#include "logging/log.hpp"
#include "shell/builder.hpp"
#include "shell/command_table.hpp"
#include "shell/foreign_page.hpp"
#include "shell/main_thread.hpp"
#include "test_assets.hpp"
#include "threads/pool.hpp"

namespace {

namespace shell = kelpmoor_lib::shell;
namespace platform = kelpmoor_lib::platform;
using nlohmann::json;
using namespace std::chrono_literals;

// The window "stranger" matches neither entry, which is why all its shell commands are expected to
// be refused.
constexpr std::string_view kWindows[] = {"editor", "pin-*"};
// The last entry is allowed here, yet editor's call to it is expected to answer "is not
// available": being allowed and being available are separate checks with separate messages.
constexpr std::string_view kCommands[] = {"plugin:app|version", "plugin:event|listen",
                                          "plugin:window|set_size", "plugin:window|title"};
// An event payload that would break any script built by splicing.
const std::string kPayload = R"({"text":"\u2028</script>\"'`${x}\\","n":1})";

// Tries the command channel three ways: a CORS fetch, a no-cors fetch and an image load, whose
// failure also ends the wait. The outcome goes into the title, since this page is not supposed to
// reach any command. "done:" is set only after all three attempts have ended, and watch() looks
// for it.
const std::string kForeignPage = R"(<!doctype html><title>loading</title><script>
const results = [];
async function go() {
  try {
    const r = await fetch("ipc://localhost/foreign_probe", {method: "POST", body: "{}",
                          headers: {"Content-Type": "application/json"}});
    results.push("cors:" + r.status);
  } catch (e) { results.push("cors:failed"); }
  try {
    await fetch("ipc://localhost/foreign_probe", {method: "POST", mode: "no-cors", body: "x"});
    results.push("nocors:sent");
  } catch (e) { results.push("nocors:failed"); }
  await new Promise((resolve) => {
    const img = new Image();
    img.onload = img.onerror = resolve;
    img.src = "ipc://localhost/foreign_probe";
  });
  document.title = "done:" + results.join(",");
}
go();
</script>)";

// What handlers, window events and the watcher leave for the tests. Pool workers and the main
// thread both write here, so access during the run goes through mutex; exit_code is written once
// the run has returned.
struct Seen {
    std::mutex mutex;
    std::map<std::string, json> reports;              // "<label>:<what>" → value
    std::map<std::string, std::vector<json>> events;  // label → {name, payload}
    std::vector<std::string> label_mismatches;
    shell::Request echoed_raw;
    shell::Request echoed_json;
    int foreign_calls = 0;
    std::string foreign_title;
    std::vector<std::pair<shell::WindowEvent::Kind, std::string>> window_events;
    bool closer_finished = false;
    std::string duplicate_error;
    // Starts at the failing value, as do exit_code and complete, so a run that stops early cannot
    // pass the checks by default.
    bool listener_visible = true;
    int exit_code = -1;
    bool complete = false;

    // Takes no lock: the caller already holds mutex, which is not recursive.
    bool has(const std::string& key) const { return reports.contains(key); }
};

Seen& seen() {
    static Seen s;
    return s;
}

// A file that cannot be opened gives an empty string, not an error. The page script would then be
// empty, no case would report, and the run would end with complete still false.
std::string read_file(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The report handler calls this with seen().mutex held. The pool keeps the focus call outside that
// lock, which the window-event handler takes too. A label without a window is ignored.
void focus_window(const shell::App& app, const std::string& label) {
    kelpmoor_lib::threads::run_pooled([app, label] {
        if (auto window = app.get_window(label)) (void)window->focus();
    });
}

// The focus-changed payloads a page heard, in order.
std::vector<std::string> focus_events(const Seen& s, const std::string& label) {
    std::vector<std::string> got;
    const auto it = s.events.find(label);
    // A page that reported no event gives an empty list. The lookup uses find because s is const
    // and operator[] would insert.
    if (it == s.events.end()) return got;
    for (const auto& event : it->second)
        if (event.value("name", "") == "focus-changed") got.push_back(event.value("payload", ""));
    return got;
}

void add_commands(kelpmoor_test::CommandTable& table) {
    // Records what a page reports and, on its "ready", starts the step that needs the page: the
    // pings for listener, the focus chain for the focus pair, the foreign load for foreign. The
    // mutex is held throughout, so the readiness checks see the report just stored.
    table.add("report", [](const shell::App& app, const shell::Request& r, shell::Responder res) {
        // The false argument turns a parse failure into a discarded value instead of an exception.
        // is_object() is then false, so the report counts as a label mismatch and is stored as
        // null under "<label>:".
        const auto body = json::parse(r.body_text(), nullptr, false);
        auto& s = seen();
        std::lock_guard lock(s.mutex);
        // The page states its own label in the body; it must equal the one attached to the
        // request.
        if (!body.is_object() || body.value("label", "") != r.label)
            s.label_mismatches.push_back(r.label);
        const std::string what = body.is_object() ? body.value("what", "") : "";
        if (what == "event") {
            s.events[r.label].push_back(body["value"]);
            // focus-a gained the focus: hand it on to focus-b.
            if (r.label == "focus-a" &&
                body["value"] == json{{"name", "focus-changed"}, {"payload", "true"}})
                focus_window(app, "focus-b");
        } else
            s.reports[r.label + ":" + what] = body.is_object() ? body["value"] : json();
        if (what == "ready" && r.label == "listener") {
            app.emit("ping", kPayload);
            app.emit("ping-to", "[1,2]");  // no window is addressed: every page gets it
        }
        // Whichever of the two reports last starts the chain, its own "ready" being stored
        // already. focus-a gains the focus, its "true" event hands the focus to focus-b, and
        // focus-a then hears "false".
        if (what == "ready" && r.label.starts_with("focus-") && s.has("focus-a:ready") &&
            s.has("focus-b:ready"))
            focus_window(app, "focus-a");
        if (what == "ready" && r.label == "foreign") {
            // Queued for the main thread rather than called here, as this handler still has to
            // answer a call from the page that is about to be replaced.
            shell::post_to_main([app] {
                (void)shell::testing::load_foreign_page(app, "foreign", kForeignPage,
                                                        "http://foreign.invalid/");
            });
        }
        res.resolve_json("null");
    });
    // Keeps each request besides returning it, so the bytes can be checked on the C++ side as well
    // as in the page. A change on the way in that is undone on the way out would otherwise go
    // unseen.
    table.add("echo", [](const shell::App&, const shell::Request& r, shell::Responder res) {
        std::lock_guard lock(seen().mutex);
        if (r.is_json()) {
            seen().echoed_json = r;
            res.resolve_json(r.body_text());
        } else {
            seen().echoed_raw = r;
            res.finish(shell::Reply::bytes(r.body, "application/octet-stream"));
        }
    });
    // The job holds a copy of the responder, so the call stays open after the handler has
    // returned. Two seconds leave a "fast" call sent later ample time to be answered first.
    table.add("slow", [](const shell::App&, const shell::Request&, shell::Responder res) {
        kelpmoor_lib::threads::run_pooled([res] {
            std::this_thread::sleep_for(2s);
            res.resolve_json("\"slow\"");
        });
    });
    table.add("fast", [](const shell::App&, const shell::Request&, shell::Responder res) {
        res.resolve_json("\"fast\"");
    });
    table.add("hang", [](const shell::App& app, const shell::Request&, shell::Responder res) {
        // Close the window while its call is open, then answer from a worker afterwards.
        shell::post_to_main([app] {
            if (auto w = app.get_window("closer")) (void)w->close();
        });
        // The close waits in the main thread's queue while this loop polls on a worker, so the
        // loop does not hold up the close it waits for. Once the label is gone, the answer goes to
        // a call whose window no longer exists.
        kelpmoor_lib::threads::run_pooled([app, res] {
            while (app.get_window("closer")) std::this_thread::sleep_for(10ms);
            res.resolve_json("1");
            shell::post_to_main([] {  // runs after the late finish (FIFO)
                std::lock_guard lock(seen().mutex);
                seen().closer_finished = true;
            });
        });
    });
    // Counts the calls that get as far as the command table; the foreign page's three attempts
    // must leave the count at zero.
    table.add("foreign_probe", [](const shell::App&, const shell::Request&, shell::Responder res) {
        std::lock_guard lock(seen().mutex);
        ++seen().foreign_calls;
        res.resolve_json("null");
    });
}

// The condition for ending the run; the caller holds seen().mutex. focus-a is done only when its
// latest event is "false" after at least two, so the run cannot end between its gaining and losing
// the focus. The listener must have both pings.
bool complete_locked(const Seen& s) {
    const auto listener = s.events.find("listener");
    return s.has("pin-3:unknown") && s.has("raw:raw") && s.has("async:async") &&
           s.has("editor:acl") && s.has("stranger:acl") && s.closer_finished &&
           s.foreign_title.starts_with("done:") && listener != s.events.end() &&
           listener->second.size() >= 2 && !focus_events(s, "focus-b").empty() &&
           focus_events(s, "focus-a").size() >= 2 && focus_events(s, "focus-a").back() == "false";
}

// Runs the whole application once, before the first test. SetUp fills the assets, configuration
// and commands, then blocks in run until the watcher calls exit; the tests afterwards only look at
// seen(). The command handler reaches table_ through this, so the object has to outlive the run.
class TransportRun : public testing::Environment {
  public:
    void SetUp() override {
        assets_.add("/index.html",
                    "<!doctype html><html><head><meta charset=\"utf-8\">"
                    "<script type=\"module\" src=\"/assets/test.js\"></script></head>"
                    "<body></body></html>");
        // The path is joined from adjacent literals, so KM_SOURCE_DIR has to expand to a string
        // literal.
        assets_.add("/assets/test.js", read_file(KM_SOURCE_DIR "/tests/shell/transport_page.js"));
        assets_.add_hash("'sha256-none'");
        config_.product_name = "Tovrin";
        config_.version = "0.4.0";
        config_.identifier = "org.tovrin.kelp-moor";
        config_.csp =
            "default-src 'self'; img-src 'self' blob: data:; style-src 'self' "
            "'unsafe-inline'; connect-src ipc: http://ipc.localhost";
        config_.capability = {kWindows, kCommands};
        add_commands(table_);

        kelpmoor_lib::logging::add_sink(std::make_shared<spdlog::sinks::stderr_sink_mt>());
        shell::Builder builder;
        builder.on_command([this](const shell::App& app, shell::Request r, shell::Responder res) {
            table_.dispatch(app, std::move(r), std::move(res));
        });
        builder.on_window_event([](const shell::Window& w, const shell::WindowEvent& e) {
            std::lock_guard lock(seen().mutex);
            seen().window_events.emplace_back(e.kind, w.label());
        });
        builder.setup([](const shell::App& app) { return open_windows(app); });
        auto app = builder.build(config_, assets_.table());
        // A failed build leaves SetUp here, before app is dereferenced. GoogleTest runs no tests
        // after a fatal failure in an environment's SetUp.
        ASSERT_TRUE(app) << app.error();
        // Has to come before run, which blocks until the watcher ends it.
        watch(*app);
        seen().exit_code = shell::run(*app, [](const shell::App&, const shell::RunEvent& e) {
            // An exit request without a code is turned down, so the run goes on until watch() asks
            // for one. What counts is whether a code is present, so its 0 still gets through.
            if (e.kind == shell::RunEvent::Kind::ExitRequested && !e.code) e.prevent_exit();
        });
    }

  private:
    static std::expected<void, std::string> open_windows(const shell::App& app) {
        struct WindowCase {
            const char* label;
            const char* query;
            bool visible;
        };
        // The query selects what the page does, the label is what commands and the capability see.
        // editor and stranger run the same case, so only their labels can explain different
        // answers.
        const WindowCase windows[] = {
            {"pin-3", "case=unknown", true},  {"raw", "case=raw", true},
            {"async", "case=async", true},    {"editor", "case=acl", true},
            {"stranger", "case=acl", true},   {"listener", "case=listen", false},
            {"foreign", "case=listen", true}, {"closer", "case=hang", true},
            {"focus-a", "case=listen", true}, {"focus-b", "case=listen", true},
        };
        for (const auto& w : windows) {
            platform::WindowOptions options;
            options.label = w.label;
            options.title = w.label;
            options.size = std::pair{320, 240};
            options.visible = w.visible;
            options.query = w.query;
            auto window = app.create_window(options);
            if (!window) return std::unexpected(window.error());
        }
        // Asks for a label already taken. The error is kept for a test instead of being returned,
        // so setup still succeeds.
        platform::WindowOptions again;
        again.label = "editor";
        auto duplicate = app.create_window(again);
        seen().duplicate_error = duplicate ? "" : duplicate.error();
        return {};
    }

    // Polls from a worker until every case has reported (or gives up after a minute).
    static void watch(const shell::App& app) {
        kelpmoor_lib::threads::run_pooled([app] {
            // 1200 rounds of 50 ms make 60 seconds, not counting the time the title queries take.
            for (int i = 0; i < 1200; ++i) {
                std::this_thread::sleep_for(50ms);
                // Asked before the lock is taken, so handlers that need the mutex are not held up
                // while the query runs.
                const auto title = shell::testing::page_title(app, "foreign");
                std::lock_guard lock(seen().mutex);
                if (title.starts_with("done:")) seen().foreign_title = title;
                if (complete_locked(seen())) {
                    seen().complete = true;
                    break;
                }
            }
            if (auto listener = app.get_window("listener")) {
                auto visible = listener->is_visible();
                std::lock_guard lock(seen().mutex);
                // A failed query counts as visible, so it fails the test instead of passing for a
                // hidden window.
                seen().listener_visible = !visible || *visible;
            }
            // Reached after a timeout as well: run returns and the tests can show which case is
            // missing.
            app.exit(0);
        });
    }

    kelpmoor_test::OwnedAssets assets_;
    kelpmoor_lib::config::BuildConfig config_{};
    kelpmoor_test::CommandTable table_;
};

// The initializer registers the environment before main runs, as it must be known before
// RUN_ALL_TESTS. GoogleTest owns and deletes the object.
[[maybe_unused]] testing::Environment* const kRun =
    testing::AddGlobalTestEnvironment(new TransportRun);

// Takes the lock itself, so a test must call it before locking the mutex. A case that never
// reported gives null; indexing a const null by key throws, which fails the test.
json report(const std::string& key) {
    std::lock_guard lock(seen().mutex);
    auto it = seen().reports.find(key);
    return it == seen().reports.end() ? json() : it->second;
}

TEST(Transport, EveryCaseReportedAndLabelsCameFromTheRegistry) {
    std::lock_guard lock(seen().mutex);
    EXPECT_TRUE(seen().complete);
    EXPECT_EQ(seen().exit_code, 0);
    EXPECT_TRUE(seen().label_mismatches.empty());
    for (const auto& [key, value] : seen().reports)
        EXPECT_EQ(key.find(":error"), std::string::npos) << key << " " << value;
}

TEST(Transport, UnknownCommandEchoesItsNameAndOnlyPostIsServed) {
    const auto r = report("pin-3:unknown");
    EXPECT_EQ(r["unknown"]["status"], 400);
    EXPECT_EQ(r["unknown"]["data"], "Command no_such command ü not found");
    EXPECT_EQ(r["getStatus"], 405);
}

TEST(Transport, RawBodyAndParamsArriveByteExact) {
    const auto r = report("raw:raw");
    EXPECT_EQ(r["same"], true);
    EXPECT_EQ(r["type"], "application/octet-stream");
    EXPECT_EQ(r["json"]["data"], json::parse(R"({"a":[1,"ü"]})"));

    std::lock_guard lock(seen().mutex);
    const auto& raw = seen().echoed_raw;
    // 512 bytes are the values 0 to 255 twice over, so index 256 must hold 0 again. Zero bytes and
    // sequences that are not valid UTF-8 have to survive the trip.
    ASSERT_EQ(raw.body.size(), 512u);
    for (size_t i = 0; i < raw.body.size(); ++i) ASSERT_EQ(raw.body[i], i % 256) << i;
    EXPECT_FALSE(raw.is_json());
    // The literal is split because a hex escape takes every hex digit that follows, and the "e" of
    // "grüße" is one. The percent escapes are expected as plain text, not decoded.
    EXPECT_EQ(raw.x_params,
              "gr\xC3\xBC\xC3\x9F"
              "e %7B%22scale%22%3A2%7D");
    EXPECT_TRUE(seen().echoed_json.is_json());
    EXPECT_EQ(seen().echoed_json.body_text(), R"({"a":[1,"ü"]})");
    EXPECT_FALSE(seen().echoed_json.x_params);
}

TEST(Transport, AsyncReplyDoesNotHoldBackALaterCall) {
    const auto order = report("async:async")["order"];
    ASSERT_EQ(order.size(), 2u);
    EXPECT_EQ(order[0], json::parse(R"(["fast","fast"])"));
    EXPECT_EQ(order[1], json::parse(R"(["slow","slow"])"));
}

TEST(Transport, ShellCommandsFollowTheCapability) {
    const auto allowed = report("editor:acl");
    EXPECT_EQ(allowed["version"]["data"], "0.4.0");
    EXPECT_EQ(allowed["listen"]["status"], 200);
    EXPECT_EQ(allowed["size"]["status"], 200);
    EXPECT_EQ(allowed["missing"]["data"], "Command plugin:window|title is not available");

    const auto refused = report("stranger:acl");
    // These are the same four calls editor made, and all are listed in kCommands, so the refusal
    // can only come from the window's label.
    for (const char* key : {"version", "listen", "size", "missing"})
        EXPECT_EQ(refused[key]["status"], 400) << key;
    EXPECT_EQ(refused["version"]["data"], "Command plugin:app|version not allowed by ACL");
    EXPECT_EQ(refused["size"]["data"], "Command plugin:window|set_size not allowed by ACL");
}

TEST(Transport, EventsReachAHiddenPageWithTheirPayloadIntact) {
    std::lock_guard lock(seen().mutex);
    EXPECT_FALSE(seen().listener_visible);
    // With no events recorded, operator[] inserts an empty list, and the size check below ends the
    // test before anything is indexed.
    const auto& events = seen().events["listener"];
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events[0]["name"], "ping");
    EXPECT_EQ(events[0]["payload"], kPayload);
    EXPECT_EQ(events[1]["name"], "ping-to");  // addressed to pin-3, heard by every page
    EXPECT_EQ(events[1]["payload"], "[1,2]");
}

TEST(Transport, FocusChangesReachOnlyTheirOwnWindowsPage) {
    std::lock_guard lock(seen().mutex);
    // Had focus-b's gain been broadcast, focus-a would have heard "true" after its "false".
    const auto a = focus_events(seen(), "focus-a");
    // Only the last two events are compared: the focus may already have moved while the windows
    // were opening, so a longer list is fine.
    ASSERT_GE(a.size(), 2u);
    EXPECT_EQ(a.back(), "false");
    EXPECT_EQ(*(a.end() - 2), "true");
    EXPECT_EQ(focus_events(seen(), "focus-b").front(), "true");
    EXPECT_TRUE(focus_events(seen(), "listener").empty());  // hidden, never focused
}

TEST(Transport, AForeignPageInOurViewCannotCall) {
    std::lock_guard lock(seen().mutex);
    // Without this check, a count of zero could also mean that the page never made its attempts.
    EXPECT_TRUE(seen().foreign_title.starts_with("done:")) << seen().foreign_title;
    EXPECT_EQ(seen().foreign_calls, 0) << seen().foreign_title;
}

TEST(Transport, ClosingAWindowDuringACallIsSafe) {
    std::lock_guard lock(seen().mutex);
    EXPECT_TRUE(seen().closer_finished);
    using Kind = shell::WindowEvent::Kind;
    // Comparing whole lists checks order and number: one request to close, then one destruction.
    // Mapped is filtered out below because showing the window is not part of this case.
    const std::vector<std::pair<Kind, std::string>> expected{{Kind::CloseRequested, "closer"},
                                                             {Kind::Destroyed, "closer"}};
    std::vector<std::pair<Kind, std::string>> got;
    for (const auto& e : seen().window_events)
        if (e.second == "closer" && e.first != Kind::Mapped) got.push_back(e);
    EXPECT_EQ(got, expected);
}

TEST(Transport, DuplicateLabelIsAnErrorNamingIt) {
    std::lock_guard lock(seen().mutex);
    // Had the second window been made after all, the text would be empty and the search would fail
    // as well.
    EXPECT_NE(seen().duplicate_error.find("editor"), std::string::npos) << seen().duplicate_error;
}

}  // namespace
