/*
 * Loads the record once, then hands out copies and replaces it only after a save.
 */
#include "settings/store.hpp"

namespace kelpmoor_lib::settings {

// path_ is declared before settings_, so it is already set when load_settings reads it.
Store::Store(std::filesystem::path settings_path,
             const std::optional<std::filesystem::path>& earlier_path)
    : path_(std::move(settings_path)), settings_(load_settings(path_, earlier_path)) {}

Settings Store::get() const {
    std::lock_guard lock(mutex_);
    return settings_.clone();
}

std::expected<void, std::string> Store::set(Settings next) {
    if (auto saved = save_settings_file(path_, next); !saved) return saved;
    std::lock_guard lock(mutex_);
    settings_ = std::move(next);
    return {};
}

}  // namespace kelpmoor_lib::settings
