/*
 * Checks the settings store against real files, each test in a temporary folder of its own. A set
 * that succeeds shows in both places: get returns the new record and the file holds its JSON text.
 * A set that fails must leave both as they were, and a get racing with sets must return one whole
 * record.
 */
#include "settings/store.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "fakes/temp_folder.hpp"
#include "settings/settings_json.hpp"

namespace kelpmoor_lib::settings {
namespace {

using kelpmoor_test::file_text;
using kelpmoor_test::TempFolder;

Settings with_window(const std::string& window) {
    Settings s;
    s.t3Window = window;
    return s;
}

TEST(Store, HoldsTheDefaultsUntilTheFirstSet) {
    TempFolder tmp;
    Store store(ConfigPaths::for_folder(tmp.path() / "conf"));
    EXPECT_EQ(store.get(), Settings{});
    // Building a store and reading its defaults creates no file.
    EXPECT_FALSE(std::filesystem::exists(store.path()));

    ASSERT_TRUE(store.set(with_window("a")).has_value());
    EXPECT_EQ(store.get(), with_window("a"));
    EXPECT_EQ(file_text(store.path()), settings_to_file_text(with_window("a")).value());

    // A second store built from the same folder starts from what was saved.
    EXPECT_EQ(Store(ConfigPaths::for_folder(tmp.path() / "conf")).get(), with_window("a"));
}

TEST(Store, CopiesAreIndependentOfLaterChanges) {
    TempFolder tmp;
    Store store(tmp.path() / "settings.json", std::nullopt);
    ASSERT_TRUE(store.set(with_window("first")).has_value());
    Settings copy = store.get();
    ASSERT_TRUE(store.set(with_window("second")).has_value());
    EXPECT_EQ(copy.t3Window, "first");
    copy.t3Window = "changed";
    EXPECT_EQ(store.get().t3Window, "second");
}

TEST(Store, AFailedSaveChangesNeitherMemoryNorFile) {
    TempFolder tmp;
    Store store(tmp.path() / "settings.json", std::nullopt);
    ASSERT_TRUE(store.set(with_window("kept")).has_value());
    const std::string before = file_text(store.path());

    // A folder under the temporary name makes the save fail with Linux's EISDIR (21), while
    // settings.json itself stays readable for the comparison below.
    std::filesystem::create_directories(tmp.path() / "settings.json.tmp");
    auto failed = store.set(with_window("lost"));
    EXPECT_EQ(failed.error(), "Is a directory (os error 21)");
    EXPECT_EQ(store.get(), with_window("kept"));
    EXPECT_EQ(file_text(store.path()), before);

    // The second way to fail: the byte 0xff never occurs in UTF-8, so this path has no JSON text.
    Settings bad;
    bad.saveFolder = std::filesystem::path("\xff");
    EXPECT_EQ(store.set(bad).error(), "path contains invalid UTF-8 characters");
    EXPECT_EQ(store.get(), with_window("kept"));
}

TEST(Store, ReadersOnOtherThreadsSeeWholeRecords) {
    TempFolder tmp;
    Store store(tmp.path() / "settings.json", std::nullopt);
    // The records differ in window, folder and hotkeys, so a mix such as b's window with a's
    // folder equals neither.
    Settings a = with_window(std::string(200, 'a'));
    a.saveFolder = std::string(200, 'A');
    Settings b = with_window(std::string(300, 'b'));
    b.hotkeys.area.reset();
    // Set before the readers start: the defaults equal neither record and would count as torn.
    ASSERT_TRUE(store.set(a).has_value());

    std::atomic<bool> done = false;
    std::atomic<int> torn = 0;
    std::vector<std::thread> readers;
    for (int i = 0; i < 2; ++i)
        readers.emplace_back([&] {
            while (!done) {
                const Settings s = store.get();
                if (s != a && s != b) ++torn;
            }
        });
    // i = 0 writes b over a, and the two alternate from there.
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(store.set(i % 2 ? a : b).has_value());
    done = true;
    for (auto& t : readers) t.join();
    EXPECT_EQ(torn, 0);
}

}  // namespace
}  // namespace kelpmoor_lib::settings
