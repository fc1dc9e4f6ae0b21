/*
 * Works out which shortcut triggers changed since the desktop last took them and has KDE's
 * shortcut server drop those entries. Current requests are compared with a map of id to trigger,
 * which read_triggers loads from a small JSON file and keep_triggers writes back. The ids that
 * changed_triggers returns are the ones to hand to forget_kde_shortcuts, which calls the server
 * over D-Bus. No state is held between calls: the file is the only memory from one run to the
 * next.
 */
#include "platform/wayland/kde_shortcut_keys.hpp"

#include <nlohmann/json.hpp>

#include "files/whole_file.hpp"
#include "glib_handles/handles.hpp"
#include "platform/wayland/portal.hpp"

namespace kelpmoor_lib::platform::wayland {
namespace {

// Fifteen short ids and triggers fit many times over; a larger file is none of ours.
constexpr uint64_t kMaxFileBytes = 64 * 1024;

}  // namespace

bool kde_keeps_shortcuts(std::string_view current_desktop) {
    return current_desktop_is(current_desktop, "KDE");
}

// If an id occurs twice in the list, the later entry's trigger wins.
Triggers triggers_of(const std::vector<ShortcutRequest>& shortcuts) {
    Triggers triggers;
    for (const ShortcutRequest& shortcut : shortcuts)
        triggers[shortcut.id] = shortcut.preferred_trigger;
    return triggers;
}

std::vector<std::string> changed_triggers(const Triggers& before,
                                          const std::vector<ShortcutRequest>& now) {
    std::vector<std::string> changed;
    for (const ShortcutRequest& shortcut : now) {
        // An id missing from before is skipped, so an empty map yields no changes at all. A stored
        // "" still counts as known: going from "" to "CTRL+a" is reported as a change.
        const auto was = before.find(shortcut.id);
        if (was != before.end() && was->second != shortcut.preferred_trigger)
            changed.push_back(shortcut.id);
    }
    return changed;
}

Triggers read_triggers(const std::filesystem::path& file) {
    files::ReadLimits limits;
    limits.max_bytes = kMaxFileBytes;
    auto bytes = files::read_file(file, limits);
    if (!bytes) return {};
    // With exceptions turned off, a syntax error gives a discarded value, which fails the
    // is_object test below just as an array or a bare number does.
    const auto json = nlohmann::json::parse(bytes->begin(), bytes->end(), nullptr, false);
    if (!json.is_object()) return {};
    Triggers triggers;
    for (const auto& [id, trigger] : json.items()) {
        // One value that is not a string rejects the whole file, including the entries already
        // copied, so callers never compare against half a map.
        if (!trigger.is_string()) return {};
        triggers[id] = trigger.get<std::string>();
    }
    return triggers;
}

std::expected<void, std::string> keep_triggers(const std::filesystem::path& file,
                                               const Triggers& triggers) {
    std::error_code ec;
    // A folder that already exists is no error here; ec is set only when it could not be created.
    std::filesystem::create_directories(file.parent_path(), ec);
    if (ec) return std::unexpected(ec.message());
    const std::string text = nlohmann::json(triggers).dump() + "\n";
    const auto* data = reinterpret_cast<const uint8_t*>(text.data());
    files::ReplaceOptions options;
    options.temp_prefix = ".desktop-shortcuts-";
    // A newly created file is readable and writable by its owner alone.
    options.new_mode = 0600;
    if (auto kept = files::replace_file(file, {data, text.size()}, options); !kept)
        return std::unexpected(kept.error().message());
    return {};
}

std::expected<void, std::string> forget_kde_shortcuts(GDBusConnection* bus,
                                                      std::span<const std::string> components,
                                                      const std::vector<std::string>& ids) {
    // Every component is paired with every id, so 2 components and 3 ids make 6 blocking calls,
    // each with up to 5 seconds. The calls do not start the server: if it is not running, the
    // first one fails and ends the loop. Entries unregistered before a failure stay unregistered.
    for (const std::string& component : components) {
        for (const std::string& id : ids) {
            // The server's action id: component and action, each by its unique and its shown
            // name; it finds the action by the unique ones.
            const gchar* action[] = {component.c_str(), id.c_str(), component.c_str(), id.c_str(),
                                     nullptr};
            GError* raw = nullptr;
            // A component without the shortcut is no error (only one of them has it): the
            // server answers nothing either way.
            glib::Variant answer(g_dbus_connection_call_sync(
                bus, "org.kde.kglobalaccel", "/kglobalaccel", "org.kde.KGlobalAccel", "unRegister",
                g_variant_new("(^as)", action), nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, 5000,
                nullptr, &raw));
            glib::Error error(raw);
            if (error) return std::unexpected(std::string(error->message));
        }
    }
    return {};
}

}  // namespace kelpmoor_lib::platform::wayland
