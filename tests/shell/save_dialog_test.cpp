/*
 * Checks both ends of the save dialog's exchange with the page: the JSON request body is read into
 * folder, name and filters, and the chosen path is turned into a JSON string or an error.
 */
#include "shell/save_dialog.hpp"

#include <gtest/gtest.h>

namespace kelpmoor_lib::shell {
namespace {

TEST(SaveDialogOptions, ReadsNameFolderAndFilters) {
    struct Case {
        const char* body;
        const char* folder;
        const char* name;
        size_t filters;
    };
    // defaultPath is split at its last slash: "/home/a/Bilder/x.jpg" gives that folder and
    // "x.jpg", "/x.png" keeps "/" as its folder, and a bare name leaves the folder empty. Null or
    // absent options count as empty ones.
    const Case cases[] = {
        {R"({"options":{"defaultPath":"Tovrin.png","filters":[{"name":"Bild","extensions":["png","jpg"]}]}})",
         "", "Tovrin.png", 1},
        {R"({"options":{"defaultPath":"/home/a/Bilder/x.jpg"}})", "/home/a/Bilder", "x.jpg", 0},
        {R"({"options":{"defaultPath":"/x.png"}})", "/", "x.png", 0},
        {R"({"options":null})", "", "", 0},
        {R"({})", "", "", 0},
    };
    for (const auto& c : cases) {
        auto options = read_save_options(c.body);
        ASSERT_TRUE(options) << c.body;
        EXPECT_EQ(options->folder, c.folder) << c.body;
        EXPECT_EQ(options->name, c.name) << c.body;
        EXPECT_EQ(options->filters.size(), c.filters) << c.body;
    }
    auto filtered = read_save_options(
        R"({"options":{"filters":[{"name":"Bild","extensions":["png","jpg"]}]}})");
    ASSERT_TRUE(filtered);
    EXPECT_EQ(filtered->filters[0].name, "Bild");
    EXPECT_EQ(filtered->filters[0].extensions, (std::vector<std::string>{"png", "jpg"}));
}

TEST(SaveDialogOptions, RefusesBodiesThatAreNoOptions) {
    EXPECT_FALSE(read_save_options("[1]"));
    // Neither broken JSON nor options of another type, such as a string, fall back to empty
    // options.
    EXPECT_FALSE(read_save_options("nicht json"));
    EXPECT_FALSE(read_save_options(R"({"options":"Tovrin.png"})"));
}

TEST(SaveDialogAnswer, IsTheJsonPathOrTheUtf8Error) {
    EXPECT_EQ(chosen_path_json("/tmp/Bild ä \"1\".png").value(), R"("/tmp/Bild ä \"1\".png")");
    // A byte that is no UTF-8 gives an error, not a replacement character, which would name a
    // different file.
    auto bad = chosen_path_json("/tmp/\xff.png");
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error(), "path contains invalid UTF-8 characters");
}

}  // namespace
}  // namespace kelpmoor_lib::shell
