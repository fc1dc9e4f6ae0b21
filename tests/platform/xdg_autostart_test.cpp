/*
 * Checks the XDG autostart code against real files in temporary folders. Entries written by
 * switching autostart on are read back through the same class and also decoded independently with
 * GLib, so a mistake in the layers of quoting shows up as a wrong program path. The fixture gives
 * its tests one user folder and two system folders under a fresh root. The remaining tests cover
 * the pure helpers and the values taken from the process; some of them change environment
 * variables or the working directory, which the whole process shares, so they must not run
 * concurrently in one process.
 */
#include "platform/xdg/xdg_autostart.hpp"

#include <glib.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "fakes/command_output.hpp"
#include "fakes/temp_folder.hpp"

namespace {

using namespace kelpmoor_lib;
namespace fs = std::filesystem;
using kelpmoor_test::read_text;
using kelpmoor_test::write_file;

// The program a launcher would start from the entry: key-file unescaping, the field-code
// rule for %%, then the quoting rules of Exec (those of the shell's double quotes).
std::string launched_program(const fs::path& entry) {
    GKeyFile* file = g_key_file_new();
    EXPECT_TRUE(g_key_file_load_from_file(file, entry.c_str(), G_KEY_FILE_NONE, nullptr));
    // Undoes only the key-file layer of escaping. One backslash in the path has to stand as four
    // in the file: this call turns them into two, and the shell parse below leaves one.
    gchar* exec = g_key_file_get_string(file, "Desktop Entry", "Exec", nullptr);
    g_key_file_unref(file);
    // The string is a copy of its own, so it outlives the key file released above.
    if (exec == nullptr) return "<no Exec>";
    std::string unfielded;
    for (const char* p = exec; *p != '\0'; ++p) {
        unfielded += *p;
        // Keeps the first percent sign of a pair and steps over the second: "100%%/t" becomes
        // "100%/t". A single one stays as it is, so a missed doubling before another percent sign
        // changes the result.
        if (p[0] == '%' && p[1] == '%') ++p;
    }
    g_free(exec);
    gint argc = 0;
    gchar** argv = nullptr;
    // On failure GLib leaves argv unset, so there is nothing to free on this path.
    if (!g_shell_parse_argv(unfielded.c_str(), &argc, &argv, nullptr)) return "<unparsable Exec>";
    // Anything but exactly one word is reported by its count: /home/a b/t without quotes would
    // come back as "<2 arguments>" and fail the comparison with a readable text.
    std::string program = argc == 1 ? argv[0] : "<" + std::to_string(argc) + " arguments>";
    g_strfreev(argv);
    return program;
}

// desktop-file-validate's verdict, or none when the tool is not installed.
std::optional<std::string> validator_complaints(const fs::path& entry) {
    if (std::system("command -v desktop-file-validate >/dev/null 2>&1") != 0) return std::nullopt;
    // The echo puts the exit status into the captured text, so a silent success reads exactly
    // "status 0\n" and any warning before it breaks the match. The entry's path must hold no
    // single quote itself.
    const std::string command =
        "desktop-file-validate '" + entry.string() + "' 2>&1; echo \"status $?\"";
    return kelpmoor_test::command_output(command);
}

// GoogleTest builds a new fixture object for each test, so entries written by one test are not
// found by the next.
class AutostartFiles : public ::testing::Test {
  protected:
    // Only names the folders; none is created here. The system folders are listed in order of
    // precedence.
    platform::xdg::AutostartFolders folders() const {
        return {root / "config/autostart", {root / "etc1/autostart", root / "etc2/autostart"}};
    }
    // Passing nullopt stands for a program whose path could not be determined.
    platform::xdg::Autostart autostart(
        std::optional<std::string> exe = "/opt/tovrin/tovrin") const {
        return {folders(), std::move(exe)};
    }

    // Must stay declared before root, which is initialised from its path.
    kelpmoor_test::TempFolder dir;
    fs::path root = dir.path();
};

TEST(DesktopExec, QuotesAndEscapesThePath) {
    // The outer quotes belong to the expected value. Inside them the double quote, dollar,
    // backtick and backslash get a backslash and the percent sign is doubled, while spaces and
    // non-ASCII letters stay as they are. Key-file escaping is not included yet: one backslash
    // gives two here.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"/usr/bin/tovrin", R"("/usr/bin/tovrin")"}, {"/home/a b/tovrin", R"("/home/a b/tovrin")"},
        {R"(/x/"q"/t)", R"("/x/\"q\"/t")"},          {"/x/$HOME/`id`/t", R"("/x/\$HOME/\`id\`/t")"},
        {R"(/x/back\slash)", R"("/x/back\\slash")"}, {"/x/100%/t", R"("/x/100%%/t")"},
        {"/x/ümlaut/t", R"("/x/ümlaut/t")"},
    };
    for (const auto& [path, exec] : cases) {
        SCOPED_TRACE(path);
        auto value = platform::xdg::desktop_exec_value(path);
        ASSERT_TRUE(value) << value.error();
        EXPECT_EQ(*value, exec);
    }
}

TEST(DesktopExec, RefusesPathsNoEntryCanCarry) {
    EXPECT_EQ(platform::xdg::desktop_exec_value("/x/new\nline").error(),
              "Programmpfad enthält Steuerzeichen");
    EXPECT_EQ(platform::xdg::desktop_exec_value("/x/tab\t").error(),
              "Programmpfad enthält Steuerzeichen");
    // DEL lies above the printable ASCII characters, so a test for values below 0x20 alone would
    // let it through.
    EXPECT_EQ(platform::xdg::desktop_exec_value("/x/\x7f").error(),
              "Programmpfad enthält Steuerzeichen");
    // The byte 0xFF occurs nowhere in valid UTF-8.
    EXPECT_EQ(platform::xdg::desktop_exec_value("/x/\xff").error(),
              "Programmpfad ist kein gültiges UTF-8");
    EXPECT_EQ(platform::xdg::desktop_exec_value("").error(), "Programmpfad unbekannt");
}

TEST_F(AutostartFiles, SwitchingOnWritesAnEntryThatStartsThisProgram) {
    // Holds every character that needs care at once. In this raw string \t is a backslash and a
    // letter, so a missing layer of escaping would turn it into a tab.
    const std::string exe = R"(/home/a user/it's "my" $dir/100% \tovrin`x`)";
    const auto a = autostart(exe);
    EXPECT_FALSE(a.autostart_enabled());
    ASSERT_TRUE(a.set_autostart(true));
    EXPECT_TRUE(a.autostart_enabled());
    EXPECT_EQ(a.user_file(), root / "config/autostart/org.tovrin.kelp-moor.desktop");
    EXPECT_EQ(launched_program(a.user_file()), exe);
    if (auto complaints = validator_complaints(a.user_file())) {
        EXPECT_EQ(*complaints, "status 0\n") << read_text(a.user_file());
    }
}

TEST_F(AutostartFiles, OffWhenDeletedHiddenDisabledOrUnreadable) {
    const auto a = autostart();
    ASSERT_TRUE(a.set_autostart(true));
    fs::remove(a.user_file());
    EXPECT_FALSE(a.autostart_enabled());

    // Each text is paired with the expected state. A Hidden value that is no boolean counts as not
    // hidden, whereas a missing Desktop Entry group or unparsable text counts as off.
    const std::pair<std::string_view, bool> entries[] = {
        {"[Desktop Entry]\nType=Application\nName=T\nExec=t\n", true},
        {"[Desktop Entry]\nType=Application\nName=T\nExec=t\nHidden=true\n", false},
        {"[Desktop Entry]\nType=Application\nName=T\nExec=t\nHidden=false\n", true},
        {"[Desktop Entry]\nType=Application\nName=T\nExec=t\nX-GNOME-Autostart-enabled=false\n",
         false},
        {"[Desktop Entry]\nType=Application\nName=T\nExec=t\nHidden=maybe\n", true},
        {"[Other Group]\nExec=t\n", false},
        {"not a key file\n", false},
        {"", false},
    };
    for (const auto& [text, on] : entries) {
        SCOPED_TRACE(text);
        write_file(a.user_file(), std::string(text));
        EXPECT_EQ(a.autostart_enabled(), on);
    }
}

TEST_F(AutostartFiles, SwitchingOffDeletesTheEntryAndIsFineWithoutOne) {
    const auto a = autostart();
    ASSERT_TRUE(a.set_autostart(true));
    ASSERT_TRUE(a.set_autostart(false));
    EXPECT_FALSE(fs::exists(a.user_file()));
    EXPECT_FALSE(a.autostart_enabled());
    // Nothing is left to delete the second time, and that still counts as success.
    EXPECT_TRUE(a.set_autostart(false));
}

TEST_F(AutostartFiles, ASystemEntryIsHiddenRatherThanLeftRunning) {
    // Placed in the second system folder, so the search has to go on past the first one.
    write_file(root / "etc2/autostart/org.tovrin.kelp-moor.desktop",
               "[Desktop Entry]\nType=Application\nName=Tovrin\nExec=/usr/bin/tovrin\n");
    const auto a = autostart();
    EXPECT_TRUE(a.autostart_enabled());  // the system's entry applies while the user has none

    // Deleting the user's file would let the system entry apply again, so switching off has to
    // write an overriding entry of the same name.
    ASSERT_TRUE(a.set_autostart(false));
    EXPECT_FALSE(a.autostart_enabled());
    EXPECT_NE(read_text(a.user_file()).find("Hidden=true"), std::string::npos);

    ASSERT_TRUE(a.set_autostart(true));
    EXPECT_TRUE(a.autostart_enabled());
    EXPECT_EQ(read_text(a.user_file()).find("Hidden"), std::string::npos);
}

TEST_F(AutostartFiles, FailuresComeBackAsTexts) {
    EXPECT_EQ(autostart(std::nullopt).set_autostart(true).error(), "Programmpfad unbekannt");
    EXPECT_EQ(autostart("/x/a\nb").set_autostart(true).error(),
              "Programmpfad enthält Steuerzeichen");

    // A regular file where the folder belongs makes creating it fail whatever rights the test runs
    // with.
    write_file(root / "config/autostart", "a file in the folder's place");
    auto written = autostart().set_autostart(true);
    ASSERT_FALSE(written);
    EXPECT_TRUE(written.error().starts_with("Autostart-Ordner nicht anlegbar: "))
        << written.error();
    EXPECT_FALSE(autostart().autostart_enabled());
}

TEST_F(AutostartFiles, AFolderInTheEntrysPlaceFailsBothWays) {
    const auto a = autostart();
    // The subfolder keeps the directory from being empty; a plain remove would delete an empty one
    // and switching off would succeed.
    fs::create_directories(a.user_file() / "sub");
    auto on = a.set_autostart(true);
    ASSERT_FALSE(on);
    EXPECT_TRUE(on.error().starts_with("Autostart-Datei nicht schreibbar: ")) << on.error();
    auto off = a.set_autostart(false);
    ASSERT_FALSE(off);
    EXPECT_TRUE(off.error().starts_with("Autostart-Datei nicht löschbar: ")) << off.error();
    EXPECT_FALSE(a.autostart_enabled());
}

TEST(AutostartFolders, FollowXdgVariables) {
    setenv("HOME", "/home/u", 1);
    setenv("XDG_CONFIG_HOME", "relative/ignored", 1);
    // The empty and the relative element are dropped and the others keep their order. The relative
    // XDG_CONFIG_HOME above is likewise ignored in favour of .config under HOME.
    setenv("XDG_CONFIG_DIRS", "/etc/a::relative:/etc/b", 1);
    auto folders = platform::xdg::AutostartFolders::from_environment();
    EXPECT_EQ(folders.user, "/home/u/.config/autostart");
    EXPECT_EQ(folders.system, (std::vector<fs::path>{"/etc/a/autostart", "/etc/b/autostart"}));

    setenv("XDG_CONFIG_HOME", "/cfg", 1);
    unsetenv("XDG_CONFIG_DIRS");
    folders = platform::xdg::AutostartFolders::from_environment();
    EXPECT_EQ(folders.user, "/cfg/autostart");
    EXPECT_EQ(folders.system, (std::vector<fs::path>{"/etc/xdg/autostart"}));
}

// A program, another one of the same name, a file of that name that is not executable, and
// links to the program: what the entry names for each way of starting it.
TEST(ProgramCommand, TheBareNameOnlyWhenThePathFindsThisVeryFile) {
    kelpmoor_test::TempFolder dir;
    const fs::path program = dir / "opt/tovrin";
    for (const auto* folder : {"opt", "bin", "other", "plain", "linked", "usr/local/bin"})
        fs::create_directories(dir / folder);
    for (const auto& file : {program, dir / "other/tovrin", dir / "plain/tovrin"})
        write_file(file, "#!/bin/sh\n");
    // Only these two files get the execute bit; the one in "plain" stays without it.
    fs::permissions(program, fs::perms::owner_all);
    fs::permissions(dir / "other/tovrin", fs::perms::owner_all);
    // A hard link is the same file under a second path, so the match must go by file identity, not
    // by comparing path texts.
    fs::create_hard_link(program, dir / "bin/tovrin");
    fs::create_symlink(program, dir / "linked/tovrin");
    const auto in = [&](std::initializer_list<const char*> folders) {
        std::string path;
        for (const char* folder : folders) {
            if (!path.empty()) path += ':';
            path += (dir / folder).string();
        }
        return path;
    };
    struct Case {
        const char* what;
        std::string argv0;
        std::string path;
        std::string expected;
    };
    // The bare name is expected only if the first executable of that name on the PATH is this
    // program. With "other" before "bin" a different file is found first, so the full path is
    // needed. A name containing a slash gives the full path even when the PATH would find the
    // program.
    const Case cases[] = {
        {"on the PATH", "tovrin", in({"usr/local/bin", "bin"}), "tovrin"},
        {"through a link", "tovrin", in({"linked"}), "tovrin"},
        {"another program first", "tovrin", in({"other", "bin"}), program},
        {"not executable is skipped", "tovrin", in({"plain", "bin"}), "tovrin"},
        {"empty and relative entries", "tovrin", ":other:" + in({"bin"}), "tovrin"},
        {"not on the PATH", "tovrin", in({"other"}), program},
        {"no PATH", "tovrin", "", program},
        {"started by a path", "./tovrin", in({"bin"}), program},
        {"started by the absolute path", (dir / "bin/tovrin").string(), in({"bin"}), program},
        {"another name", "tovrin-old", in({"bin"}), program},
        {"no name", "", in({"bin"}), program},
    };
    // From inside the folder the relative entry "other" would find the other program.
    const fs::path was = fs::current_path();
    fs::current_path(dir.path());
    for (const auto& c : cases) {
        // EXPECT rather than ASSERT, since a failed ASSERT would return before the working
        // directory is restored.
        EXPECT_EQ(platform::xdg::program_command(c.argv0, program, c.path), c.expected) << c.what;
    }
    fs::current_path(was);

    const fs::path entries = dir / "entries";
    // With no system folders given, only the user's entry counts. The bare name has to pass
    // through the entry unchanged.
    const platform::xdg::Autostart by_name({entries, {}}, "tovrin");
    ASSERT_TRUE(by_name.set_autostart(true));
    EXPECT_EQ(launched_program(by_name.user_file()), "tovrin");
}

TEST(ProgramCommand, ThisProcessStartedByItsPathIsNamedByItsFile) {
    // Clears an inherited value, which would otherwise take the place of the test binary's own
    // path.
    unsetenv("APPIMAGE");
    EXPECT_EQ(platform::xdg::program_command_at_start(),
              fs::read_symlink("/proc/self/exe").string());
    setenv("APPIMAGE", "/home/u/Tovrin.AppImage", 1);
    EXPECT_EQ(platform::xdg::program_command_at_start(), "/home/u/Tovrin.AppImage");
    unsetenv("APPIMAGE");
}

TEST(ExecutablePath, PrefersTheAppImage) {
    // Inside a running AppImage, /proc/self/exe points into a temporary mount that is gone after
    // exit, so an entry has to name the image file itself.
    setenv("APPIMAGE", "/home/u/Tovrin.AppImage", 1);
    EXPECT_EQ(platform::xdg::executable_path_at_start(), "/home/u/Tovrin.AppImage");
    unsetenv("APPIMAGE");
    EXPECT_EQ(platform::xdg::executable_path_at_start(),
              fs::read_symlink("/proc/self/exe").string());
}

}  // namespace
