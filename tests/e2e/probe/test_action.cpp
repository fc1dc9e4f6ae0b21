/*
 * Runs a named action a set number of times and measures how long each run takes to put an image
 * on the clipboard. The clipboard wrapper has to be installed first, as the runner finds it
 * through a file-level pointer and does nothing without it. A detached thread then arms the
 * wrapper, dispatches the action and waits on a future, which the wrapper fulfils from whichever
 * thread writes the image. The start time, promise and waiting flag are shared between those
 * threads under one mutex.
 */
#include "e2e/probe/test_action.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "action/action.hpp"
#include "actions/runner.hpp"
#include "clipboard/clipboard.hpp"

namespace kelpmoor_test {
namespace {

namespace clipboard = kelpmoor_lib::clipboard;
using kelpmoor_lib::action::parse_action;
using kelpmoor_lib::actions::dispatch_action;

using Clock = std::chrono::steady_clock;

void print_line(const std::string& line) {
    // Flushed line by line because stdout is fully buffered when it is a pipe, and a waiting
    // reader would otherwise see nothing until much later.
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Passes everything to the real clipboard and reports, per run, when the first image write
// returned: that is when the program owns the clipboard.
class TimedClipboard final : public clipboard::Clipboard {
  public:
    explicit TimedClipboard(clipboard::Clipboard& inner) : inner_(inner) {}

    // A new run starts now; the future gets the milliseconds until the next image write.
    std::future<double> start() {
        std::lock_guard lock(mutex_);
        start_ = Clock::now();
        // A promise can be fulfilled only once, so each run needs a new one.
        owned_ = std::promise<double>();
        waiting_ = true;
        return owned_.get_future();
    }

    clipboard::Result set_png(std::vector<uint8_t> png, uint32_t width, uint32_t height) override {
        // The real write runs before the lock is taken, so the time includes all of it and the
        // mutex is not held meanwhile.
        auto result = inner_.set_png(std::move(png), width, height);
        std::lock_guard lock(mutex_);
        // A failed write leaves the run waiting for a later one. After the first success the flag
        // is off, since a second set_value on the same promise would throw.
        if (result && waiting_) {
            const double ms = ms_since(start_);
            print_line(fmt::format("test action: clipboard owned after {:.1f} ms ({}x{})", ms,
                                   width, height));
            waiting_ = false;
            owned_.set_value(ms);
        }
        return result;
    }
    // Text writes do not end a run; an action that writes only text runs into the ten-second
    // limit.
    clipboard::Result set_text(std::string text) override {
        return inner_.set_text(std::move(text));
    }
    std::optional<std::vector<uint8_t>> read_image() override { return inner_.read_image(); }

  private:
    clipboard::Clipboard& inner_;
    std::mutex mutex_;
    Clock::time_point start_;
    std::promise<double> owned_;
    bool waiting_ = false;
};

constexpr auto kSettleTime = std::chrono::seconds(2);
constexpr auto kPause = std::chrono::milliseconds(300);

TimedClipboard* timed_clipboard = nullptr;  // made once, before setup; never destroyed

}  // namespace

clipboard::Clipboard& clipboard_for_test_action(clipboard::Clipboard& system) {
    const char* id = std::getenv(kTestActionVariable);
    if (!id || !*id) return system;
    timed_clipboard = new TimedClipboard(system);
    return *timed_clipboard;
}

void run_test_action_from_environment(const kelpmoor_lib::actions::Program& program) {
    const char* id = std::getenv(kTestActionVariable);
    if (!id || !*id) return;
    const auto action = parse_action(id);
    if (!action) {
        print_line(fmt::format("test action: unknown action {}", id));
        return;
    }
    const char* repeat = std::getenv(kTestRepeatVariable);
    // atoi gives 0 for text that is not a number, which becomes one run, as do negative values.
    const int runs = std::max(1, repeat ? std::atoi(repeat) : 1);
    TimedClipboard* timed = timed_clipboard;
    if (!timed) return;
    // The program record is never destroyed.
    std::thread([&program, action = *action, id = std::string(id), runs, timed] {
        // Like a hotkey pressed once the program has settled after its start.
        std::this_thread::sleep_for(kSettleTime);
        std::vector<double> owned;
        for (int i = 0; i < runs; ++i) {
            // Armed before the dispatch, so that even an immediate write is counted.
            auto wait = timed->start();
            print_line(fmt::format("test action: {} started", id));
            dispatch_action(program, action);
            // A run without an image write within ten seconds ends the series; the median then
            // covers the runs completed so far.
            if (wait.wait_for(std::chrono::seconds(10)) != std::future_status::ready) break;
            owned.push_back(wait.get());
            std::this_thread::sleep_for(kPause);
        }
        if (owned.size() > 1) {
            std::sort(owned.begin(), owned.end());
            // With an even count this takes the upper of the two middle values: 10, 12, 20, 30
            // gives index 2, so 20.
            print_line(fmt::format("test action: clipboard owned after {:.1f} ms (median of {})",
                                   owned[owned.size() / 2], owned.size()));
        }
    }).detach();
}

}  // namespace kelpmoor_test
