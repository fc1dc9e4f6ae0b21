// The dispatcher beyond the shared fixtures: reading order, the waiting commands, the window
// and settings bodies, and the mended faults (page scales, pin windows that cannot open).

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <regex>

#include "actions/selection.hpp"
#include "call_helpers.hpp"
#include "commands/records.hpp"
#include "fakes/fake_program.hpp"
#include "hotkeys/accelerator.hpp"
#include "image/decode.hpp"
#include "image/encode.hpp"

namespace {

using namespace kelpmoor_test;
namespace km = kelpmoor_lib;

// A file that cannot be opened gives no bytes, which the caller sees as an image that does not
// decode.
std::vector<uint8_t> bytes_of(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Gives each test a fresh program made of fakes. Queued work runs only when a test asks for it, so
// a test can look at the state between the dispatch and the task: `call` does both steps,
// `dispatch` stops after the first.
class Dispatch : public ::testing::Test {
  protected:
    FakeProgram p;
    // Bound to a member of `p`, so it has to be declared after it.
    const TempFolder& dir = p.folder;

    // Dispatches, then runs what the call left for the pool and for threads of its own.
    Caught call(km::shell::Request request) {
        Caught caught;
        const std::string command = request.command;
        dispatch(std::move(request), caught);
        run_tasks();
        return caught;
    }
    void dispatch(km::shell::Request request, Caught& caught) {
        // A copy, because the request is moved in the same call that builds the responder and the
        // order in which arguments are evaluated is not fixed.
        const std::string command = request.command;
        km::commands::dispatch(p.program, std::move(request), caught.responder(command));
    }
    void run_tasks() {
        p.runner.run_pooled_tasks();
        p.runner.run_threads();
    }
    // Counts work that is still waiting, in the pool or for a thread of its own; zero after a
    // dispatch means the reply was made at once.
    std::size_t tasks() { return p.runner.pooled() + p.runner.threads(); }
    // The hotkey records registered so far, as the grabber saw them: one list of combinations
    // per registration.
    std::vector<std::vector<km::platform::KeyChord>> registrations() {
        std::vector<std::vector<km::platform::KeyChord>> out;
        // Attempts without any combination are left out, so the count is one of registrations that
        // asked for at least one key.
        for (const auto& a : p.grabber->attempts)
            if (!a.empty()) out.push_back(a);
        return out;
    }
    static km::platform::KeyChord chord(std::string_view text) {
        // The text must be a valid accelerator, since the parse result is used unchecked.
        return *km::hotkeys::parse_accelerator(text);
    }
    Caught call_json(std::string command, std::string args, std::string label = "editor") {
        return call(json_request(std::move(command), std::move(args), std::move(label)));
    }
    // Rejections are status 400 with a JSON string as the body. The check is an EXPECT because
    // ASSERT cannot be used in a function that returns a value.
    static std::string rejection(const Caught& c) {
        EXPECT_EQ((*c.reply)->status, 400) << c.body();
        return nlohmann::json::parse(c.body()).get<std::string>();
    }
    std::vector<uint8_t> png(uint32_t w, uint32_t h) {
        // The value 200 fills the alpha channel too, so these images are partly transparent.
        // Widening w to size_t first keeps the product from overflowing 32 bits.
        auto image = km::image::RgbaImage::make(w, h, std::vector<uint8_t>(size_t{w} * h * 4, 200));
        return *km::image::encode_png(*image, p.runner.bands());
    }
    // Stores a 4 x 2 image, 32 bytes of pixels, together with a real PNG of it, as a finished shot
    // would have.
    uint32_t store_shot(double scale) {
        auto bytes = png(4, 2);
        auto image = km::image::RgbaImage::make(4, 2, std::vector<uint8_t>(32, 200));
        return p.shots.insert(image, scale, bytes, "image/png").id;
    }
};

TEST_F(Dispatch, ArgumentsAreReadInTableOrderAndTheFirstFailureWins) {
    // The rows fix three rules: a bad id is reported although the target is bad too, unknown extra
    // keys are ignored, and arguments that are no JSON count as arguments without keys. Action
    // names are matched exactly, so a leading space or another case makes an unknown action.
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
    // The rows include commands that would copy or start a capture, so these two checks show that
    // a refused argument stops a command before it acts.
    EXPECT_EQ(p.clipboard.writes(), 0);
    EXPECT_EQ(p.runner.workers(), 0u);  // no action ran
}

TEST_F(Dispatch, KnownActionsRunAndAnswerNull) {
    // The capture needs a display to freeze; its id 1 gives the overlay the label "overlay-1"
    // looked up below.
    p.displays.result =
        std::vector<km::platform::Display>{{.id = 1,
                                            .name = "D",
                                            .rect = km::geometry::PhysicalRect{0, 0, 64, 48},
                                            .primary = true,
                                            .scale = 1.0}};
    auto caught = call_json("run_action", R"({"id":"capture-area"})");
    // The answer comes before the worker has run: it says that the action was accepted, not that
    // it is done.
    EXPECT_EQ(caught.body(), "null");
    ASSERT_EQ(p.runner.workers(), 1u);
    p.runner.run_workers();
    // The area selection: the display frozen, its overlay opened in area mode.
    const auto info = km::actions::overlay_info_for_window(p.program, "overlay-1");
    ASSERT_TRUE(info);
    EXPECT_EQ(info->mode, km::actions::OverlayMode::Area);
}

TEST_F(Dispatch, WaitingCommandsAnswerFromTheirTaskOnly) {
    Caught caught;
    // Uses `dispatch` and not `call`, so that the moment before the task runs can be seen. The
    // parameters are missing, yet this command reports that from its task, unlike export_image and
    // pin_image further down, which refuse at once.
    dispatch(bytes_request("recognize_text", {1, 2}, std::nullopt), caught);
    EXPECT_FALSE(caught.answered());  // nothing was read yet
    ASSERT_EQ(p.runner.pooled(), 1u);
    run_tasks();
    EXPECT_EQ(rejection(caught), "Parameter fehlen");
}

// An upload's task writes a file or the clipboard: quit waits for it, queued or running. A
// recognition only answers the page, which goes with the program.
TEST_F(Dispatch, QuitWaitsForTheTasksThatWriteNotForARecognition) {
    using km::threads::AtQuit;
    // Decodes to {"scale":1,"target":{"kind":"save"}}.
    const std::string save = "%7B%22scale%22%3A1%2C%22target%22%3A%7B%22kind%22%3A%22save%22%7D%7D";
    // The patches row carries three loose bytes and refers to a stored shot of 4 x 2, with a crop
    // of the same size. What the tasks answer is not checked here, only how they are queued.
    const struct {
        km::shell::Request request;
        AtQuit at_quit;
    } cases[] = {
        {bytes_request("export_image", {1, 2}, save), AtQuit::Waits},
        {bytes_request("export_patches", {1, 2, 3},
                       fmt::format("%7B%22scale%22%3A1%2C%22target%22%3A%7B%22kind%22%3A%22copy%22"
                                   "%7D%2C%22shot%22%3A{}%2C%22crop%22%3A%7B%22x%22%3A0%2C%22y%22"
                                   "%3A0%2C%22width%22%3A4%2C%22height%22%3A2%7D%2C%22boxes%22%3A"
                                   "%5B%5D%2C%22alpha%22%3Afalse%7D",
                                   store_shot(1.0))),
         AtQuit::Waits},
        {json_request("open_images", R"({"paths": []})", "editor"), AtQuit::Waits},
        {bytes_request("recognize_text", {1, 2}, std::nullopt), AtQuit::CutOff},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request.command);
        Caught caught;
        // The length is taken before the dispatch because one program serves all rows, and the new
        // entry is then found at the end of the list.
        const auto before = p.runner.pooled_at_quit().size();
        dispatch(c.request, caught);
        const auto at_quit = p.runner.pooled_at_quit();
        ASSERT_EQ(at_quit.size(), before + 1) << rejection(caught);
        EXPECT_EQ(at_quit.back(), c.at_quit);
        // Empties the queue before the next row, while `caught` still exists to take the answer.
        run_tasks();
    }
}

TEST_F(Dispatch, UploadsAnswerRequestErrorsAtOnceAndDecodeOnlyInTheirTask) {
    // Decodes to {"scale":1,"target":{"kind":"copy"}}; the next one is {"scale":1}.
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
        dispatch(bytes_request(c.command, {1, 2}, c.params), caught);
        ASSERT_TRUE(caught.answered()) << c.command;
        EXPECT_EQ(rejection(caught), c.reject);
        // Nothing may be left behind in the queue, since the page already has its answer.
        EXPECT_EQ(tasks(), 0u);
    }

    // Undecodable bytes pass the reading, so only the task finds them out.
    Caught broken;
    dispatch(bytes_request("pin_image", {1, 2}, scale1), broken);
    EXPECT_FALSE(broken.answered());

    // Made with other options than the program's own, so that a second encoding would show.
    auto six_by_three = km::image::RgbaImage::make(6, 3, std::vector<uint8_t>(72, 30));
    const auto page_png =
        *km::image::encode_png(*six_by_three, p.runner.bands(), km::image::kPngLibDefault);
    // Guards the comparison at the end of the test: if both encodings gave the same bytes, an
    // image encoded a second time would look just like the page's own.
    ASSERT_NE(page_png, *km::image::encode_png(*six_by_three, p.runner.bands()));
    Caught copied, pinned;
    dispatch(bytes_request("export_image", page_png, copy), copied);
    dispatch(bytes_request("pin_image", page_png, scale1), pinned);
    EXPECT_FALSE(copied.answered());
    EXPECT_FALSE(pinned.answered());
    // The broken pin, the copy and the good pin are all waiting, and the two checks below show
    // that none of them has touched the clipboard or the shot store.
    EXPECT_EQ(tasks(), 3u);
    EXPECT_EQ(p.clipboard.writes(), 0);
    EXPECT_FALSE(p.shots.info(1));

    run_tasks();
    EXPECT_EQ(rejection(broken), "Datei ist kein lesbares Bild");
    EXPECT_EQ(copied.body(), "null");
    EXPECT_EQ(pinned.body(), "null");
    // The broken upload took no id, so the good one is the first shot and its window is pin-1.
    EXPECT_EQ(p.journal.starting("create "), std::vector<std::string>{"create pin-1"});
    // The page's own PNG goes onto the clipboard unchanged: nothing is encoded a second time.
    const auto contents = p.clipboard.contents();
    const auto* image = std::get_if<FakeClipboard::Image>(&contents);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->png, page_png);
    EXPECT_EQ(std::pair(image->width, image->height), std::pair(6u, 3u));
}

TEST_F(Dispatch, CopiedUploadsInAnotherFormatBecomePng) {
    // 5 x 4 pixels of four bytes make 80. Sizes differ so that swapped width and height would
    // show.
    auto image = km::image::RgbaImage::make(5, 4, std::vector<uint8_t>(80, 90));
    auto jpeg =
        call(bytes_request("export_image", *km::image::encode_image(image, true, p.runner.bands()),
                           "%7B%22scale%22%3A1%2C%22target%22%3A%7B%22kind%22%3A%22copy%22%7D%7D"));
    EXPECT_EQ(jpeg.body(), "null");
    const auto contents = p.clipboard.contents();
    const auto* copied = std::get_if<FakeClipboard::Image>(&contents);
    ASSERT_NE(copied, nullptr);
    // A JPEG upload cannot be handed on as it came, because the clipboard takes a PNG here;
    // compare the unchanged bytes in the test above.
    EXPECT_EQ(km::image::sniff_format(copied->png), km::image::ImageFormat::Png);
    EXPECT_EQ(std::pair(copied->width, copied->height), std::pair(5u, 4u));
}

// A frozen display's PNG, made when the page first asks for it, compresses its strips on the
// bands of the program's runner.
TEST_F(Dispatch, AFrozenDisplaysPngIsEncodedInBandsOnTheProgramsRunner) {
    auto image =
        km::image::RgbaImage::make(1024, 640, std::vector<uint8_t>(size_t{1024} * 640 * 4, 255));
    // No PNG is passed in, unlike with `insert`, so the request for it has to do the encoding.
    const auto id = p.shots.insert_frozen(image, 1.0).id;
    const auto png = call_json("shot_png", "{\"id\":" + std::to_string(id) + "}");
    ASSERT_TRUE(png.answered());
    EXPECT_EQ((*png.reply)->status, 200);
    EXPECT_EQ(km::image::sniff_format((*png.reply)->body), km::image::ImageFormat::Png);
    // One job for the one image; zero would mean that the strips were compressed without the
    // runner.
    EXPECT_EQ(p.runner.band_jobs(), 1u);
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
        // Sets every fourth byte, starting at index 3, which is the alpha of each pixel; the
        // colours stay at 120.
        for (std::size_t i = 3; i < px.size(); i += 4) px[i] = c.alpha;
        auto image = km::image::RgbaImage::make(9, 5, std::move(px));
        // The format follows the pixels and not the stored file: both shots are stored as PNG, yet
        // the opaque one comes back as JPEG, which has no alpha channel to lose.
        const auto id =
            p.shots
                .insert(image, 1.0, *km::image::encode_png(*image, p.runner.bands()), "image/png")
                .id;
        Caught caught;
        const std::string args = "{\"id\":" + std::to_string(id) + ",\"factor\":4}";
        dispatch(json_request("shot_reduced", args), caught);
        EXPECT_FALSE(caught.answered());  // the shrinking waits for the worker
        run_tasks();
        ASSERT_TRUE(caught.answered());
        const auto& reply = **caught.reply;
        EXPECT_EQ(reply.status, 200);
        EXPECT_EQ(reply.content_type, c.type);
        EXPECT_EQ(km::image::sniff_format(reply.body), c.format);
        const auto decoded = km::image::decode_image(reply.body);
        ASSERT_TRUE(decoded);
        const auto& small = *decoded->image;
        // Rounded up: 9 / 4 gives 3 columns and 5 / 4 gives 2 rows, so no edge pixels are lost.
        EXPECT_EQ(std::pair(small.width(), small.height()), std::pair(3u, 2u));
        // A flat image stays flat, within JPEG's rounding.
        for (std::size_t i = 0; i < small.pixels().size(); i += 4) {
            EXPECT_NEAR(small.pixels()[i], 120, 2);
            // Alpha is compared exactly. It is 255 after decoding a JPEG, and PNG keeps the 128
            // without loss.
            EXPECT_EQ(small.pixels()[i + 3], c.alpha);
        }
    }
}

TEST_F(Dispatch, PageScalesMustBeFiniteAndPositive) {
    // The images here are real PNGs, so the scale is the only thing that can be refused.
    for (const char* params : {"%7B%22scale%22%3A0%7D", "%7B%22scale%22%3A-2%7D"}) {
        auto caught = call(bytes_request("pin_image", png(200, 100), params));
        EXPECT_EQ(rejection(caught), "Ungültiger Maßstab") << params;
    }
    // 1e308 × 10 overflows: the reader refuses it before any size is computed.
    auto huge = call(bytes_request("pin_image", png(2, 2), "%7B%22scale%22%3A1e309%7D"));
    // The error carries the position the JSON reader reports, which shows that it comes from
    // reading and not from the later check of the scale.
    EXPECT_NE(rejection(huge).find("at line 1"), std::string::npos);
    auto exported =
        call(bytes_request("export_image", png(2, 2),
                           "%7B%22scale%22%3A0%2C%22target%22%3A%7B%22kind%22%3A%22copy%22%7D%7D"));
    EXPECT_EQ(rejection(exported), "Ungültiger Maßstab");
    // Covers the calls above together: no shot stored, no window made, nothing copied.
    EXPECT_FALSE(p.shots.info(1));
    EXPECT_TRUE(p.journal.starting("create ").empty());
    EXPECT_EQ(p.clipboard.writes(), 0);
}

TEST_F(Dispatch, APinShotWhoseWindowCannotOpenIsDroppedAgain) {
    p.host.fail("create", "Fenster pin-1 konnte nicht erstellt werden");
    auto caught = call(bytes_request("pin_image", png(20, 10), "%7B%22scale%22%3A1%7D"));
    EXPECT_EQ(rejection(caught), "Fenster pin-1 konnte nicht erstellt werden");
    // The shot has to be stored before its window can show it, so a window that fails leaves a
    // shot nobody could close. Id 1 is the one it had been given.
    EXPECT_FALSE(p.shots.info(1));
}

TEST_F(Dispatch, CloseWindowHidesTheThreeKeptWindowsAndDestroysTheRest) {
    // "Editor" with a capital checks that labels are compared exactly: it is not the kept editor
    // window and is destroyed like the rest.
    const char* labels[] = {"settings", "editor", "permission", "welcome", "pin-3", "Editor"};
    for (const char* label : labels) p.host.add_window(label);
    for (const char* label : labels)
        EXPECT_EQ(call_json("close_window", "{}", label).body(), "null");
    // The journal keeps the order of the calls, so the expected lists follow the order of
    // `labels`.
    EXPECT_EQ(p.journal.starting("hide "),
              (std::vector<std::string>{"hide settings", "hide editor", "hide permission"}));
    EXPECT_EQ(p.journal.starting("destroy_later "),
              (std::vector<std::string>{"destroy_later welcome", "destroy_later pin-3",
                                        "destroy_later Editor"}));
    // The window was only asked to go earlier, so it is added again for a second close that fails.
    // The host's text becomes the rejection.
    p.host.add_window("welcome");
    p.host.fail("destroy_later", "window gone");
    EXPECT_EQ(rejection(call_json("close_window", "{}", "welcome")), "window gone");
}

TEST_F(Dispatch, EditCurrentHidesThePreviewThenOpensTheEditor) {
    EXPECT_EQ(call_json("edit_current", "{}").body(), "null");
    // No preview window exists in the first round, so there is nothing to hide and the command
    // still succeeds.
    EXPECT_TRUE(p.journal.starting("hide ").empty());
    EXPECT_EQ(p.host.window("editor")->on_top, false);
    EXPECT_TRUE(p.host.window("editor")->focused);
    p.host.add_window("thumbnail");
    // The second call has to apply the changed setting to an editor that is already open, not just
    // to a new one.
    p.change_settings([](km::settings::Settings& s) { s.alwaysOnTop = true; });
    EXPECT_EQ(call_json("edit_current", "{}").body(), "null");
    EXPECT_EQ(p.journal.starting("hide "), std::vector<std::string>{"hide thumbnail"});
    EXPECT_EQ(p.host.window("editor")->on_top, true);
}

TEST_F(Dispatch, SettingsRoundTripWithTheLiveStartAtLogin) {
    // Switched on behind the program's back, without touching the stored settings. The reply must
    // show the state of the entry itself.
    p.autostart.enabled = true;
    auto got = nlohmann::json::parse(call_json("get_settings", "{}").body());
    EXPECT_EQ(got["launchAtLogin"], true);

    // Only saveFormat changed: saved, nothing registered anew.
    got["saveFormat"] = "png";
    auto args = nlohmann::json{{"settings", got}}.dump();
    EXPECT_EQ(call_json("set_settings", args).body(), "[]");
    EXPECT_EQ(p.store.get().saveFormat, km::settings::SaveFormat::Png);
    EXPECT_TRUE(registrations().empty());
    EXPECT_TRUE(p.host.tray_menus().empty());

    // A changed hotkey re-registers and answers the failures.
    const std::string taken =
        R"(["CmdOrCtrl+Shift+9: Das Kürzel ist schon von einem anderen Programm belegt"])";
    got["hotkeys"]["area"] = "CmdOrCtrl+Shift+9";
    got["launchAtLogin"] = false;
    // The refusal must be in place before the save, because the registration happens during that
    // call.
    p.grabber->hold_elsewhere(chord("CmdOrCtrl+Shift+9"));
    args = nlohmann::json{{"settings", got}}.dump();
    EXPECT_EQ(call_json("set_settings", args).body(), taken);
    // The count stays at one after two saves, as the first changed no hotkey.
    ASSERT_EQ(registrations().size(), 1u);
    EXPECT_TRUE(registrations()[0][1].same_keys(chord("CmdOrCtrl+Shift+9")));  // area, second
    ASSERT_EQ(p.host.tray_menus().size(), 1u);
    EXPECT_FALSE(p.autostart.enabled);

    // A tray that cannot be rebuilt rejects after the registration; the save stays.
    got["hotkeys"]["area"] = nullptr;
    p.host.fail("set_tray_menu", "Menü nicht gesetzt");
    args = nlohmann::json{{"settings", got}}.dump();
    EXPECT_EQ(rejection(call_json("set_settings", args)), "Menü nicht gesetzt");
    // The registration comes before the tray menu, so the second one has happened although the
    // call was rejected.
    EXPECT_EQ(registrations().size(), 2u);
    EXPECT_FALSE(p.store.get().hotkeys.area.has_value());
    p.host.succeed("set_tray_menu");
    got["hotkeys"]["area"] = "CmdOrCtrl+Shift+9";
    // Brings the refused hotkey back into the settings, which the resume below must report again.
    ASSERT_EQ(call_json("set_settings", nlohmann::json{{"settings", got}}.dump()).body(), taken);

    EXPECT_EQ(call_json("suspend_hotkeys", "{}").body(), "null");
    EXPECT_EQ(p.grabber->grab_count(), 0u);  // every hotkey released
    EXPECT_EQ(call_json("resume_hotkeys", "{}").body(), taken);
    // Resuming grabs the other hotkeys even though one of them is still refused.
    EXPECT_GT(p.grabber->grab_count(), 0u);
}

TEST_F(Dispatch, ExportShotSaveNotifiesAndAnswersTheNewPath) {
    const auto id = store_shot(2.0);
    p.change_settings([&](km::settings::Settings& s) {
        // The folder does not exist yet. A plain save creates it, unlike "saveAs" into a missing
        // folder, which fails in the test further down.
        s.saveFolder = dir / "Bilder";
        s.saveFormat = km::settings::SaveFormat::Png;
    });
    auto caught = call_json("export_shot",
                            R"({"id":)" + std::to_string(id) + R"(,"target":{"kind":"save"}})");
    ASSERT_EQ((*caught.reply)->status, 200) << caught.body();
    const auto path = nlohmann::json::parse(caught.body()).get<std::string>();
    EXPECT_TRUE(path.starts_with((dir / "Bilder").string()));
    EXPECT_TRUE(std::filesystem::exists(path));
    ASSERT_EQ(p.notifications().size(), 1u);
    // The notification names the same path as the reply, so the two cannot point to different
    // files.
    EXPECT_EQ(p.notifications()[0], (km::notify::Notification{"Gespeichert", path}));
}

TEST_F(Dispatch, ExportImageSaveWritesTheTimestampedFileAndAnswersItsPath) {
    p.change_settings([&](km::settings::Settings& s) {
        s.saveFolder = dir / "Aufnahmen";
        s.saveFormat = km::settings::SaveFormat::Png;
    });
    const auto page_png = png(6, 4);
    // {"scale":1,"target":{"kind":"save"}}
    auto caught =
        call(bytes_request("export_image", page_png,
                           "%7B%22scale%22%3A1%2C%22target%22%3A%7B%22kind%22%3A%22save%22%7D%7D"));
    ASSERT_EQ((*caught.reply)->status, 200) << caught.body();
    const std::filesystem::path path = nlohmann::json::parse(caught.body()).get<std::string>();
    EXPECT_EQ(path.parent_path(), dir / "Aufnahmen");
    // The name carries date and time with dots in place of colons, for example "Tovrin 2024-05-06
    // um 07.08.09.png". Only the pattern is checked, since the time itself is not fixed in this
    // test.
    EXPECT_TRUE(std::regex_match(path.filename().string(),
                                 std::regex(R"(Tovrin \d{4}-\d\d-\d\d um \d\d\.\d\d\.\d\d\.png)")))
        << path;
    // Decodes the file from disk, which shows that a complete image was written and not just a
    // name reserved.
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
    // Only the beginning is compared, because the reason after it is not fixed by this test.
    EXPECT_TRUE(rejection(caught).starts_with("Speichern fehlgeschlagen: ")) << caught.body();
    EXPECT_TRUE(p.notifications().empty());
}

TEST_F(Dispatch, CopyTargetsRejectWithTheClipboardsText) {
    // Stays in force for the rest of the test, so each way of copying below meets the same
    // failure.
    p.clipboard.fail_with("the clipboard could not be taken over");
    const auto id = store_shot(1.0);
    auto shot = call_json("export_shot",
                          R"({"id":)" + std::to_string(id) + R"(,"target":{"kind":"copy"}})");
    EXPECT_EQ(rejection(shot), "the clipboard could not be taken over");
    // {"scale":1,"target":{"kind":"copy"}}: the page's PNG, and a JPEG that is encoded anew.
    const auto params = "%7B%22scale%22%3A1%2C%22target%22%3A%7B%22kind%22%3A%22copy%22%7D%7D";
    const auto flat = km::image::RgbaImage::make(6, 4, std::vector<uint8_t>(6 * 4 * 4, 200));
    // The PNG goes out as it came and the JPEG has to be encoded anew, so the two bodies take
    // different ways to the clipboard and both must pass its error on.
    for (const auto& body : {png(6, 4), *km::image::encode_jpeg(*flat)}) {
        auto image = call(bytes_request("export_image", body, params));
        EXPECT_EQ(rejection(image), "the clipboard could not be taken over");
    }
    EXPECT_EQ(rejection(call_json("copy_text", R"({"text":"Hallo"})")),
              "the clipboard could not be taken over");
    // Recognised text that could not be written is no result: the page shows no copy.
    std::vector<uint8_t> lined(40 * 30 * 4, 255);
    // Draws a black bar on white, rows 10 to 17 and columns 5 to 34, so the image has something
    // that can pass for a line of text. The alpha byte is left at 255.
    for (std::size_t y = 10; y < 18; ++y)
        for (std::size_t x = 5; x < 35; ++x)
            for (std::size_t c = 0; c < 3; ++c) lined[(y * 40 + x) * 4 + c] = 0;
    p.text_engine.lines = {"Hallo"};
    // The fake engine must succeed here; otherwise the rejection could come from the recognition
    // and not from the clipboard.
    p.text_engine.error.reset();
    auto text = call(bytes_request(
        "recognize_text",
        *km::image::encode_png(*km::image::RgbaImage::make(40, 30, lined), p.runner.bands()),
        "%7B%22scale%22%3A1%7D"));
    EXPECT_EQ(rejection(text), "the clipboard could not be taken over");
    // Shows that the recognition did run, once, before the copy failed.
    EXPECT_EQ(p.text_engine.calls, 1);
    EXPECT_TRUE(p.notifications().empty());
}

TEST_F(Dispatch, RestartNeverAnswersAndSystemCommandsAnswerAtOnce) {
    auto restart = call_json("restart_app", "{}");
    // `call` has already run the queued tasks, so the silence is final: the program asks to exit
    // with the restart code instead of replying.
    EXPECT_FALSE(restart.answered());
    EXPECT_EQ(p.host.exits(), std::vector<int>{km::platform::kRestartCode});
    // Without a pending update the answer is null, and the record set below turns it into an
    // object with the version.
    EXPECT_EQ(call_json("available_update", "{}").body(), "null");
    km::updater::UpdateRecord record;
    record.version = "1.4.0";
    p.updates.set_pending_update(record);
    EXPECT_EQ(call_json("available_update", "{}").body(), R"({"version":"1.4.0"})");
}

TEST_F(Dispatch, TheFolderPickerIsAnsweredWhenItClosesWithNoWorkerWaiting) {
    // Two pickers are open at once, and the answers below reach them in the order in which they
    // were opened.
    auto first = call_json("choose_save_folder", "{}", "settings");
    auto second = call_json("choose_save_folder", "{}", "settings");
    EXPECT_FALSE(first.answered());
    EXPECT_FALSE(second.answered());
    EXPECT_EQ(p.runner.queued(), 0u);  // nothing queued on the pool
    EXPECT_EQ(p.host.picker_titles(), (std::vector<std::string>(2, "Ordner für Bildschirmfotos")));

    // The byte 0xff cannot occur in UTF-8, while a Linux file name may hold it. The folder is
    // real, so the refusal concerns only the writing of its path as JSON.
    const auto not_utf8 = dir / "a\xff";
    std::filesystem::create_directory(not_utf8);
    p.host.answer_folder(not_utf8);
    EXPECT_EQ(rejection(first), "JSON error: path contains invalid UTF-8 characters");
    // Closing the picker without a choice is a normal answer, null, and not a rejection.
    p.host.answer_folder(std::nullopt);
    EXPECT_EQ(second.body(), "null");
    // Choosing stores nothing: the page saves the folder with set_settings.
    EXPECT_FALSE(p.store.get().saveFolder.has_value());
}

// The record is saved before start at login is switched: a switch that fails is told, and the
// saved hotkeys are the registered ones all the same.
TEST_F(Dispatch, AFailedStartAtLoginSwitchIsToldAfterTheSaveAndTheHotkeys) {
    p.autostart.error = "Autostart-Eintrag nicht geschrieben";
    auto sent = nlohmann::json::parse(call_json("get_settings", "{}").body());
    // Three changes in one save, each handled by a different step, so the checks below can tell
    // which steps were reached.
    sent["launchAtLogin"] = true;
    sent["saveFormat"] = "png";
    sent["hotkeys"]["area"] = "Control+Shift+9";
    EXPECT_EQ(rejection(call_json("set_settings", nlohmann::json{{"settings", sent}}.dump())),
              "Autostart-Eintrag nicht geschrieben");
    EXPECT_EQ(p.store.get().saveFormat, km::settings::SaveFormat::Png);
    ASSERT_EQ(registrations().size(), 1u);
    EXPECT_TRUE(registrations()[0][1].same_keys(chord("Control+Shift+9")));
    // The tray was rebuilt as well, so a failing start-at-login entry holds none of the other
    // steps back.
    EXPECT_EQ(p.host.tray_menus().size(), 1u);
    EXPECT_FALSE(p.autostart.enabled);
}

// A hotkey the desktop refused, at start or after a change, is offered by no tray item until a
// registration binds it; the others keep their accelerators.
TEST_F(Dispatch, TheTrayOffersNoHotkeyThatWasRefused) {
    // Reads the latest menu. It gives nullopt both for an item without an accelerator and for an
    // item that is missing, so a check for a value also proves that the item is there.
    const auto accelerator_of = [&](std::string_view id) {
        const auto menu = p.host.tray_menus().back();
        const auto item = std::ranges::find(menu, id, &km::platform::MenuItem::id);
        return item == menu.end() ? std::nullopt : item->accelerator;
    };
    p.grabber->hold_elsewhere(chord("Control+Shift+9"));
    auto sent = nlohmann::json::parse(call_json("get_settings", "{}").body());
    sent["hotkeys"]["area"] = "Control+Shift+9";
    // Any reply other than an empty list means that a hotkey was refused. The save itself went
    // through.
    ASSERT_NE(call_json("set_settings", nlohmann::json{{"settings", sent}}.dump()).body(), "[]");
    EXPECT_FALSE(accelerator_of("capture-area").has_value());
    EXPECT_TRUE(accelerator_of("capture-fullscreen").has_value());
    // The refusal is remembered past the call that caused it, so a page opened later can still
    // show it.
    const auto status = nlohmann::json::parse(call_json("program_status", "{}").body());
    EXPECT_EQ(status["refusedHotkeys"],
              nlohmann::json::array(
                  {"Control+Shift+9: Das Kürzel ist schon von einem anderen Programm belegt"}));

    // The other program let go: resuming binds it, and the tray shows it again.
    p.grabber->release_elsewhere();
    // The settings did not change in between. The empty list, the tray and the status all follow
    // from the new registration.
    EXPECT_EQ(call_json("resume_hotkeys", "{}").body(), "[]");
    EXPECT_TRUE(accelerator_of("capture-area").has_value());
    EXPECT_EQ(nlohmann::json::parse(call_json("program_status", "{}").body())["refusedHotkeys"],
              nlohmann::json::array());
}

TEST_F(Dispatch, AnEditorThatCannotStayOnTopKeepsTheSaveButNotTheNewHotkeys) {
    p.host.add_window("editor");
    // The window exists, but the host refuses the change, which stands for an editor that went
    // away in the meantime.
    p.host.fail("set_always_on_top", "Fenster editor nicht gefunden");
    auto sent = nlohmann::json::parse(call_json("get_settings", "{}").body());
    sent["alwaysOnTop"] = true;
    sent["hotkeys"]["area"] = "Control+Shift+9";
    EXPECT_EQ(rejection(call_json("set_settings", nlohmann::json{{"settings", sent}}.dump())),
              "Fenster editor nicht gefunden");
    EXPECT_TRUE(p.store.get().alwaysOnTop);
    EXPECT_EQ(p.store.get().hotkeys.area, "Control+Shift+9");
    // The editor is updated after the save and before the hotkeys, so the error ends the call in
    // between: the new hotkey is stored, but neither registered nor shown in a rebuilt tray. A
    // later registration takes it from the store.
    EXPECT_TRUE(registrations().empty());
    EXPECT_TRUE(p.host.tray_menus().empty());
}

TEST(PathReply, APathThatIsNotUtf8CannotBeWritten) {
    EXPECT_EQ(km::commands::path_json("/tmp/a\xff.png").error(),
              "JSON error: path contains invalid UTF-8 characters");
    EXPECT_EQ(*km::commands::path_json("/tmp/\"ü\".png"), R"("/tmp/\"ü\".png")");
}

}  // namespace
