/*
 * Exercises where the settings live on disk and how they are loaded and saved, on real files in a
 * temporary folder per case. Loading is checked by what it leaves behind as well as by what it
 * returns: the current file, the earlier one, copies kept aside and the logged warnings must
 * agree. Saving is checked as a write to a temp file beside the target followed by a rename, with
 * obstacles, links and a killed process put in its way. The helpers supply recognisable settings
 * and their exact file text, so most checks compare whole files byte for byte.
 */
#include "settings/settings_file.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <vector>

#include "fakes/recording_sink.hpp"
#include "fakes/temp_folder.hpp"
#include "settings/settings_json.hpp"

namespace kelpmoor_lib::settings {
namespace {

using kelpmoor_test::file_text;
using kelpmoor_test::TempFolder;
using kelpmoor_test::write_file;

// The tests compare file_text of an absent path with this text, so an expectation of "no file"
// fits the same string column as expected file contents.
constexpr const char* kNone = "<none>";

// A relative or empty first variable counts as unset and the home folder is used instead. A home
// that is itself relative, such as "home", gives no paths at all rather than ones that depend on
// the working directory.
TEST(ConfigPaths, FromTheEnvironment) {
    const struct {
        const char* xdg;
        const char* home;
        const char* settings;  // nullptr: no folder can be formed
    } cases[] = {
        {"/x/conf", "/home/u", "/x/conf/org.tovrin.kelp-moor/settings.json"},
        {nullptr, "/home/u", "/home/u/.config/org.tovrin.kelp-moor/settings.json"},
        {"relative/conf", "/home/u", "/home/u/.config/org.tovrin.kelp-moor/settings.json"},
        {"", "/home/u", "/home/u/.config/org.tovrin.kelp-moor/settings.json"},
        {nullptr, nullptr, nullptr},
        {nullptr, "home", nullptr},
    };
    for (const auto& c : cases) {
        auto paths = config_paths_from(c.xdg, c.home);
        if (!c.settings) {
            EXPECT_FALSE(paths.has_value());
            continue;
        }
        ASSERT_TRUE(paths.has_value());
        EXPECT_EQ(paths->settings, c.settings);
        ASSERT_TRUE(paths->earlier.has_value());
        // The earlier file sits in a sibling of the settings folder. For /x/conf the two
        // parent_path steps drop settings.json and its folder, leaving /x/conf to append the other
        // folder name to.
        EXPECT_EQ(*paths->earlier, std::filesystem::path(c.settings).parent_path().parent_path() /
                                       "app.tovrin.kelp-moor/settings.json");
    }
}

// The window title serves as a tag: after a load it tells which file the result came from, since
// the default title differs from the tags used.
Settings marked(const std::string& window) {
    Settings s;
    s.t3Window = window;
    return s;
}

// Takes the value without checking, so it suits only settings that can be serialised; an invalid
// UTF-8 save folder would make it fail.
std::string file_form(const Settings& s) { return settings_to_file_text(s).value(); }

// The files kept aside as settings.json.unreadable-<time>, with their bytes.
std::vector<std::string> kept_aside(const std::filesystem::path& folder) {
    std::vector<std::string> texts;
    // The throwing directory_iterator would end the test on a folder that was never created, as in
    // the "no files" case.
    if (!std::filesystem::exists(folder)) return texts;
    // Directory order is unspecified, so a caller expecting more than one text has to sort the
    // result.
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string().starts_with("settings.json.unreadable-"))
            texts.push_back(file_text(entry.path()));
    return texts;
}

TEST(LoadSettings, EachStartingPointLeavesTheFilesAsExpected) {
    const std::string kCurrent = file_form(marked("current"));
    const std::string kEarlier = file_form(marked("earlier"));
    // Cut off inside null, so it is a syntax error rather than a wrong type.
    const std::string kCorrupt = "{\"escCopies\": nul";
    const std::string kBom = "\xEF\xBB\xBF{}";
    // The explicit length of 6 keeps the embedded zero bytes; built from the bare literal, the
    // string would end right after the brace.
    const std::string kUtf16 = std::string("\xFF\xFE{\0}\0", 6);
    // The kept column holds bytes of the current file only. With both corrupt there are two parse
    // warnings, one for each file read, yet one kept copy, because the earlier file is left where
    // it is.
    const struct {
        const char* name;
        std::optional<std::string> current;  // bytes of settings.json, none: absent
        std::optional<std::string> earlier;
        const char* result_window;
        std::string current_after;  // kNone: no settings.json
        std::vector<std::string> kept;
        int unreadable_warnings;
    } cases[] = {
        {"no files", {}, {}, "T3 Code", kNone, {}, 0},
        {"file only", kCurrent, {}, "current", kCurrent, {}, 0},
        {"earlier only: taken over and written at once", {}, kEarlier, "earlier", kEarlier, {}, 0},
        {"both: the file wins", kCurrent, kEarlier, "current", kCurrent, {}, 0},
        {"corrupt file, earlier valid", kCorrupt, kEarlier, "earlier", kEarlier, {kCorrupt}, 1},
        {"corrupt file, no earlier", kCorrupt, {}, "T3 Code", kNone, {kCorrupt}, 1},
        {"both corrupt", kCorrupt, kCorrupt, "T3 Code", kNone, {kCorrupt}, 2},
        {"byte-order mark", kBom, {}, "T3 Code", kNone, {kBom}, 1},
        {"UTF-16 is unreadable without a parse warning", kUtf16, {}, "T3 Code", kNone, {kUtf16}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder tmp;
        const auto paths = ConfigPaths::for_folder(tmp.path() / "org.tovrin.kelp-moor");
        if (c.current) write_file(paths.settings, *c.current);
        if (c.earlier) write_file(*paths.earlier, *c.earlier);

        // Capturing starts after the input files are written and just before the load, so the
        // records counted below belong to the load.
        kelpmoor_test::LogCapture log;
        const Settings loaded = load_settings(paths.settings, paths.earlier);

        EXPECT_EQ(loaded.t3Window, c.result_window);
        EXPECT_EQ(file_text(paths.settings), c.current_after);
        // Loading must not alter, move or delete the earlier file, whether it was taken over,
        // ignored or unreadable.
        EXPECT_EQ(file_text(*paths.earlier), c.earlier.value_or(kNone));
        EXPECT_EQ(kept_aside(paths.settings.parent_path()), c.kept);

        int unreadable = 0;
        int kept_logs = 0;
        // Every record has to be a warning from the settings target, so an unexpected message at
        // another level fails too. The two counters are separate because the UTF-16 case logs that
        // the file was kept but gives no parse warning.
        for (const auto& r : log.records()) {
            EXPECT_EQ(r.level, spdlog::level::warn);
            EXPECT_EQ(r.target, "kelpmoor_lib::settings");
            if (r.message.starts_with("Einstellungen unlesbar, nutze Vorgaben: ")) ++unreadable;
            if (r.message.starts_with("Unlesbare Einstellungsdatei " + paths.settings.string() +
                                      " aufbewahrt als " + paths.settings.string() +
                                      ".unreadable-"))
                ++kept_logs;
        }
        EXPECT_EQ(unreadable, c.unreadable_warnings);
        EXPECT_EQ(kept_logs, static_cast<int>(c.kept.size()));
    }
}

// Walks through three states: neither file gives false, the earlier one alone gives true even with
// unparsable content, and anything at the current path turns it back to false.
TEST(LoadSettings, TakeOverIsDecidedByExistenceAlone) {
    TempFolder tmp;
    const auto paths = ConfigPaths::for_folder(tmp.path() / "org.tovrin.kelp-moor");
    EXPECT_FALSE(takes_over_earlier(paths));
    write_file(*paths.earlier, "not even JSON");
    EXPECT_TRUE(takes_over_earlier(paths));
    std::filesystem::create_directories(paths.settings);  // a folder counts as existing
    EXPECT_FALSE(takes_over_earlier(paths));
}

// The column is that of the closing quote: two spaces, twelve characters of key, colon and space
// fill 1 to 16, and "PNG" with its quotes takes 17 to 21.
TEST(LoadSettings, ParseWarningCarriesThePosition) {
    TempFolder tmp;
    const auto path = tmp.path() / "settings.json";
    write_file(path, "{\n  \"saveFormat\": \"PNG\"\n}");
    kelpmoor_test::LogCapture log;
    EXPECT_FALSE(read_settings_file(path).has_value());
    ASSERT_EQ(log.records().size(), 1u);
    EXPECT_EQ(log.records()[0].message,
              "Einstellungen unlesbar, nutze Vorgaben: unknown variant `PNG`, expected `png` or "
              "`auto` at line 2 column 21");
    EXPECT_EQ(file_text(path), "{\n  \"saveFormat\": \"PNG\"\n}");  // reading never writes
}

// The kept name is built from the time, so two loads in one second compete for the same name. Both
// texts must survive, which fails if the second move overwrites the first.
TEST(LoadSettings, KeepingAsideNeverReplacesAnEarlierKeptFile) {
    TempFolder tmp;
    const auto paths = ConfigPaths::for_folder(tmp.path() / "c");
    write_file(paths.settings, "first");
    load_settings(paths.settings, std::nullopt);
    write_file(paths.settings, "second");
    load_settings(paths.settings, std::nullopt);  // most likely within the same second
    auto kept = kept_aside(paths.settings.parent_path());
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, (std::vector<std::string>{"first", "second"}));
}

// Unlike an unreadable file, a folder at this path is neither moved aside nor replaced; the load
// falls back to the defaults.
TEST(LoadSettings, AFolderNamedSettingsJsonIsLeftAlone) {
    TempFolder tmp;
    const auto paths = ConfigPaths::for_folder(tmp.path() / "c");
    std::filesystem::create_directories(paths.settings);
    EXPECT_EQ(load_settings(paths.settings, std::nullopt), Settings{});
    EXPECT_TRUE(std::filesystem::is_directory(paths.settings));
    EXPECT_TRUE(kept_aside(paths.settings.parent_path()).empty());
}

// Neither parent folder exists beforehand, so the save has to create both. The second save must
// replace an existing file and give the same bytes, and neither may leave its temp file behind.
TEST(SaveSettings, WritesTheIndentedFormAndIsRepeatable) {
    TempFolder tmp;
    const auto path = tmp.path() / "new" / "deeper" / "settings.json";
    const Settings s = marked("x");
    ASSERT_TRUE(save_settings_file(path, s).has_value());
    const std::string first = file_text(path);
    ASSERT_TRUE(save_settings_file(path, s).has_value());
    EXPECT_EQ(file_text(path), first);
    EXPECT_EQ(first, file_form(s));
    EXPECT_NE(first.back(), '\n');
    EXPECT_FALSE(std::filesystem::exists(path.parent_path() / "settings.json.tmp"));
}

TEST(SaveSettings, FailuresReturnTheErrorAndLeaveTheFile) {
    // Every failure is made by what stands in the way, not by mode bits (tests may run as root).
    {
        TempFolder tmp;
        write_file(tmp.path() / "conf", "a file where the folder belongs");
        auto saved = save_settings_file(tmp.path() / "conf" / "settings.json", Settings{});
        ASSERT_FALSE(saved.has_value());
        // Only the shape of the message is checked here, not the error number, because the failure
        // comes from a file standing where a folder is needed.
        EXPECT_TRUE(saved.error().ends_with(")"));
        EXPECT_NE(saved.error().find("(os error "), std::string::npos);
    }
    {
        TempFolder tmp;
        const auto path = tmp.path() / "settings.json";
        // The temp file can be written, but renaming a file onto a folder fails, so this covers
        // the cleanup after a late failure.
        std::filesystem::create_directories(path);
        auto saved = save_settings_file(path, marked("new"));
        EXPECT_EQ(saved.error(), "Is a directory (os error 21)");
        EXPECT_TRUE(std::filesystem::is_directory(path));
        EXPECT_FALSE(std::filesystem::exists(tmp.path() / "settings.json.tmp"));  // removed
    }
    {
        TempFolder tmp;
        const auto path = tmp.path() / "settings.json";
        write_file(path, "old bytes");
        // Here the folder blocks the temp name itself, so the save fails before the real file is
        // touched.
        std::filesystem::create_directories(tmp.path() / "settings.json.tmp");
        auto saved = save_settings_file(path, marked("new"));
        EXPECT_EQ(saved.error(), "Is a directory (os error 21)");
        EXPECT_EQ(file_text(path), "old bytes");
    }
    {
        TempFolder tmp;
        const auto path = tmp.path() / "settings.json";
        write_file(path, "old bytes");
        Settings s;
        // A lone lead byte is not valid UTF-8, so the settings cannot be turned into text and the
        // old file has to stay as it was.
        s.saveFolder = std::filesystem::path("/bad/\xc3");
        EXPECT_EQ(save_settings_file(path, s).error(), "path contains invalid UTF-8 characters");
        EXPECT_EQ(file_text(path), "old bytes");
        EXPECT_FALSE(std::filesystem::exists(tmp.path() / "settings.json.tmp"));
    }
}

// A settings file kept elsewhere (a dotfiles folder) and linked in stays linked: the save
// writes the link's target, through a temp file beside that target.
TEST(SaveSettings, ALinkedFileIsWrittenThroughItsTarget) {
    struct Case {
        const char* name;
        const char* link;  // the link's text, relative to the configuration folder
    };
    for (const Case& c : {Case{"absolute target", ""}, Case{"relative target", "../dots/"},
                          Case{"link to a link", "chain"}}) {
        SCOPED_TRACE(c.name);
        TempFolder tmp;
        const auto dots = tmp.path() / "dots";
        const auto conf = tmp.path() / "conf";
        std::filesystem::create_directories(dots);
        std::filesystem::create_directories(conf);
        const auto target = dots / "settings.json";
        write_file(target, "old bytes");
        const auto link = conf / "settings.json";
        // Three values select three link shapes: "chain" goes through middle.json, empty text
        // links to the absolute target, and anything else is a prefix for a relative link.
        // Relative link text resolves from the folder holding the link, not from the working
        // directory.
        if (std::string_view(c.link) == "chain") {
            std::filesystem::create_symlink(target, conf / "middle.json");
            std::filesystem::create_symlink("middle.json", link);
        } else if (std::string_view(c.link).empty()) {
            std::filesystem::create_symlink(target, link);
        } else {
            std::filesystem::create_symlink(std::string(c.link) + "settings.json", link);
        }

        ASSERT_TRUE(save_settings_file(link, marked("new")).has_value());
        // A rename onto the link's own path would replace the link with a plain file and leave the
        // target old; this check and the next catch that.
        EXPECT_TRUE(std::filesystem::is_symlink(link));
        EXPECT_EQ(file_text(target), file_form(marked("new")));
        EXPECT_FALSE(std::filesystem::exists(dots / "settings.json.tmp"));
        EXPECT_FALSE(std::filesystem::exists(conf / "settings.json.tmp"));
    }
}

TEST(SaveSettings, ACrashBeforeTheRenameLeavesTheOldFile) {
    TempFolder tmp;
    const auto path = tmp.path() / "settings.json";
    ASSERT_TRUE(save_settings_file(path, marked("old")).has_value());

    // The save runs in a child process because SIGKILL cannot be caught: no destructor or cleanup
    // code runs, much as in a real crash.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        (void)detail::save_settings_file(path, marked("new"), [] { ::raise(SIGKILL); });
        ::_exit(0);  // not reached when the hook ran
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // An ordinary exit here would mean the hook was never called and the crash never happened,
    // making the file checks below meaningless.
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGKILL);

    EXPECT_EQ(file_text(path), file_form(marked("old")));
    // The complete new text in the temp file shows that the hook ran after the writing and before
    // the rename. The load that follows must ignore this leftover and return the old settings.
    EXPECT_EQ(file_text(tmp.path() / "settings.json.tmp"), file_form(marked("new")));
    EXPECT_EQ(load_settings(path, std::nullopt), marked("old"));
}

}  // namespace
}  // namespace kelpmoor_lib::settings
