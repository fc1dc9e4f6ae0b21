/*
 * Finds, reads and replaces the settings file and settles which record the program starts with.
 * load_settings tries the current path, then the earlier one, then the default record; a current
 * file or link that gave no record is renamed first, while its name is still its own. Saves go
 * through detail::save_settings_file, which follows links before anything else, so folder, temp
 * name and rename concern the file the links end at. takes_over_earlier must be asked before
 * load_settings, which may itself create the file.
 */
#include "settings/settings_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <system_error>

#include "files/whole_file.hpp"
#include "logging/log.hpp"
#include "settings/settings_json.hpp"
#include "wire/utf8.hpp"

namespace kelpmoor_lib::settings {
namespace {

constexpr std::string_view kTarget = "kelpmoor_lib::settings";

// Code 2 gives "No such file or directory (os error 2)".
std::string os_error(int code) {
    return fmt::format("{} (os error {})", std::system_category().message(code), code);
}

// True when something that is not a folder stands at path (a file, or a link to anything).
bool file_stands_at(const std::filesystem::path& path) {
    struct stat st {};
    // lstat looks at the link itself, so a link whose target is gone still counts. A folder,
    // socket or pipe gives false, as does a failed lstat.
    if (::lstat(path.c_str(), &st) != 0) return false;
    return S_ISREG(st.st_mode) || S_ISLNK(st.st_mode);
}

std::string local_stamp() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    ::localtime_r(&now, &tm);
    // Eight digits, a dash and six digits need 15 characters and a terminator. Files kept within
    // the same second share a stamp; the counter in keep_aside parts them.
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
    return buf;
}

// Moves an unreadable settings file aside so that no save replaces it; never overwrites an
// earlier kept file.
void keep_aside(const std::filesystem::path& path) {
    const std::string base = path.string() + ".unreadable-" + local_stamp();
    for (int attempt = 1; attempt <= 100; ++attempt) {
        // Names run base, base-2, base-3 up to base-100. A taken name moves on to the next;
        // another failure ends the attempts with a warning.
        const std::string target = attempt == 1 ? base : fmt::format("{}-{}", base, attempt);
        int rc = ::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE);
        if (rc != 0 && errno == EINVAL) {
            // The file system knows no RENAME_NOREPLACE.
            struct stat st {};
            // A plain rename replaces an existing target, so the name is tested first; lstat also
            // sees a dangling link there.
            if (::lstat(target.c_str(), &st) == 0) continue;
            rc = ::rename(path.c_str(), target.c_str());
        }
        if (rc == 0) {
            KM_LOG_WARN(kTarget, "Unlesbare Einstellungsdatei {} aufbewahrt als {}", path.string(),
                        target);
            return;
        }
        if (errno == EEXIST) continue;
        KM_LOG_WARN(kTarget, "Unlesbare Einstellungsdatei {} nicht aufbewahrt als {}: {}",
                    path.string(), target, os_error(errno));
        return;
    }
}

// The file a save writes: a link, or a chain of them, is followed to the file it names, so a
// settings file kept elsewhere and linked in stays linked. A loop is left to the save to fail on.
std::filesystem::path written_path(const std::filesystem::path& path) {
    std::filesystem::path at = path;
    // A missing file is not a link, so a first save gets its path back unchanged. A chain of 39
    // links still resolves; with 40 the loop runs out and the original path is returned.
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code ec;
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(at, ec))) return at;
        auto next = std::filesystem::read_symlink(at, ec);
        if (ec) return at;
        // A relative link counts from the folder it lies in, not from the working directory:
        // /a/b/s.json linking to ../c/s.json becomes /a/b/../c/s.json.
        at = next.is_absolute() ? next : at.parent_path() / next;
    }
    return path;
}

}  // namespace

ConfigPaths ConfigPaths::for_folder(const std::filesystem::path& config_folder) {
    ConfigPaths paths;
    paths.settings = config_folder / "settings.json";
    // The root is its own parent and a bare folder name has none; in both cases there is no
    // sibling folder and earlier stays empty.
    if (config_folder.has_parent_path() && config_folder.parent_path() != config_folder)
        paths.earlier =
            config_folder.parent_path() / std::string(kEarlierAppIdentifier) / "settings.json";
    return paths;
}

std::expected<ConfigPaths, std::string> config_paths_from(const char* xdg_config_home,
                                                          const char* home) {
    std::filesystem::path base;
    if (xdg_config_home && std::filesystem::path(xdg_config_home).is_absolute()) {
        base = xdg_config_home;
    } else if (home && std::filesystem::path(home).is_absolute()) {
        base = std::filesystem::path(home) / ".config";
    } else {
        return std::unexpected(std::string("Kein Konfigurationsordner: HOME ist nicht gesetzt"));
    }
    return ConfigPaths::for_folder(base / std::string(kAppIdentifier));
}

std::expected<ConfigPaths, std::string> config_paths_from_environment() {
    return config_paths_from(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
}

bool takes_over_earlier(const ConfigPaths& paths) {
    std::error_code ec;
    if (std::filesystem::exists(std::filesystem::symlink_status(paths.settings, ec))) return false;
    return paths.earlier &&
           std::filesystem::exists(std::filesystem::symlink_status(*paths.earlier, ec));
}

std::optional<Settings> read_settings_file(const std::filesystem::path& path) {
    auto bytes = files::read_file(path);
    if (!bytes) return std::nullopt;
    const std::string text(bytes->begin(), bytes->end());
    if (!wire::is_valid_utf8(text)) return std::nullopt;
    auto settings = settings_from_text(text);
    if (!settings) {
        KM_LOG_WARN(kTarget, "Einstellungen unlesbar, nutze Vorgaben: {}", settings.error());
        return std::nullopt;
    }
    return std::move(*settings);
}

std::expected<void, std::string> save_settings_file(const std::filesystem::path& path,
                                                    const Settings& s) {
    return detail::save_settings_file(path, s, {});
}

std::expected<void, std::string> detail::save_settings_file(
    const std::filesystem::path& path, const Settings& s,
    const std::function<void()>& before_rename) {
    const auto target = written_path(path);
    const auto folder = target.parent_path();
    if (!folder.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        if (ec) return std::unexpected(os_error(ec.value()));
    }
    // The text is made before the temp file is begun, so a record that cannot be written as JSON
    // leaves the old file untouched.
    auto text = settings_to_file_text(s);
    if (!text) return std::unexpected(std::move(text.error()));

    files::ReplaceOptions options;
    // Named after the file the links end at: settings.json gives settings.json.tmp, prefs.conf
    // gives prefs.json.tmp.
    options.temp_name = target.filename().replace_extension("json.tmp").string();
    options.before_rename = before_rename;
    const auto* data = reinterpret_cast<const uint8_t*>(text->data());
    if (auto saved = files::replace_file(target, {data, text->size()}, options); !saved)
        return std::unexpected(os_error(saved.error().value()));
    return {};
}

Settings load_settings(const std::filesystem::path& path,
                       const std::optional<std::filesystem::path>& earlier) {
    if (auto current = read_settings_file(path)) return std::move(*current);
    // Whatever stands there unread is kept before a save can replace it.
    if (file_stands_at(path)) keep_aside(path);
    if (earlier) {
        if (auto taken = read_settings_file(*earlier)) {
            // A failed save costs only the copy on disk: this run still uses the taken record, and
            // the next start, finding no settings.json, tries again.
            if (auto saved = save_settings_file(path, *taken); !saved)
                KM_LOG_WARN(kTarget, "Übernommene Einstellungen nicht gespeichert: {}",
                            saved.error());
            return std::move(*taken);
        }
    }
    return Settings{};
}

}  // namespace kelpmoor_lib::settings
