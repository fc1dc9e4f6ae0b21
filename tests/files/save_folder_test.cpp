/*
 * Checks how the folder for saved files is chosen: the user's setting first, then the desktop
 * folder named in user-dirs.dirs, then Desktop under home, and home itself when the desktop folder
 * is missing. Parsing is tested on plain text, the choice on real temporary folders, and the whole
 * path through environment variables that are restored afterwards.
 */
#include "files/save_folder.hpp"

#include <gtest/gtest.h>

#include "fakes/temp_folder.hpp"

namespace {
using namespace kelpmoor_lib::files;
namespace fs = std::filesystem;

// The cases fix these rules: the last matching line wins, a trailing slash is dropped, and a value
// must be quoted, closed and either absolute or start with $HOME as a whole path component.
TEST(ParseDesktopDir, ReadsTheFormatXdgUserDirsWrites) {
    const fs::path home = "/home/ada";
    struct Case {
        const char* text;
        std::optional<fs::path> want;
    } cases[] = {
        {"XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n", home / "Schreibtisch"},
        {"# comment\nXDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\nXDG_DESKTOP_DIR=\"/data/desk/\"\n",
         fs::path("/data/desk")},
        {"XDG_DESKTOP_DIR=\"$HOME/\"", home},  // disabled: the home folder itself
        {"XDG_DESKTOP_DIR=\"$HOME/Mein \\\"Tisch\\\"\"", home / "Mein \"Tisch\""},
        {"  XDG_DESKTOP_DIR = \"$HOME/a\"\nXDG_DESKTOP_DIR=\"$HOME/b\"", home / "b"},
        {"# XDG_DESKTOP_DIR=\"$HOME/x\"", std::nullopt},
        {"XDG_DESKTOP_DIR=$HOME/x", std::nullopt},
        {"XDG_DESKTOP_DIR=\"relativ/x\"", std::nullopt},
        {"XDG_DESKTOP_DIR=\"$HOMEx\"", std::nullopt},
        {"XDG_DESKTOP_DIR=\"$HOME/offen", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_desktop_dir(c.text, home), c.want) << c.text;
}

TEST(DesktopFolder, UsesAnExistingDesktopElseHome) {
    kelpmoor_test::TempFolder root;
    const fs::path home = root / "home";
    const fs::path config = home / ".config";
    fs::create_directories(config);

    // No user-dirs.dirs: $HOME/Desktop when it exists.
    EXPECT_EQ(desktop_folder(config, home), home);
    // Each step builds on the folders made before it, so the order matters.
    fs::create_directory(home / "Desktop");
    EXPECT_EQ(desktop_folder(config, home), home / "Desktop");

    // A configured folder wins, but only while it exists.
    kelpmoor_test::write_text(config / "user-dirs.dirs",
                              "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n");
    // Desktop exists by now, yet a configured folder that is missing leads to home, not to
    // Desktop.
    EXPECT_EQ(desktop_folder(config, home), home);
    fs::create_directory(home / "Schreibtisch");
    EXPECT_EQ(desktop_folder(config, home), home / "Schreibtisch");
}

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        // The old value is copied before setenv, which may invalidate the pointer getenv returned.
        if (const char* old = std::getenv(name)) old_ = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }
    // A copy would restore the variable a second time, and too early.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    // Only the pointer is kept, so the name must outlive the object, as a string literal does.
    const char* name_;
    // Empty when the variable was not set, which differs from one set to an empty string.
    std::optional<std::string> old_;
};

TEST(SaveFolder, SettingWinsElseTheDesktopOfTheEnvironment) {
    kelpmoor_test::TempFolder root;
    const fs::path home = root / "home";
    fs::create_directories(home / "Arbeitsfläche");
    fs::create_directories(root / "cfg");
    kelpmoor_test::write_text(root / "cfg" / "user-dirs.dirs",
                              "XDG_DESKTOP_DIR=\"$HOME/Arbeitsfläche\"\n");
    // Declared after the temporary folder, so both variables are restored before it is destroyed.
    ScopedEnv home_env("HOME", home.string());
    ScopedEnv config_env("XDG_CONFIG_HOME", (root / "cfg").string());

    EXPECT_EQ(save_folder(std::nullopt), home / "Arbeitsfläche");
    // A folder from the setting is returned as it is, even though it does not exist.
    EXPECT_EQ(save_folder(fs::path("/gibt/es/nicht")), fs::path("/gibt/es/nicht"));
}

}  // namespace
