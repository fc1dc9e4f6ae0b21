#pragma once
// Assembles the application: plugins (ordered init steps), managed state, handlers, then the
// build from the build configuration and the asset table, then the main loop.

#include <expected>
#include <functional>
#include <string>
#include <string_view>

#include "shell/app.hpp"
#include "shell/events.hpp"
#include "shell/native_surface.hpp"
#include "shell/responder.hpp"

namespace kelpmoor_lib::config {
struct AssetTable;
}

namespace kelpmoor_lib::shell {

using PluginInit = std::move_only_function<std::expected<void, std::string>(const App&)>;
using MenuEventHandler = std::function<void(const App&, std::string_view id)>;
using SetupStep = std::move_only_function<std::expected<void, std::string>(const App&)>;
using WindowEventHandler = std::function<void(const Window&, const WindowEvent&)>;
using CommandHandler = std::function<void(const App&, Request, Responder)>;
using RunEventHandler = std::function<void(const App&, const RunEvent&)>;

// First thing in main: SIGTERM and SIGINT stay pending until the builder has taken them, so a
// quit during the start never kills the process before its quit path exists.
void hold_quit_signals();

class Builder {
  public:
    // Main thread; one builder (and one application) per process.
    Builder();

    // Plugins run in registration order during build(); an error fails the build.
    Builder& plugin(std::string name, PluginInit init);
    template <class T, class... Args>
    Builder& manage(Args&&... args) {
        app_.manage<T>(std::forward<Args>(args)...);
        return *this;
    }
    Builder& on_menu_event(MenuEventHandler handler);
    // Runs once on the main loop when it is ready; an error ends the loop with status 1.
    Builder& setup(SetupStep step);
    Builder& on_window_event(WindowEventHandler handler);
    // Every call of a program command (a name not beginning "plugin:"), on the main loop.
    Builder& on_command(CommandHandler handler);
    // What paints, and takes the input of, each window made with a backdrop (native_surface.hpp).
    Builder& native_surfaces(SurfaceFactory factory);

    // Initialises GTK (x11 backend), the web context with both schemes and the warm root view,
    // then the plugins. The tables must outlive the application. Main thread.
    std::expected<App, std::string> build(const config::BuildConfig& config,
                                          const config::AssetTable& assets);

  private:
    App app_;
};

// Runs the main loop until an exit request goes through; returns the exit code (after a
// restart request the program has started itself again instead). Main thread, once.
int run(const App& app, RunEventHandler handler);

// The last step of the quit path: flushes the logs and ends the process without running
// static destructors (workers may still be busy).
[[noreturn]] void end_process(int code);

}  // namespace kelpmoor_lib::shell
