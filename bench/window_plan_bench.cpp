// Prints what opening the editor from a worker costs, step by step (a lookup and a call per
// step, as each call once cost) against one window plan, and how long a confirmed hide of a
// mapped window takes where a fixed 200 ms wait used to be. Median and slowest of the rounds.
// Needs a display: tools/xsession.sh -- build/bench/window_plan_bench
//             or tools/wayland-session.sh --desktop sway -- build/bench/window_plan_bench
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "../tests/shell/test_assets.hpp"
#include "platform/window_host.hpp"
#include "shell/app_host.hpp"
#include "shell/builder.hpp"

namespace {

namespace shell = kelpmoor_lib::shell;
namespace platform = kelpmoor_lib::platform;
using Clock = std::chrono::steady_clock;

constexpr int kRounds = 40;

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void print(const char* what, std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    std::printf("%-44s median %8.3f ms  slowest %8.3f ms  (%zu rounds)\n", what, ms[ms.size() / 2],
                ms.back(), ms.size());
}

// Mapped events, counted, so a round waits until the window is on the screen again.
struct Maps {
    std::mutex mutex;
    std::condition_variable changed;
    int count = 0;
    bool wait_past(int seen) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(30), [&] { return count > seen; });
    }
    int now() {
        std::lock_guard lock(mutex);
        return count;
    }
};

int run_rounds(platform::WindowHost& host, Maps& maps) {
    platform::WindowOptions options;
    options.label = "editor";
    options.title = "Messfenster";
    options.size = std::pair{400, 300};
    options.visible = false;
    const std::string label = options.label;
    platform::WindowPlan plan;
    plan.options = options;
    plan.always_on_top = false;
    plan.unminimize = plan.show = plan.focus = true;

    std::vector<double> steps, plans, hides;
    for (int i = 0; i < kRounds; ++i) {
        auto start = Clock::now();
        (void)host.take_or_create_window(options);
        for (int step = 0; step < 4; ++step) {
            if (!host.has_window(label)) return 2;
            switch (step) {
                case 0:
                    (void)host.set_always_on_top(label, false);
                    break;
                case 1:
                    (void)host.unminimize(label);
                    break;
                case 2:
                    (void)host.show(label);
                    break;
                default:
                    (void)host.focus(label);
                    break;
            }
        }
        steps.push_back(ms_since(start));
        start = Clock::now();
        if (!host.apply(plan)) return 3;
        plans.push_back(ms_since(start));
    }
    // Shown by the rounds above once its page loaded.
    if (!maps.wait_past(0)) return 4;
    for (int i = 0; i < kRounds; ++i) {
        const auto start = Clock::now();
        if (!host.hide_and_confirm({label}, std::chrono::seconds(5))) return 5;
        hides.push_back(ms_since(start));
        const int before = maps.now();
        if (!host.apply(plan) || !maps.wait_past(before)) return 6;
    }
    print("editor opened step by step (9 trips)", steps);
    print("editor opened by one plan (1 trip)", plans);
    print("hide confirmed by the display (was 200 ms)", hides);
    return 0;
}

}  // namespace

int main() {
    kelpmoor_test::BlankPage page;
    Maps maps;
    shell::Builder builder;
    builder.on_window_event([&](const shell::Window&, const shell::WindowEvent& e) {
        if (e.kind != shell::WindowEvent::Kind::Mapped) return;
        std::lock_guard lock(maps.mutex);
        ++maps.count;
        maps.changed.notify_all();
    });
    builder.setup([&](const shell::App& app) -> std::expected<void, std::string> {
        std::thread([app, &maps] {
            shell::AppHost host(app);
            app.exit(run_rounds(host, maps));
        }).detach();
        return {};
    });
    auto app = builder.build(page.config, page.assets.table());
    if (!app) return 1;
    return shell::run(*app, {});
}
