#include "shell/builder.hpp"

#include <glib-unix.h>
#include <pthread.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "shell/core.hpp"
#include "shell/display_backend.hpp"
#include "shell/gl_warning.hpp"
#include "shell/main_thread.hpp"
#include "shell/window_icon.hpp"

namespace kelpmoor_lib::shell {
namespace {

using detail::Core;
using detail::kTarget;

WebKitHardwareAccelerationPolicy acceleration_policy() {
    // Software GL draws canvases 4-6x slower with acceleration on; until measured on real
    // GPUs the default is NEVER and TOVRIN_GPU switches it.
    const char* env = std::getenv("TOVRIN_GPU");
    const std::string_view value = env ? env : "";
    if (value == "always") return WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS;
    if (value == "ondemand") return WEBKIT_HARDWARE_ACCELERATION_POLICY_ON_DEMAND;
    return WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER;
}

void read_command_line(Core& core) {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (std::size_t start = 0; start < all.size();) {
        const auto end = all.find('\0', start);
        core.argv.push_back(all.substr(start, end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    // Saved now: once an update replaces the file, /proc/self/exe names a deleted inode.
    std::array<char, 4096> buf{};
    const auto n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
    if (n > 0) core.exe.assign(buf.data(), static_cast<std::size_t>(n));
}

[[noreturn]] void exec_self(const Core& core) {
    // The new program gets none of our descriptors: the X and D-Bus connections close with the
    // exec, so the server drops our grabs and the tray item before the new instance asks.
    close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
    std::vector<char*> args;
    args.reserve(core.argv.size() + 1);
    for (const auto& a : core.argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(core.exe.c_str(), args.data());
    KM_LOG_ERROR(kTarget, "restart failed: {}", std::strerror(errno));
    end_process(1);
}

sigset_t quit_signals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    return set;
}

gboolean on_quit_signal(gpointer data) {
    guard("quit signal", [&] { detail::request_exit(*static_cast<Core*>(data), 0); });
    return G_SOURCE_CONTINUE;
}

void load_root(WebKitWebView* root) {
    // Under our origin, so a window's page needs no process swap; never in the view registry,
    // so it can never call.
    webkit_web_view_load_html(root, "<!doctype html><title></title>", "tovrin://localhost/");
}

void on_root_terminated(WebKitWebView* root, WebKitWebProcessTerminationReason, gpointer) {
    guard("web process terminated", [&] {
        KM_LOG_WARN(kTarget, "the shared web process ended, restarting it");
        load_root(root);
    });
}

gboolean on_loop_ready(gpointer data) {
    auto& core = *static_cast<Core*>(data);
    guard("setup", [&] {
        if (!core.setup) return;
        auto step = std::move(core.setup);
        core.setup = nullptr;
        auto result = step(App(&core));
        if (!result) {
            KM_LOG_ERROR(kTarget, "setup failed: {}", result.error());
            core.exit_code = 1;
            gtk_main_quit();
        }
    });
    return G_SOURCE_REMOVE;
}

}  // namespace

Builder::Builder() : app_(new Core()) {}  // never freed: workers may hold handles until _exit

Builder& Builder::plugin(std::string name, PluginInit init) {
    app_.core().plugins.emplace_back(std::move(name), std::move(init));
    return *this;
}
Builder& Builder::on_menu_event(MenuEventHandler handler) {
    app_.core().menu_handler = std::move(handler);
    return *this;
}
Builder& Builder::setup(SetupStep step) {
    app_.core().setup = std::move(step);
    return *this;
}
Builder& Builder::on_window_event(WindowEventHandler handler) {
    app_.core().window_handler = std::move(handler);
    return *this;
}
Builder& Builder::on_command(CommandHandler handler) {
    app_.core().command_handler = std::move(handler);
    return *this;
}

Builder& Builder::native_surfaces(SurfaceFactory factory) {
    app_.core().surface_factory = std::move(factory);
    return *this;
}

namespace {
volatile sig_atomic_t early_quit_signal = 0;
extern "C" void note_quit_signal(int signo) { early_quit_signal = signo; }
}  // namespace

void hold_quit_signals() {
    sigset_t held = quit_signals();
    pthread_sigmask(SIG_BLOCK, &held, nullptr);
    // Threads that libraries start before main (WebKit's allocator has one) do not block them,
    // and the default action on one of them would end the process: a quit signal that lands
    // there is noted instead and raised again once the builder takes it.
    struct sigaction action {};
    action.sa_handler = note_quit_signal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

std::expected<App, std::string> Builder::build(const config::BuildConfig& config,
                                               const config::AssetTable& assets) {
    auto& core = app_.core();
    if (core.built) return std::unexpected(std::string("the application was built already"));
    core.config = config;
    core.assets = assets;
    read_command_line(core);

    const auto backends = allowed_backends(session_environment());
    if (backends) gdk_set_allowed_backends(std::string(*backends).c_str());
    // Without acceleration nothing draws with GL in this process, yet GDK's probe for it loads
    // the software GL driver and its thread pool. A value of the user's own stands.
    if (acceleration_policy() == WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER &&
        g_setenv("GDK_GL", "disable", FALSE) && g_strcmp0(g_getenv("GDK_GL"), "disable") == 0)
        detail::drop_gl_disabled_warning();
    if (!gtk_init_check(nullptr, nullptr))
        return std::unexpected(std::string(backends == "wayland" ? "cannot open the Wayland display"
                                                                 : "cannot open the X11 display"));
    detail::set_default_window_icon(assets);
    detail::start_main_queue();
    // Taken from here on, not only once the loop runs: a quit signal during the slow start
    // (web context, plugins, setup) waits for the loop instead of killing the process.
    g_unix_signal_add(SIGTERM, on_quit_signal, &core);
    g_unix_signal_add(SIGINT, on_quit_signal, &core);
    // Pending on this thread until the unblock below, then handled as any later one.
    if (early_quit_signal != 0) raise(early_quit_signal);
    sigset_t held = quit_signals();
    pthread_sigmask(SIG_UNBLOCK, &held, nullptr);

    // Ephemeral: the page keeps nothing on disk.
    {
        // The context probes EGL once for the whole process, which loads Mesa's software
        // driver and its compiler (some 40 MB mapped, 9 MB private) though without acceleration
        // nothing here draws with GL. The probe finds no vendor; web processes, which need EGL,
        // start later with the environment as it was.
        const bool no_egl = acceleration_policy() == WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER &&
                            g_getenv("__EGL_VENDOR_LIBRARY_FILENAMES") == nullptr;
        if (no_egl) g_setenv("__EGL_VENDOR_LIBRARY_FILENAMES", "/nonexistent", TRUE);
        core.context = webkit_web_context_new_ephemeral();
        if (no_egl) g_unsetenv("__EGL_VENDOR_LIBRARY_FILENAMES");
    }
    webkit_web_context_set_cache_model(core.context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    detail::register_schemes(core);

    core.settings = webkit_settings_new();
    webkit_settings_set_enable_developer_extras(core.settings, FALSE);
    webkit_settings_set_javascript_can_open_windows_automatically(core.settings, FALSE);
    webkit_settings_set_hardware_acceleration_policy(core.settings, acceleration_policy());
    webkit_settings_set_enable_write_console_messages_to_stdout(
        core.settings, std::getenv("TOVRIN_WEB_CONSOLE") != nullptr);

    // The warm root: one web process that every window's view shares, so a new window's page
    // is ready in ~100 ms instead of ~0.5 s. It never shows our page, so it can never call.
    core.root_view = WEBKIT_WEB_VIEW(g_object_ref_sink(g_object_new(
        WEBKIT_TYPE_WEB_VIEW, "web-context", core.context, "settings", core.settings, nullptr)));
    g_signal_connect(core.root_view, "web-process-terminated", G_CALLBACK(on_root_terminated),
                     nullptr);
    load_root(core.root_view);

    for (auto& [name, init] : core.plugins) {
        std::expected<void, std::string> result;
        try {
            result = init(app_);
        } catch (const std::exception& e) {
            result = std::unexpected(std::string(e.what()));
        }
        if (!result) return std::unexpected("plugin " + name + ": " + result.error());
    }
    core.plugins.clear();
    core.built = true;
    return app_;
}

int run(const App& app, RunEventHandler handler) {
    auto& core = detail::core_of(app);
    core.run_handler = std::move(handler);
    g_idle_add_full(G_PRIORITY_DEFAULT, on_loop_ready, &core, nullptr);
    if (!core.quit_pending) gtk_main();

    detail::end_main_queue();
    guard("run event", [&] {
        if (core.run_handler) core.run_handler(app, RunEvent{RunEvent::Kind::Exit, core.exit_code});
    });
    logging::flush();
    if (core.exit_code == platform::kRestartCode) exec_self(core);
    return core.exit_code;
}

void end_process(int code) {
    logging::flush();
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(code);
}

}  // namespace kelpmoor_lib::shell
