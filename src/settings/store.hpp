#pragma once
// The settings store: the running program's one current settings record behind a mutex, and
// the path of its file. Reads copy under the lock; a change is saved first and replaces the
// record only when the save succeeded. The lock is never held across file access.

#include <expected>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "settings/settings.hpp"
#include "settings/settings_file.hpp"

namespace kelpmoor_lib::settings {

class Store {
  public:
    // Loads the record once (load_settings); never fails.
    Store(std::filesystem::path settings_path,
          const std::optional<std::filesystem::path>& earlier_path);
    explicit Store(const ConfigPaths& paths) : Store(paths.settings, paths.earlier) {}

    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // A complete copy of the current record. Any thread.
    Settings get() const;

    // Saves next to the file, then makes it current; on a failed save the error's display text
    // is returned and record and file stay as they were. Calls must not overlap (the callers
    // run on the main thread); get() is never blocked by the disk.
    std::expected<void, std::string> set(Settings next);

    const std::filesystem::path& path() const { return path_; }

  private:
    const std::filesystem::path path_;
    mutable std::mutex mutex_;
    Settings settings_;
};

}  // namespace kelpmoor_lib::settings
