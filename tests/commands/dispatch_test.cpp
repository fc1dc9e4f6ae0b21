// The dispatcher beyond the shared fixtures: reading order, the waiting commands, the window
// and settings bodies, and the mended faults (page scales, pin windows that cannot open).

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <regex>

#include "call_helpers.hpp"
#include "commands/records.hpp"
#include "fake_services.hpp"
#include "fakes/temp_folder.hpp"
#include "image/decode.hpp"
#include "image/encode.hpp"

namespace {

using namespace kelpmoor_test;
namespace km = kelpmoor_lib;

std::vector<uint8_t> bytes_of(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class Dispatch : public ::testing::Test {
  protected:
    TempFolder dir;
    std::shared_ptr<FakeServices> services = std::make_shared<FakeServices>(dir / "settings.json");

    Caught call(km::shell::Request request) {
        Caught caught;
        const std::string command = request.command;
        km::commands::dispatch(services, std::move(request), caught.responder(command));
        services->run_tasks();
        return caught;
    }
    Caught call_json(std::string command, std::string args, std::string label = "editor") {
        return call(json_request(std::move(command), std::move(args), std::move(label)));
    }
    static std::string rejection(const Caught& c) {
        EXPECT_EQ((*c.reply)->status, 400) << c.body();
        return nlohmann::json::parse(c.body()).get<std::string>();
    }
    std::vector<uint8_t> png(uint32_t w, uint32_t h) {
        auto image = km::image::RgbaImage::make(w, h, std::vector<uint8_t>(size_t{w} * h * 4, 200));
        return *km::image::encode_png(*image);
    }
    uint32_t store_shot(double scale) {
        auto bytes = png(4, 2);
        auto image = km::image::RgbaImage::make(4, 2, std::vector<uint8_t>(32, 200));
        return services->shots()->insert(image, scale, bytes, "image/png").id;
    }
};

TEST_F(Dispatch, ArgumentsAreReadInTableOrderAndTheFirstFailureWins) {
    const struct {
        const char* command;
        const char* args;
        const char* reject;
    } cases[] = {
        // id is read before target, target before the states.
        {"export_shot", R"({"id":-1,"target":5})",
         "invalid args `id` for command `export_shot`: invalid value: integer `-1`, expected u32"},
        {"export_shot", R"({"id":1,"target":{"kind":"save","x":1},"extra":null})",
         "Bild ist nicht mehr vorhanden"},
        {"export_shot", R"({"id":1,"target":["saveAs"]})",
         "invalid args `target` for command `export_shot`: invalid length 0, expected struct "
         "variant ExportTarget::SaveAs with 1 element"},
        {"overlay_finish", R"({"selection":{"kind":"window","id":5.0}})",
         "invalid args `selection` for command `overlay_finish`: invalid type: floating point "
         "`5.0`, expected u32"},
        {"overlay_finish", R"({"selection":{"kind":"area","rect":{"x":1,"y":"2"}}})",
         "invalid args `selection` for command `overlay_finish`: invalid type: string \"2\", "
         "expected f64"},
        {"overlay_finish", R"({"selection":true})",
         "invalid args `selection` for command `overlay_finish`: invalid type: boolean `true`, "
         "expected internally tagged enum Selection"},
        {"run_action", R"({"id":" capture-area"})", "Unbekannte Aktion  capture-area"},
        {"run_action", R"({"id":"Capture-Area"})", "Unbekannte Aktion Capture-Area"},
        {"run_action", R"({"ids":"capture-area"})",
         "invalid args `id` for command `run_action`: command run_action missing required key id"},
        {"set_settings", R"({"settings":null})",
         "invalid args `settings` for command `set_settings`: invalid type: null, expected "
         "struct Settings"},
        {"copy_text", R"({"text":["a"]})",
         "invalid args `text` for command `copy_text`: invalid type: sequence, expected a string"},
        {"shot_png", "not json at all",
         "invalid args `id` for command `shot_png`: command shot_png missing required key id"},
    };
    for (const auto& c : cases) {
        auto caught = call_json(c.command, c.args);
        ASSERT_TRUE(caught.answered()) << c.args;
        EXPECT_EQ(rejection(caught), c.reject) << c.args;
    }
    EXPECT_EQ(services->fake_clipboard().writes(), 0);
    EXPECT_TRUE(services->actions.empty());
}

TEST_F(Dispatch, KnownActionsRunAndAnswerNull) {
    auto caught = call_json("run_action", R"({"id":"capture-area"})");
    EXPECT_EQ(caught.body(), "null");
    ASSERT_EQ(services->actions.size(), 1u);
    EXPECT_EQ(services->actions[0], km::action::Action::CaptureArea);
}

TEST_F(Dispatch, WaitingCommandsAnswerFromTheirTaskOnly) {
    Caught caught;
    km::commands::dispatch(services, bytes_request("recognize_text", {1, 2}, std::nullopt),
                           caught.responder("recognize_text"));
    EXPECT_FALSE(caught.answered());  // nothing was read yet
    ASSERT_EQ(services->tasks.size(), 1u);
    services->run_tasks();
    EXPECT_EQ(rejection(caught), "Parameter fehlen");
}

TEST_F(Dispatch, UploadsAnswerRequestErrorsAtOnceAndDecodeOnlyInTheirTask) {
    const std::string copy = "%7B%22scale%22%3A1%2C%22target%22%3A%7B%22kind%22%3A%22copy%22%7D%7D";
    const std::string scale1 = "%7B%22scale%22%3A1%7D";
    const struct {
        const char* command;
        std::optional<std::string> params;
        const char* reject;
    } at_once[] = {
        {"export_image", std::nullopt, "Parameter fehlen"},
        {"export_image", "%7B%22scale%22%3A0%2C%22target%22%3A%7B%22kind%22%3A%22copy%22%7D%7D",
         "Ungültiger Maßstab"},
        {"pin_image", std::nullopt, "Parameter fehlen"},
        {"pin_image", "%7B%22scale%22%3A-1%7D", "Ungültiger Maßstab"},
    };
    for (const auto& c : at_once) {
        Caught caught;
        km::commands::dispatch(services, bytes_request(c.command, {1, 2}, c.params),
                               caught.responder(c.command));
        ASSERT_TRUE(caught.answered()) << c.command;
        EXPECT_EQ(rejection(caught), c.reject);
        EXPECT_TRUE(services->tasks.empty());
    }

    // Undecodable bytes pass the reading, so only the task finds them out.
    Caught broken;
    km::commands::dispatch(services, bytes_request("pin_image", {1, 2}, scale1),
                           broken.responder("pin_image"));
    EXPECT_FALSE(broken.answered());

    // Made with other options than the program's own, so that a second encoding would show.
    auto six_by_three = km::image::RgbaImage::make(6, 3, std::vector<uint8_t>(72, 30));
    const auto page_png = *km::image::encode_png(*six_by_three, km::image::kPngLibDefault);
    ASSERT_NE(page_png, *km::image::encode_png(*six_by_three));
    Caught copied, pinned;
    km::commands::dispatch(services, bytes_request("export_image", page_png, copy),
                           copied.responder("export_image"));
    km::commands::dispatch(services, bytes_request("pin_image", page_png, scale1),
                           pinned.responder("pin_image"));
    EXPECT_FALSE(copied.answered());
    EXPECT_FALSE(pinned.answered());
    EXPECT_EQ(services->tasks.size(), 3u);
    EXPECT_EQ(services->fake_clipboard().writes(), 0);
    EXPECT_FALSE(services->shots()->info(1));

    services->run_tasks();
    EXPECT_EQ(rejection(broken), "Datei ist kein lesbares Bild");
    EXPECT_EQ(copied.body(), "null");
    EXPECT_EQ(pinned.body(), "null");
    ASSERT_EQ(services->opened.size(), 1u);
    EXPECT_EQ(services->opened[0].label, "pin-1");
    // The page's own PNG goes onto the clipboard unchanged: nothing is encoded a second time.
    const auto contents = services->fake_clipboard().contents();
    const auto* image = std::get_if<FakeClipboard::Image>(&contents);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->png, page_png);
    EXPECT_EQ(std::pair(image->width, image->height), std::pair(6u, 3u));
}

TEST_F(Dispatch, CopiedUploadsInAnotherFormatBecomePng) {
    auto image = km::image::RgbaImage::make(5, 4, std::vector<uint8_t>(80, 90));
    auto jpeg =
        call(bytes_request("export_image", *km::image::encode_image(image, true),
                           "%7B%22scale%22%3A1%2C%22target%22%3A%7B%22kind%22%3A%22copy%22%7D%7D"));
    EXPECT_EQ(jpeg.body(), "null");
    const auto contents = services->fake_clipboard().contents();
    const auto* copied = std::get_if<FakeClipboard::Image>(&contents);
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(km::image::sniff_format(copied->png), km::image::ImageFormat::Png);
    EXPECT_EQ(std::pair(copied->width, copied->height), std::pair(5u, 4u));
}

TEST_F(Dispatch, AReducedShotIsShrunkOnTheWorkerAsJpegOrAsPngWithAlpha) {
    // 9 x 5 at factor 4: 3 x 2 pixels, the last column and row from partial blocks.
    const struct {
        uint8_t alpha;
        const char* type;
        km::image::ImageFormat format;
    } cases[] = {
        {255, "image/jpeg", km::image::ImageFormat::Jpeg},
        {128, "image/png", km::image::ImageFormat::Png},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        std::vector<uint8_t> px(9 * 5 * 4, 120);
        for (std::size_t i = 3; i < px.size(); i += 4) px[i] = c.alpha;
        auto image = km::image::RgbaImage::make(9, 5, std::move(px));
        const auto id =
            services->shots()->insert(image, 1.0, *km::image::encode_png(*image), "image/png").id;
        Caught caught;
        const std::string args = "{\"id\":" + std::to_string(id) + ",\"factor\":4}";
        km::commands::dispatch(services, json_request("shot_reduced", args),
                               caught.responder("shot_reduced"));
        EXPECT_FALSE(caught.answered());  // the shrinking waits for the worker
        services->run_tasks();
        ASSERT_TRUE(caught.answered());
        const auto& reply = **caught.reply;
        EXPECT_EQ(reply.status, 200);
        EXPECT_EQ(reply.content_type, c.type);
        EXPECT_EQ(km::image::sniff_format(reply.body), c.format);
        const auto decoded = km::image::decode_image(reply.body);
        ASSERT_TRUE(decoded);
        const auto& small = *decoded->image;
        EXPECT_EQ(std::pair(small.width(), small.height()), std::pair(3u, 2u));
        // A flat image stays flat, within JPEG's rounding.
        for (std::size_t i = 0; i < small.pixels().size(); i += 4) {
            EXPECT_NEAR(small.pixels()[i], 120, 2);
            EXPECT_EQ(small.pixels()[i + 3], c.alpha);
        }
    }
}

TEST_F(Dispatch, PageScalesMustBeFiniteAndPositive) {
    for (const char* params : {"%7B%22scale%22%3A0%7D", "%7B%22scale%22%3A-2%7D"}) {
        auto caught = call(bytes_request("pin_image", png(200, 100), params));
        EXPECT_EQ(rejection(caught), "Ungültiger Maßstab") << params;
    }
    // 1e308 × 10 overflows: the reader refuses it before any size is computed.
    auto huge = call(bytes_request("pin_image", png(2, 2), "%7B%22scale%22%3A1e309%7D"));
    EXPECT_NE(rejection(huge).find("at line 1"), std::string::npos);
    auto exported =
        call(bytes_request("export_image", png(2, 2),
                           "%7B%22scale%22%3A0%2C%22target%22%3A%7B%22kind%22%3A%22copy%22%7D%7D"));
    EXPECT_EQ(rejection(exported), "Ungültiger Maßstab");
    EXPECT_FALSE(services->shots()->info(1));
    EXPECT_TRUE(services->opened.empty());
    EXPECT_EQ(services->fake_clipboard().writes(), 0);
}

TEST_F(Dispatch, APinShotWhoseWindowCannotOpenIsDroppedAgain) {
    services->window_error = "Fenster pin-1 konnte nicht erstellt werden";
    auto caught = call(bytes_request("pin_image", png(20, 10), "%7B%22scale%22%3A1%7D"));
    EXPECT_EQ(rejection(caught), "Fenster pin-1 konnte nicht erstellt werden");
    EXPECT_FALSE(services->shots()->info(1));
}

TEST_F(Dispatch, CloseWindowHidesTheThreeKeptWindowsAndDestroysTheRest) {
    for (const char* label : {"settings", "editor", "permission", "welcome", "pin-3", "Editor"})
        EXPECT_EQ(call_json("close_window", "{}", label).body(), "null");
    EXPECT_EQ(services->hidden, (std::vector<std::string>{"settings", "editor", "permission"}));
    EXPECT_EQ(services->destroyed, (std::vector<std::string>{"welcome", "pin-3", "Editor"}));
    services->window_error = "window gone";
    EXPECT_EQ(rejection(call_json("close_window", "{}", "welcome")), "window gone");
}

TEST_F(Dispatch, EditCurrentHidesThePreviewThenOpensTheEditor) {
    EXPECT_EQ(call_json("edit_current", "{}").body(), "null");
    EXPECT_TRUE(services->hidden.empty());
    EXPECT_EQ(services->editor_on_top, false);
    services->existing.insert("thumbnail");
    auto settings = services->store()->get();
    settings.alwaysOnTop = true;
    ASSERT_TRUE(services->store()->set(settings));
    EXPECT_EQ(call_json("edit_current", "{}").body(), "null");
    EXPECT_EQ(services->hidden, std::vector<std::string>{"thumbnail"});
    EXPECT_EQ(services->editor_on_top, true);
}

TEST_F(Dispatch, SettingsRoundTripWithTheLiveStartAtLogin) {
    services->autostart = true;
    auto got = nlohmann::json::parse(call_json("get_settings", "{}").body());
    EXPECT_EQ(got["launchAtLogin"], true);

    // Only saveFormat changed: saved, nothing registered anew.
    got["saveFormat"] = "png";
    auto args = nlohmann::json{{"settings", got}}.dump();
    EXPECT_EQ(call_json("set_settings", args).body(), "[]");
    EXPECT_EQ(services->store()->get().saveFormat, km::settings::SaveFormat::Png);
    EXPECT_TRUE(services->registered.empty());
    EXPECT_TRUE(services->tray_menus.empty());

    // A changed hotkey re-registers and answers the failures.
    got["hotkeys"]["area"] = "CmdOrCtrl+Shift+9";
    got["launchAtLogin"] = false;
    services->hotkey_failures = {"CmdOrCtrl+Shift+9: bereits belegt"};
    args = nlohmann::json{{"settings", got}}.dump();
    EXPECT_EQ(call_json("set_settings", args).body(), R"(["CmdOrCtrl+Shift+9: bereits belegt"])");
    ASSERT_EQ(services->registered.size(), 1u);
    EXPECT_EQ(services->registered[0].area, "CmdOrCtrl+Shift+9");
    ASSERT_EQ(services->tray_menus.size(), 1u);
    EXPECT_FALSE(services->autostart);

    // A tray that cannot be rebuilt stops before the registration; the save stays.
    got["hotkeys"]["area"] = nullptr;
    services->tray_error = "Menü nicht gesetzt";
    args = nlohmann::json{{"settings", got}}.dump();
    EXPECT_EQ(rejection(call_json("set_settings", args)), "Menü nicht gesetzt");
    EXPECT_EQ(services->registered.size(), 1u);
    EXPECT_FALSE(services->store()->get().hotkeys.area.has_value());
    services->tray_error.reset();
    got["hotkeys"]["area"] = "CmdOrCtrl+Shift+9";
    ASSERT_EQ(call_json("set_settings", nlohmann::json{{"settings", got}}.dump()).body(),
              R"(["CmdOrCtrl+Shift+9: bereits belegt"])");

    EXPECT_EQ(call_json("suspend_hotkeys", "{}").body(), "null");
    EXPECT_EQ(services->suspends, 1);
    EXPECT_EQ(call_json("resume_hotkeys", "{}").body(), R"(["CmdOrCtrl+Shift+9: bereits belegt"])");
}

TEST_F(Dispatch, ExportShotSaveNotifiesAndAnswersTheNewPath) {
    const auto id = store_shot(2.0);
    auto settings = services->store()->get();
    settings.saveFolder = dir / "Bilder";
    settings.saveFormat = km::settings::SaveFormat::Png;
    ASSERT_TRUE(services->store()->set(settings));
    auto caught = call_json("export_shot",
                            R"({"id":)" + std::to_string(id) + R"(,"target":{"kind":"save"}})");
    ASSERT_EQ((*caught.reply)->status, 200) << caught.body();
    const auto path = nlohmann::json::parse(caught.body()).get<std::string>();
    EXPECT_TRUE(path.starts_with((dir / "Bilder").string()));
    EXPECT_TRUE(std::filesystem::exists(path));
    ASSERT_EQ(services->notifications.size(), 1u);
    EXPECT_EQ(services->notifications[0],
              (std::pair<std::string, std::string>{"Gespeichert", path}));
}

TEST_F(Dispatch, ExportImageSaveWritesTheTimestampedFileAndAnswersItsPath) {
    auto settings = services->store()->get();
    settings.saveFolder = dir / "Aufnahmen";
    settings.saveFormat = km::settings::SaveFormat::Png;
    ASSERT_TRUE(services->store()->set(settings));
    const auto page_png = png(6, 4);
    // {"scale":1,"target":{"kind":"save"}}
    auto caught =
        call(bytes_request("export_image", page_png,
                           "%7B%22scale%22%3A1%2C%22target%22%3A%7B%22kind%22%3A%22save%22%7D%7D"));
    ASSERT_EQ((*caught.reply)->status, 200) << caught.body();
    const std::filesystem::path path = nlohmann::json::parse(caught.body()).get<std::string>();
    EXPECT_EQ(path.parent_path(), dir / "Aufnahmen");
    EXPECT_TRUE(std::regex_match(path.filename().string(),
                                 std::regex(R"(Tovrin \d{4}-\d\d-\d\d um \d\d\.\d\d\.\d\d\.png)")))
        << path;
    auto written = km::image::decode_image(bytes_of(path));
    ASSERT_TRUE(written);
    EXPECT_EQ(written->image->width(), 6u);
    EXPECT_EQ(written->image->height(), 4u);
}

TEST_F(Dispatch, ExportFailuresAnswerTheSaveText) {
    const auto id = store_shot(1.0);
    auto caught = call_json("export_shot", R"({"id":)" + std::to_string(id) +
                                               R"(,"target":{"kind":"saveAs","path":")" +
                                               (dir / "no/such/folder/a.png").string() + "\"}}");
    EXPECT_TRUE(rejection(caught).starts_with("Speichern fehlgeschlagen: ")) << caught.body();
    EXPECT_TRUE(services->notifications.empty());
}

TEST_F(Dispatch, CopyTargetsRejectWithTheClipboardsText) {
    services->fake_clipboard().fail_with("the clipboard could not be taken over");
    const auto id = store_shot(1.0);
    auto shot = call_json("export_shot",
                          R"({"id":)" + std::to_string(id) + R"(,"target":{"kind":"copy"}})");
    EXPECT_EQ(rejection(shot), "the clipboard could not be taken over");
    // {"scale":1,"target":{"kind":"copy"}}: the page's PNG, and a JPEG that is encoded anew.
    const auto params = "%7B%22scale%22%3A1%2C%22target%22%3A%7B%22kind%22%3A%22copy%22%7D%7D";
    const auto flat = km::image::RgbaImage::make(6, 4, std::vector<uint8_t>(6 * 4 * 4, 200));
    for (const auto& body : {png(6, 4), *km::image::encode_jpeg(*flat)}) {
        auto image = call(bytes_request("export_image", body, params));
        EXPECT_EQ(rejection(image), "the clipboard could not be taken over");
    }
    // Recognised text that could not be written is no result: the page shows no copy.
    std::vector<uint8_t> lined(40 * 30 * 4, 255);
    for (std::size_t y = 10; y < 18; ++y)
        for (std::size_t x = 5; x < 35; ++x)
            for (std::size_t c = 0; c < 3; ++c) lined[(y * 40 + x) * 4 + c] = 0;
    services->fake_text_engine().lines = {"Hallo"};
    services->fake_text_engine().error.reset();
    auto text = call(bytes_request(
        "recognize_text", *km::image::encode_png(*km::image::RgbaImage::make(40, 30, lined)),
        "%7B%22scale%22%3A1%7D"));
    EXPECT_EQ(rejection(text), "the clipboard could not be taken over");
    EXPECT_EQ(services->fake_text_engine().calls, 1);
    EXPECT_TRUE(services->notifications.empty());
}

TEST_F(Dispatch, RestartNeverAnswersAndSystemCommandsAnswerAtOnce) {
    auto restart = call_json("restart_app", "{}");
    EXPECT_FALSE(restart.answered());
    EXPECT_EQ(services->restarts, 1);
    EXPECT_EQ(call_json("available_update", "{}").body(), "null");
    km::updater::UpdateRecord record;
    record.version = "1.4.0";
    services->updates()->set_pending_update(record);
    EXPECT_EQ(call_json("available_update", "{}").body(), R"({"version":"1.4.0"})");
}

TEST_F(Dispatch, TheFolderPickerIsAnsweredWhenItClosesWithNoWorkerWaiting) {
    auto first = call_json("choose_save_folder", "{}", "settings");
    auto second = call_json("choose_save_folder", "{}", "settings");
    EXPECT_FALSE(first.answered());
    EXPECT_FALSE(second.answered());
    EXPECT_TRUE(services->tasks.empty());  // nothing queued on the pool
    EXPECT_EQ(services->picker_titles, (std::vector<std::string>(2, "Ordner für Bildschirmfotos")));

    services->answer_folder(std::filesystem::path("/home/anna/a\xff"));
    EXPECT_EQ(rejection(first), "JSON error: path contains invalid UTF-8 characters");
    services->answer_folder(std::nullopt);
    EXPECT_EQ(second.body(), "null");
    // Choosing stores nothing: the page saves the folder with set_settings.
    EXPECT_FALSE(services->store()->get().saveFolder.has_value());
}

TEST_F(Dispatch, AFailedStartAtLoginSwitchSavesNothing) {
    services->autostart_error = "Autostart-Eintrag nicht geschrieben";
    auto sent = nlohmann::json::parse(call_json("get_settings", "{}").body());
    sent["launchAtLogin"] = true;
    sent["saveFormat"] = "png";
    sent["hotkeys"]["area"] = "Control+Shift+9";
    EXPECT_EQ(rejection(call_json("set_settings", nlohmann::json{{"settings", sent}}.dump())),
              "Autostart-Eintrag nicht geschrieben");
    EXPECT_EQ(services->store()->get().saveFormat, km::settings::SaveFormat::Auto);
    EXPECT_TRUE(services->registered.empty());
    EXPECT_TRUE(services->tray_menus.empty());
}

TEST_F(Dispatch, AnEditorThatCannotStayOnTopKeepsTheSaveButNotTheNewHotkeys) {
    services->existing.insert("editor");
    services->on_top_error = "Fenster editor nicht gefunden";
    auto sent = nlohmann::json::parse(call_json("get_settings", "{}").body());
    sent["alwaysOnTop"] = true;
    sent["hotkeys"]["area"] = "Control+Shift+9";
    EXPECT_EQ(rejection(call_json("set_settings", nlohmann::json{{"settings", sent}}.dump())),
              "Fenster editor nicht gefunden");
    EXPECT_TRUE(services->store()->get().alwaysOnTop);
    EXPECT_EQ(services->store()->get().hotkeys.area, "Control+Shift+9");
    EXPECT_TRUE(services->registered.empty());
    EXPECT_TRUE(services->tray_menus.empty());
}

TEST(PathReply, APathThatIsNotUtf8CannotBeWritten) {
    EXPECT_EQ(km::commands::path_json("/tmp/a\xff.png").error(),
              "JSON error: path contains invalid UTF-8 characters");
    EXPECT_EQ(*km::commands::path_json("/tmp/\"ü\".png"), R"("/tmp/\"ü\".png")");
}

}  // namespace
