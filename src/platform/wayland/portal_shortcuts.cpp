#include "platform/wayland/portal_shortcuts.hpp"

#include <cstdlib>
#include <filesystem>
#include <future>
#include <mutex>
#include <optional>

#include "config/build_config.hpp"
#include "logging/log.hpp"
#include "platform/wayland/kde_shortcut_keys.hpp"
#include "platform/wayland/portal.hpp"
#include "threads/runner.hpp"

namespace kelpmoor_lib::platform::wayland {
namespace {

constexpr const char* kTarget = "kelpmoor_lib::hotkeys";
constexpr const char* kInterface = "org.freedesktop.portal.GlobalShortcuts";
// Binding may open the desktop's own dialog, which waits on the user.
constexpr std::chrono::minutes kAnswerLimit{5};
// The session's name. KDE keeps the shortcuts of a program without an app id under its
// session's name, and a key one name holds stays taken from every other: a name of its own in
// each run left the keys with the run before, and the user's choices behind. The one session
// is closed before the next is made, so the name is free again.
constexpr const char* kSessionToken = "tovrin";

GVariant* shortcut_list(const std::vector<ShortcutRequest>& shortcuts) {
    GVariantBuilder list;
    g_variant_builder_init(&list, G_VARIANT_TYPE("a(sa{sv})"));
    for (const ShortcutRequest& s : shortcuts) {
        GVariantBuilder props;
        g_variant_builder_init(&props, G_VARIANT_TYPE_VARDICT);
        g_variant_builder_add(&props, "{sv}", "description",
                              g_variant_new_string(s.description.c_str()));
        if (!s.preferred_trigger.empty())
            g_variant_builder_add(&props, "{sv}", "preferred_trigger",
                                  g_variant_new_string(s.preferred_trigger.c_str()));
        g_variant_builder_add(&list, "(sa{sv})", s.id.c_str(), &props);
    }
    return g_variant_builder_end(&list);
}

std::string refusal(const char* step, const std::expected<PortalResponse, std::string>& answer) {
    if (!answer) return std::string(step) + ": " + answer.error();
    return std::string(step) + ": " +
           (answer->code == PortalCode::Cancelled ? "vom Benutzer abgelehnt"
                                                  : "vom Portal abgelehnt");
}

}  // namespace

struct PortalShortcuts::State {
    GMainContext* context = nullptr;  // the shortcuts thread's; set once it runs
    // The thread's own, from here on:
    glib::Object<GDBusConnection> bus;
    std::string session;
    guint activated = 0;
    std::function<void(std::string_view)> on_activated;
    TakeToken take_token;
    bool kde = false;                  // the desktop keeps the keys it gave
    std::filesystem::path taken_file;  // where the triggers below outlast the run; "": nowhere
    std::optional<Triggers> taken;     // what the desktop's last session was made with

    void close_session() {
        if (activated) g_dbus_connection_signal_unsubscribe(bus.get(), activated);
        activated = 0;
        if (!session.empty()) {
            glib::Variant closed(g_dbus_connection_call_sync(
                bus.get(), kPortalName, session.c_str(), "org.freedesktop.portal.Session", "Close",
                nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr));
        }
        session.clear();
    }

    // KDE keeps the key of a shortcut it knows, whatever the new session proposes: one whose
    // trigger changed since its last session (this run's or an earlier one's) is forgotten
    // there first, so it takes the new one. False when the desktop kept the old keys.
    bool forget_changed(const std::vector<ShortcutRequest>& shortcuts) {
        if (!taken) taken = taken_file.empty() ? Triggers{} : read_triggers(taken_file);
        const auto changed = changed_triggers(*taken, shortcuts);
        if (changed.empty()) return true;
        // The desktop names the program's component after the app id the portal found for it,
        // or after the session without one.
        const std::string components[] = {kSessionToken,
                                          std::string(config::build_config().identifier)};
        auto forgotten = forget_kde_shortcuts(bus.get(), components, changed);
        if (!forgotten)
            KM_LOG_WARN(kTarget, "Geänderte Kürzel behalten beim Desktop ihre alten Tasten: {}",
                        forgotten.error());
        return forgotten.has_value();
    }

    void took(const std::vector<ShortcutRequest>& shortcuts) {
        taken = triggers_of(shortcuts);
        if (!kde || taken_file.empty()) return;
        if (auto kept = keep_triggers(taken_file, *taken); !kept)
            KM_LOG_WARN(kTarget, "Kürzel des Desktops nicht gemerkt: {}", kept.error());
    }

    // Whether the desktop took them; each refusal is logged.
    bool bind(const std::vector<ShortcutRequest>& shortcuts);
};

namespace {

void activated_signal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                      GVariant* parameters, gpointer data) {
    auto& state = *static_cast<PortalShortcuts::State*>(data);
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(osta{sv})"))) return;
    const gchar* session = nullptr;
    const gchar* id = nullptr;
    GVariant* raw_options = nullptr;
    g_variant_get(parameters, "(&o&st@a{sv})", &session, &id, nullptr, &raw_options);
    glib::Variant options(raw_options);
    if (state.session != session || !state.on_activated) return;
    const gchar* token = nullptr;
    if (state.take_token && g_variant_lookup(options.get(), "activation_token", "&s", &token))
        state.take_token(token);
    state.on_activated(id);
}

}  // namespace

bool PortalShortcuts::State::bind(const std::vector<ShortcutRequest>& shortcuts) {
    if (!bus) {
        auto opened = session_bus();
        if (!opened) {
            KM_LOG_WARN(kTarget, "Kürzel nicht gebunden: {}", opened.error());
            return false;
        }
        bus = std::move(*opened);
    }
    close_session();
    // Where the old keys stayed, the next binding tries again.
    const bool moved = !kde || forget_changed(shortcuts);
    auto created = portal_request(
        bus.get(), kInterface, "CreateSession",
        [&](const std::string& token) {
            GVariantBuilder options;
            g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
            g_variant_builder_add(&options, "{sv}", "handle_token",
                                  g_variant_new_string(token.c_str()));
            g_variant_builder_add(&options, "{sv}", "session_handle_token",
                                  g_variant_new_string(kSessionToken));
            g_variant_builder_add(&options, "{sv}", "shortcuts", shortcut_list(shortcuts));
            return g_variant_new("(a{sv})", &options);
        },
        kAnswerLimit);
    const gchar* handle = nullptr;
    if (!created || created->code != PortalCode::Success ||
        !(g_variant_lookup(created->results.get(), "session_handle", "&s", &handle) ||
          g_variant_lookup(created->results.get(), "session_handle", "&o", &handle))) {
        KM_LOG_WARN(kTarget, "Kürzel nicht gebunden: {}", refusal("Sitzung", created));
        return false;
    }
    session = handle;
    if (moved) took(shortcuts);
    activated = g_dbus_connection_signal_subscribe(bus.get(), kPortalName, kInterface, "Activated",
                                                   kPortalPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
                                                   activated_signal, this, nullptr);
    auto bound = portal_request(
        bus.get(), kInterface, "BindShortcuts",
        [&](const std::string& token) {
            GVariantBuilder options;
            g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
            g_variant_builder_add(&options, "{sv}", "handle_token",
                                  g_variant_new_string(token.c_str()));
            return g_variant_new("(o@a(sa{sv})sa{sv})", session.c_str(), shortcut_list(shortcuts),
                                 "", &options);
        },
        kAnswerLimit);
    if (!bound || bound->code != PortalCode::Success) {
        KM_LOG_WARN(kTarget, "Kürzel nicht gebunden: {}", refusal("Kürzel", bound));
        return false;
    }
    GVariant* list = nullptr;
    std::size_t count = 0;
    if (g_variant_lookup(bound->results.get(), "shortcuts", "@a(sa{sv})", &list)) {
        count = g_variant_n_children(list);
        g_variant_unref(list);
    }
    KM_LOG_INFO(kTarget, "{} von {} Kürzeln beim Desktop gebunden", count, shortcuts.size());
    return true;
}

bool PortalShortcuts::offered() {
    auto bus = session_bus();
    return bus && portal_version(bus->get(), kInterface).has_value();
}

PortalShortcuts::PortalShortcuts(threads::Runner& runner, std::filesystem::path taken_file,
                                 TakeToken take_token)
    : state_(std::make_shared<State>()) {
    state_->take_token = std::move(take_token);
    state_->taken_file = std::move(taken_file);
    const char* desktop = std::getenv("XDG_CURRENT_DESKTOP");
    state_->kde = kde_keeps_shortcuts(desktop != nullptr ? desktop : "");
    std::promise<GMainContext*> made;
    auto context = made.get_future();
    auto started =
        runner.start_thread("shortcuts", [state = state_, made = std::move(made)]() mutable {
            GMainContext* own = g_main_context_new();
            g_main_context_push_thread_default(own);
            GMainLoop* loop = g_main_loop_new(own, FALSE);
            made.set_value(own);
            g_main_loop_run(loop);  // for the rest of the process
        });
    if (!started) {
        KM_LOG_WARN(kTarget, "Kürzel nicht verfügbar: {}", started.error());
        return;
    }
    state_->context = context.get();
}

PortalShortcuts::~PortalShortcuts() = default;

void PortalShortcuts::bind(std::vector<ShortcutRequest> shortcuts,
                           std::function<void(std::string_view id)> on_activated,
                           std::function<void(bool taken)> on_answer) {
    if (!state_->context) return on_answer(false);
    struct Job {
        std::shared_ptr<State> state;
        std::vector<ShortcutRequest> shortcuts;
        std::function<void(std::string_view)> on_activated;
        std::function<void(bool)> on_answer;
    };
    g_main_context_invoke_full(
        state_->context, G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            auto& job = *static_cast<Job*>(data);
            job.state->on_activated = std::move(job.on_activated);
            job.on_answer(job.state->bind(job.shortcuts));
            return G_SOURCE_REMOVE;
        },
        new Job{state_, std::move(shortcuts), std::move(on_activated), std::move(on_answer)},
        [](gpointer data) { delete static_cast<Job*>(data); });
}

}  // namespace kelpmoor_lib::platform::wayland
