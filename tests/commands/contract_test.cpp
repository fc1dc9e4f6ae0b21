// Replays the contract fixtures (shared with the page's tests) against the real dispatcher:
// real shot and settings stores, fake clipboard, pointer and windows, temp folders for files.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <utility>
#include <vector>

#include "actions/recording_control.hpp"
#include "actions/session.hpp"
#include "call_helpers.hpp"
#include "commands/records.hpp"
#include "fakes/fake_program.hpp"
#include "fakes/fake_video_sink.hpp"
#include "fakes/temp_folder.hpp"
#include "hotkeys/accelerator.hpp"
#include "hotkeys/hotkey_registry.hpp"
#include "image/decode.hpp"
#include "settings/settings_json.hpp"
#include "windows/kinds.hpp"
#include "wire/percent.hpp"
#include "wire/value_source.hpp"

namespace {

using nlohmann::json;
using namespace kelpmoor_test;
namespace fs = std::filesystem;
namespace km = kelpmoor_lib;

// Fixture entries such as "png", "pixels", "bytes" and a string "body" are file names relative to
// this folder, and the same path replaces ${contract} inside the cases.
const fs::path kContract = fs::path(KM_SOURCE_DIR) / "contract";

// Reads in binary so the bytes arrive unchanged. A file that cannot be opened gives an empty
// vector, not an error, so callers notice a missing file through an empty check, a failed decode
// or a failed comparison.
std::vector<uint8_t> file_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A missing or malformed file makes json::parse throw, which fails the test that asked for it
// instead of leaving it with no cases to check.
json load(const fs::path& path) {
    std::ifstream in(path);
    return json::parse(in);
}

// The search resumes behind the inserted text, so a replacement that itself contains `from` is not
// expanded again. `from` must not be empty, because an empty text is found at every position and
// the loop would not end.
void replace_all(std::string& s, std::string_view from, std::string_view to) {
    for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
}

// encodeURIComponent of a text.
std::string uri_component(std::string_view text) {
    // Letters, digits and the marks listed below stay as they are; other bytes become a percent
    // sign and two upper-case hex digits. For example "/tmp/a b" becomes "%2Ftmp%2Fa%20b".
    std::string out;
    // The bytes are taken as unsigned char because std::isalnum is undefined for negative values,
    // and because a byte above 0x7F must format as exactly two hex digits.
    for (unsigned char c : text) {
        if (std::isalnum(c) ||
            std::string_view("-_.!~*'()").find(char(c)) != std::string_view::npos)
            out.push_back(char(c));
        else
            out += fmt::format("%{:02X}", c);
    }
    return out;
}

// A request body is written in a fixture in one of two ways: a string names a file under the
// contract folder, an object spells the bytes out, so {"hex":"0102"} gives the two bytes 1 and 2.
std::vector<uint8_t> body_of(const json& body) {
    if (body.is_string()) return file_bytes(kContract / body.get<std::string>());
    std::vector<uint8_t> out;
    const auto hex = body.at("hex").get<std::string>();
    // The bound i + 1 keeps substr on complete pairs of digits; a lone last digit is left out.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

// One display of 1920 x 1080 at scale 1 under the pointer, unless a case names its overlay's.
void set_up_desktop(FakeProgram& p) {
    p.displays.result =
        std::vector<km::platform::Display>{{.id = 1,
                                            .name = "D1",
                                            .rect = km::geometry::PhysicalRect{0, 0, 1920, 1080},
                                            .primary = true,
                                            .scale = 1.0}};
}

// A pending selection with the display entry of this overlay info (the windows back on the
// desktop), as the session holds it while the overlays are up.
void set_up_pending(FakeProgram& p, const km::actions::OverlayInfo& info,
                    km::actions::CaptureRequest request) {
    // with_pending lends the session's own slot by reference, so the assignment at the end
    // replaces whatever selection was pending before.
    p.session.with_pending([&](auto& pending) {
        km::actions::PendingSelection s{p.clock, request, {info.display}, {}};
        for (auto w : info.windows) {
            // An overlay is told window frames relative to its display, while the session keeps
            // them in desktop coordinates, so the display's origin is added. On a display starting
            // at x 1920 a window at x 10 goes to x 1930. The loop variable is a copy, so `info`
            // keeps its own frames.
            w.frame = w.frame.moved_by(info.display.frame.x, info.display.frame.y);
            s.windows.push_back(w);
        }
        pending = std::move(s);
    });
}

// Fixtures name shots by id, but the store hands out the ids itself, so the function inserts one
// shot for each id from 1 up to the highest one mentioned. With shot 3 listed and 5 dropped it
// inserts 1 to 5 and removes 1, 2, 4 and 5 again, which leaves 3 stored and 6 as the next id.
void set_up_shots(FakeProgram& p, const json& given) {
    auto& shots = p.shots;
    std::map<uint32_t, json> listed;
    uint32_t top = 0;
    for (const auto& s : given.value("shots", json::array())) {
        listed[s.at("id").get<uint32_t>()] = s;
        top = std::max(top, s.at("id").get<uint32_t>());
    }
    // Dropped ids only raise the upper end of the run; the loop below treats them like any other
    // id that is not listed, so a case can ask for ids that were used and are gone.
    for (const auto& d : given.value("dropped", json::array()))
        top = std::max(top, d.get<uint32_t>());
    // A single opaque black pixel is enough for the ids that are removed straight away.
    const auto filler = km::image::RgbaImage::make(1, 1, {0, 0, 0, 255});
    for (uint32_t id = 1; id <= top; ++id) {
        auto it = listed.find(id);
        if (it == listed.end()) {
            const auto info = shots.insert(filler, 1.0, {}, "image/png");
            shots.remove_unless_current(info.id);
            continue;
        }
        // The fixture's own bytes are stored beside the pixels decoded from them, so a command
        // that returns the stored PNG can be compared with the file byte for byte.
        auto png = file_bytes(kContract / it->second.at("png").get<std::string>());
        auto decoded = km::image::decode_image(png);
        ASSERT_TRUE(decoded.has_value());
        const auto info =
            shots.insert(decoded->image, it->second.at("scale").get<double>(), png, "image/png");
        // The whole scheme rests on the store counting up by one from 1. If it ever numbered
        // differently, the ids in the fixtures would mean other shots, so the case stops here.
        ASSERT_EQ(info.id, id);
    }
    // Chosen after the inserts have finished, so that the case's choice is the last word on which
    // shot is current.
    if (given.contains("current")) shots.set_current(given.at("current").get<uint32_t>());
    if (given.contains("overlay") && !given["overlay"].is_null()) {
        const auto& o = given["overlay"];
        const auto rect = [](const json& r) {
            return km::geometry::LogicalRect{r.at("x").get<double>(), r.at("y").get<double>(),
                                             r.at("width").get<double>(),
                                             r.at("height").get<double>()};
        };
        km::actions::OverlayInfo info;
        const auto mode = o.at("mode").get<std::string>();
        // The request each overlay mode is opened for.
        const std::pair<std::string_view, km::actions::CaptureRequest> requests[] = {
            {"area", {km::actions::Source::Area, km::actions::Next::Deliver}},
            {"window", {km::actions::Source::Window, km::actions::Next::Deliver}},
            {"ocr", {km::actions::Source::Area, km::actions::Next::Recognise}},
            {"record", {km::actions::Source::Area, km::actions::Next::Record}},
            {"t3", {km::actions::Source::Area, km::actions::Next::PasteIntoT3}},
        };
        km::actions::CaptureRequest request;
        // A mode that is not in the table leaves the default request in place. The ASSERT further
        // down then compares the mode derived from that request with the name in the fixture.
        for (const auto& [name, r] : requests)
            if (name == mode) request = r;
        const auto& d = o.at("display");
        info.display.display_id = d.at("displayId").get<uint32_t>();
        info.display.label =
            km::windows::window_label(km::windows::WindowKind::Overlay, info.display.display_id);
        info.display.shot_id = d.at("shotId").get<uint32_t>();
        info.display.frame = rect(d.at("frame"));
        info.display.scale = d.at("scale").get<double>();
        for (const auto& w : o.at("windows"))
            info.windows.push_back({w.at("app").get<std::string>(),
                                    w.at("title").get<std::string>(), rect(w.at("frame")), 4242,
                                    w.at("id").get<uint32_t>()});
        info.mode = km::actions::overlay_mode(request);
        // Ties the fixture's mode name to the name the program uses for the mode of this request,
        // so the table above cannot drift away from overlay_mode unnoticed.
        ASSERT_EQ(mode, km::commands::kOverlayModeNames[static_cast<std::size_t>(info.mode)]);
        set_up_pending(p, info, request);
    }
    // The pointer is given in physical pixels, unlike the overlay's display and window frames
    // above, which are logical.
    if (given.contains("cursor"))
        p.pointer.result = km::geometry::PhysicalPoint{given["cursor"].at("x").get<int32_t>(),
                                                       given["cursor"].at("y").get<int32_t>()};
    if (given.contains("update")) {
        km::updater::UpdateRecord pending;
        pending.version = given["update"].get<std::string>();
        p.updates.set_pending_update(pending);
    }
}

// The stored settings, the start-at-login entry, the grabber's refusals and a settings file
// that cannot be written. A partial record takes the defaults for what it leaves out.
void set_up_settings(FakeProgram& p, km::hotkeys::Hotkeys& hotkeys, const json& given,
                     const fs::path& dir) {
    // Setting up has a fixed order: the settings are saved while saving still works, refusals are
    // placed before the start's registration runs into them, and the obstacle to saving is put up
    // after the first save, which it would otherwise break too.
    if (given.contains("settings")) {
        auto settings = km::settings::settings_from_value(given["settings"]);
        ASSERT_TRUE(settings.has_value()) << settings.error();
        ASSERT_TRUE(p.store.set(std::move(*settings)).has_value());
    }
    p.autostart.enabled = given.value("autostart", false);
    // Held by another program: the grabber answers the system's refusal, the case's text.
    const json refused = given.value("refused", json::object());
    for (const auto& [accelerator, text] : refused.items()) {
        // The fixture's text must equal the constant the program answers with, so that the
        // expected replies in the shared cases stay in step with the code.
        ASSERT_EQ(text.get<std::string>(), km::platform::kKeyTakenElsewhere);
        // The parse result is used without a check, so a "refused" key has to be an accelerator
        // the parser accepts.
        p.grabber->hold_elsewhere(*km::hotkeys::parse_accelerator(accelerator));
    }
    // A folder where the temporary file would go: the save fails with the system's text.
    if (given.value("unwritable", false)) fs::create_directory(dir / "settings.json.tmp");
    // The start registered the stored hotkeys; what it refused is remembered.
    if (given.value("started", false)) (void)hotkeys.register_hotkeys(p.store.get().hotkeys);
    for (const auto& folder : given.value("folders", json::array()))
        fs::create_directories(dir / folder.get<std::string>());
}

// The desktop around the program: a tray host, an update key, the home folder.
void set_up_system(FakeProgram& p, const json& given) {
    // Both values have a neutral default: a case that says nothing about the desktop gets no tray
    // host and an empty update key.
    p.tray_hosts.status_notifier_watcher = given.value("trayHost", false);
    p.program.update.pubkey = given.value("updateKey", "");
}

// HOME and XDG_CONFIG_HOME for the case (a "home" folder under ${dir} holding the listed
// folders), restored afterwards; untouched when the case names no home.
class HomeFolder {
  public:
    // Both variables are saved before either is changed. The values are copied into strings
    // because the pointer from getenv may stop being valid once setenv runs.
    HomeFolder(const json& given, const fs::path& dir) {
        // Leaving here keeps saved_ empty, so the destructor has nothing to restore.
        if (!given.contains("home")) return;
        for (const char* name : {"HOME", "XDG_CONFIG_HOME"}) {
            const char* value = std::getenv(name);
            // An unset variable is kept as nullopt and not as an empty string, so that the
            // destructor can remove it again instead of leaving it set to nothing.
            saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
        const auto home = dir / "home";
        fs::create_directories(home);
        for (const auto& folder : given["home"])
            fs::create_directories(home / folder.get<std::string>());
        ::setenv("HOME", home.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
    }
    // A copy would carry the saved values along and restore the environment a second time when it
    // goes.
    HomeFolder(const HomeFolder&) = delete;
    HomeFolder& operator=(const HomeFolder&) = delete;
    ~HomeFolder() {
        for (const auto& [name, value] : saved_) {
            if (value)
                ::setenv(name, value->c_str(), 1);
            else
                ::unsetenv(name);
        }
    }

  private:
    // The names can be kept as bare pointers because they point to the string literals in the
    // constructor, which live as long as the program.
    std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

// The recording slot: "prepared" (a small area of display 1), or {"runningFor": ms}, started
// that long before the call on the fake frame source. Its ticker is not run.
void set_up_recording(FakeProgram& p, const json& given, const fs::path& dir) {
    // Works in two stages: preparing fills the slot, and a case that gives "runningFor" goes on to
    // start the recording with a fake sink and a moved clock.
    if (!given.contains("recording")) return;
    const json& recording = given["recording"];
    ASSERT_TRUE(km::actions::prepare_recording(p.program, 1, {0, 0, 1920, 1080}, {0, 0, 64, 48}));
    if (recording == "prepared") return;
    // The recording's file goes to the case's temporary folder, so nothing is written to a real
    // save folder. This has to be set before the start.
    p.change_settings([&](km::settings::Settings& s) { s.saveFolder = dir; });
    // The factory takes the file descriptor and lets it go, because the fake sink records into the
    // shared log instead. The log belongs to the lambda and is handed to the sinks it makes.
    p.program.make_recording_sink =
        [log = std::make_shared<kelpmoor_test::SinkLog>()](
            km::files::UniqueFd) -> std::unique_ptr<km::recording::VideoSink> {
        return std::make_unique<kelpmoor_test::FakeVideoSink>(log);
    };
    ASSERT_TRUE(km::actions::start_recording(p.program));
    (void)p.runner.take_thread();
    // Moving the clock after the start is what gives the recording its age: with runningFor 1500
    // the call finds a recording started 1.5 seconds ago. Moving it earlier would shift the start
    // as well.
    p.clock += std::chrono::milliseconds(recording.at("runningFor").get<int64_t>());
}

// Ends a recording the case started, before the program it runs in goes.
struct StopsRecording {
    FakeProgram& p;
    // The result is dropped because most endings are fine here, including a command that has
    // already stopped the recording or a case that had none.
    ~StopsRecording() { (void)km::actions::stop_recording(p.program); }
};

// A "body" makes a binary upload, anything else a JSON call. The two differ in content type as
// well as in bytes.
km::shell::Request request_of(const json& r) {
    km::shell::Request request;
    request.command = r.at("command").get<std::string>();
    request.label = r.value("label", "editor");
    if (r.contains("body")) {
        request.body = body_of(r.at("body"));
        request.content_type = "application/octet-stream";
    } else {
        // "argsText" is sent exactly as written, which allows text that is not JSON at all. "args"
        // has been parsed and is dumped again, so its spacing and key order are not those of the
        // fixture.
        const std::string text =
            r.contains("argsText") ? r.at("argsText").get<std::string>() : r.at("args").dump();
        request.body.assign(text.begin(), text.end());
        request.content_type = "application/json";
    }
    // The parameters are passed on still percent-encoded, because decoding them is part of what
    // the dispatcher is tested for.
    if (r.contains("xParams")) request.x_params = r.at("xParams").get<std::string>();
    return request;
}

// Finds the stored shots by asking for the ids 1 to 256 in turn, so the result is in ascending
// order and the fixtures must list their ids that way. A shot with a higher id would not be seen.
std::vector<uint32_t> stored_ids(km::shots::Shots& shots) {
    std::vector<uint32_t> ids;
    for (uint32_t id = 1; id <= 256; ++id)
        if (shots.info(id)) ids.push_back(id);
    return ids;
}

// What the grabber was asked per registration, for hotkey records as the cases write them.
std::vector<std::vector<km::platform::KeyChord>> chords_of(const json& records) {
    // The records are turned into full settings and read through bindings_of, so the expected
    // chords come in the order in which the program lists its bindings and not in the order of the
    // fixture's keys.
    std::vector<std::vector<km::platform::KeyChord>> out;
    for (const auto& record : records) {
        // The default settings supply the remaining fields that settings_from_value may want.
        // Their hotkeys are then cleared, so the record {"area":"Control+Shift+9"} yields a single
        // chord and no defaults.
        km::settings::Settings holder;
        auto written = json::parse(*km::settings::settings_to_json(holder));
        // Absent from the record: no hotkey.
        for (auto& [key, value] : written["hotkeys"].items()) value = nullptr;
        for (const auto& [key, value] : record.items()) written["hotkeys"][key] = value;
        auto settings = km::settings::settings_from_value(written);
        std::vector<km::platform::KeyChord> chords;
        for (const auto& binding : km::hotkeys::bindings_of(settings->hotkeys))
            if (binding.accelerator)
                if (auto chord = km::hotkeys::parse_accelerator(*binding.accelerator))
                    chords.push_back(*chord);
        // A record without any usable hotkey adds no entry, matching check_effects, which skips
        // the grabber's empty attempts.
        if (!chords.empty()) out.push_back(std::move(chords));
    }
    return out;
}

// The selection an overlay_finish handed to the session, read back from what the session did
// with it: a pending region capture remembers its area as it came (for repeat), a window pick
// grabs that window, a cancel does neither.
struct Finished {
    // The label is the one the request was sent with, passed through for the comparison; the
    // session does not supply it.
    std::string label;
    km::actions::Selection selection;
};
std::optional<Finished> finished_selection(FakeProgram& p, std::string_view label,
                                           uint32_t display_id) {
    // The capture that follows a finished selection is queued work. Until it has run, neither the
    // window grab nor the remembered area would show.
    p.runner.run_all();
    // The order of the checks matters: a grab or a remembered area is positive evidence and is
    // looked for first, and a cancel is concluded at the end from a selection that is gone without
    // leaving either.
    if (!p.stills.window_grabs.empty())
        return Finished{std::string(label),
                        {km::actions::Selection::Kind::Window, {}, p.stills.window_grabs[0]}};
    const auto remembered = p.session.last_area();
    // An area remembered for another display does not come from this overlay, so the display id
    // has to match.
    if (remembered && remembered->display_id == display_id)
        return Finished{std::string(label),
                        {km::actions::Selection::Kind::Area, remembered->rect, 0}};
    if (p.session.with_pending([](auto& pending) { return pending.has_value(); }))
        return std::nullopt;  // nothing was finished
    return Finished{std::string(label), {km::actions::Selection::Kind::Cancel, {}, 0}};
}

// An image written by the command holds exactly the pixels of the fixture `pixels` names.
void expect_pixels_of(const json& want, const km::image::RgbaImage& got) {
    // The comparison is optional: without "pixels" the caller's checks of width and height stand
    // alone.
    if (!want.contains("pixels")) return;
    auto expected =
        km::image::decode_image(file_bytes(kContract / want["pixels"].get<std::string>()));
    ASSERT_TRUE(expected.has_value());
    // Pixels are compared after decoding, so two PNGs with different compression still count as
    // equal. This does not look at the dimensions, which the callers compare themselves.
    const auto a = expected->image->pixels();
    const auto b = got.pixels();
    EXPECT_TRUE(std::ranges::equal(a, b)) << "pixels differ from " << want["pixels"];
}

// An effect is checked when the case names it; a missing key means no statement, while null or an
// empty list means that nothing must have happened. `finished` is empty unless the command was
// overlay_finish.
void check_effects(FakeProgram& p, const json& effects, const fs::path& dir,
                   const std::optional<Finished>& finished) {
    if (effects.contains("shots")) {
        EXPECT_EQ(stored_ids(p.shots), effects["shots"].get<std::vector<uint32_t>>());
    }
    if (effects.contains("current")) {
        const auto current = p.shots.current_info();
        if (effects["current"].is_null())
            EXPECT_FALSE(current.has_value());
        else
            EXPECT_EQ(current ? current->id : 0u, effects["current"].get<uint32_t>());
    }
    if (effects.contains("windows")) {
        const auto made = p.journal.starting("create ");
        // An ASSERT and not an EXPECT, because the loop below indexes both lists with the same
        // counter.
        ASSERT_EQ(made.size(), effects["windows"].size());
        for (std::size_t i = 0; i < made.size(); ++i) {
            const auto& want = effects["windows"][i];
            const auto label = want.at("label").get<std::string>();
            EXPECT_EQ(made[i], "create " + label);
            const auto got = p.host.window(label);
            ASSERT_TRUE(got) << label;
            // Windows are placed in whole logical pixels.
            EXPECT_EQ(got->position, std::pair(want.at("x").get<int>(), want.at("y").get<int>()));
            EXPECT_EQ(got->size,
                      std::pair(want.at("width").get<int>(), want.at("height").get<int>()));
        }
    }
    if (effects.contains("clipboard")) {
        const auto& want = effects["clipboard"];
        const auto contents = p.clipboard.contents();
        if (want.is_null()) {
            // Counting writes is stricter than looking at the contents: it also catches a write
            // that left the clipboard looking empty.
            EXPECT_EQ(p.clipboard.writes(), 0);
        } else if (want.contains("text")) {
            const auto* text = std::get_if<std::string>(&contents);
            ASSERT_NE(text, nullptr);
            EXPECT_EQ(*text, want["text"].get<std::string>());
        } else {
            const auto* image = std::get_if<FakeClipboard::Image>(&contents);
            ASSERT_NE(image, nullptr);
            auto decoded = km::image::decode_image(image->png);
            ASSERT_TRUE(decoded.has_value());
            EXPECT_EQ(decoded->image->width(), want["image"]["width"].get<uint32_t>());
            EXPECT_EQ(decoded->image->height(), want["image"]["height"].get<uint32_t>());
            // The size reported beside the PNG must agree with the PNG itself, since it is carried
            // separately.
            EXPECT_EQ(image->width, decoded->image->width());
            EXPECT_EQ(image->height, decoded->image->height());
            expect_pixels_of(want["image"], *decoded->image);
        }
    }
    if (effects.contains("files")) {
        std::size_t present = 0;
        // Looks at the top level of the temporary folder and counts folders as well as files. The
        // settings file is left out because a save puts it there whether or not the command was
        // meant to write an image.
        for (const auto& entry : fs::directory_iterator(dir)) {
            if (entry.path().filename() != "settings.json") ++present;
        }
        EXPECT_EQ(present, effects["files"].size());
        for (const auto& want : effects["files"]) {
            const fs::path path = want.at("path").get<std::string>();
            auto bytes = file_bytes(path);
            ASSERT_FALSE(bytes.empty()) << path;
            const auto format = km::image::sniff_format(bytes);
            EXPECT_EQ(format, want["format"] == "jpeg" ? km::image::ImageFormat::Jpeg
                                                       : km::image::ImageFormat::Png);
            auto decoded = km::image::decode_image(bytes);
            ASSERT_TRUE(decoded.has_value());
            EXPECT_EQ(decoded->image->width(), want["width"].get<uint32_t>());
            EXPECT_EQ(decoded->image->height(), want["height"].get<uint32_t>());
            expect_pixels_of(want, *decoded->image);
        }
    }
    if (effects.contains("settings")) {
        const auto stored = json::parse(*km::settings::settings_to_json(p.store.get()));
        // Only the settings named are compared, one level deep for objects. An expectation of
        // {"hotkeys":{"area":null}} therefore says nothing about the other hotkeys.
        for (const auto& [key, want] : effects["settings"].items()) {
            if (want.is_object()) {
                for (const auto& [inner, value] : want.items())
                    EXPECT_EQ(stored.at(key).at(inner), value) << key << "." << inner;
            } else {
                EXPECT_EQ(stored.at(key), want) << key;
            }
        }
    }
    if (effects.contains("autostart")) {
        EXPECT_EQ(p.autostart.enabled, effects["autostart"].get<bool>());
    }
    if (effects.contains("registered")) {
        std::vector<std::vector<km::platform::KeyChord>> got;
        // Empty attempts carry no chord and are skipped here as in chords_of. Nothing in this test
        // clears the list after the set-up, so a registration made for "started" comes first in
        // it.
        for (const auto& attempt : p.grabber->attempts)
            if (!attempt.empty()) got.push_back(attempt);
        const auto want = chords_of(effects["registered"]);
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            ASSERT_EQ(got[i].size(), want[i].size()) << i;
            for (std::size_t j = 0; j < got[i].size(); ++j)
                EXPECT_TRUE(got[i][j].same_keys(want[i][j])) << want[i][j].key_name;
        }
    }
    if (effects.contains("trayRebuilt")) {
        EXPECT_EQ(!p.host.tray_menus().empty(), effects["trayRebuilt"].get<bool>());
    }
    if (effects.contains("overlayFinished")) {
        const auto& wants = effects["overlayFinished"];
        // One call can finish at most one selection, so the expected list has no entry or one.
        ASSERT_EQ(finished.has_value() ? 1u : 0u, wants.size());
        if (finished) {
            const auto written = km::wire::write<km::commands::SelectionCodec>(
                finished->selection, km::wire::Layout::Compact);
            ASSERT_TRUE(written.has_value());
            // The selection goes through the program's own codec and is then compared as parsed
            // JSON, so key order does not matter, while field names and values do.
            EXPECT_EQ(json::parse(*written), wants[0].at("selection"));
            EXPECT_EQ(finished->label, wants[0].at("label").get<std::string>());
        }
    }
    if (effects.contains("events")) {
        const auto events = p.host.events();
        ASSERT_EQ(events.size(), effects["events"].size());
        for (std::size_t i = 0; i < events.size(); ++i) {
            EXPECT_EQ(events[i].name, effects["events"][i].at("name").get<std::string>());
            // Payloads are compared as text, so spacing and key order must match the fixture
            // exactly.
            EXPECT_EQ(events[i].payload, effects["events"][i].at("payload").get<std::string>());
        }
    }
}

// Plays one case from start to end on a program of its own: fill in the paths, build the state,
// dispatch, run the queued work, then compare the reply and the effects. Nothing carries over to
// the next case except the process itself, which is why the environment is restored.
void replay_case(const json& raw_case) {
    FakeProgram p;
    const auto& dir = p.folder;  // holds the settings file too, so saves never leave it
    // The placeholders are replaced in the dumped text and the result is parsed again, which
    // reaches strings at any depth of the case in one pass.
    std::string text = raw_case.dump();
    replace_all(text, "${dir}", dir.path().string());
    // Inside x-params the placeholder travels percent-encoded, like the rest of the header.
    replace_all(text, "%24%7Bdir%7D", uri_component(dir.path().string()));
    replace_all(text, "${contract}", kContract.string());
    const json c = json::parse(text);
    SCOPED_TRACE(c.at("name").get<std::string>());

    const json given = c.value("given", json::object());
    set_up_desktop(p);
    set_up_shots(p, given);
    // A desktop where no key grabber could be opened (the case names why) and that offers no
    // shortcuts of its own.
    std::optional<km::hotkeys::Hotkeys> without_grabber;
    if (given.contains("noKeyGrabber"))
        without_grabber.emplace(std::unexpected(given["noKeyGrabber"].get<std::string>()),
                                [](km::action::Action) {});
    // From here on set-up and program must use the same registry, whichever of the two it is;
    // otherwise the start's refusals would be remembered in one and asked for in the other.
    km::hotkeys::Hotkeys& hotkeys = without_grabber ? *without_grabber : p.hotkeys;
    set_up_settings(p, hotkeys, given, dir.path());
    // Comes before the second program record is built, because the update settings are copied from
    // p.program at that point.
    set_up_system(p, given);
    std::optional<km::actions::Program> over_hotkeys;
    // p.program is bound to the fake's own hotkeys, so a case without a grabber needs a second
    // record over the same fakes with the other registry.
    if (without_grabber) {
        over_hotkeys.emplace(
            p.record(p.desktop(), p.input, p.clipboard, p.host, p.runner, hotkeys));
        over_hotkeys->update = p.program.update;
    }
    const km::actions::Program& program = over_hotkeys ? *over_hotkeys : p.program;
    const HomeFolder home(given, dir.path());
    // Declared before the recording is set up, so it also covers a set-up that stops halfway.
    // Locals go in reverse order: the recording stops first, then the home folder is restored,
    // then the program goes.
    const StopsRecording stops{p};
    set_up_recording(p, given, dir.path());
    // A failed ASSERT in a helper only returns from that helper. Without this check the case would
    // go on with half of its state.
    if (::testing::Test::HasFatalFailure()) return;

    Caught caught;
    auto request = request_of(c.at("request"));
    // Kept apart because the request is moved into the dispatcher while the name is needed for the
    // responder and the reply checks.
    const std::string command = request.command;
    // An overlay_finish finds its overlay's selection pending, opened for a region capture, so
    // that what it handed on shows in what the session did (finished_selection).
    std::optional<uint32_t> finishing;
    if (command == "overlay_finish") {
        finishing = km::windows::label_number(request.label, km::windows::WindowKind::Overlay);
        km::actions::OverlayInfo info;
        const auto frozen =
            km::image::RgbaImage::make(400, 400, std::vector<uint8_t>(400 * 400 * 4));
        // The pending overlay needs a frozen shot of its own display. A blank image of 400 x 400,
        // matching the frame given below, will do.
        const auto shot = p.shots.insert(frozen, 1.0, {}, "image/png").id;
        info.display = {request.label, {0, 0, 400, 400}, 1.0, finishing.value_or(0), shot};
        set_up_pending(p, info, {km::actions::Source::Area, km::actions::Next::Deliver});
        // Gives a window pick something to find: window 77 is listed here and has a size among the
        // fake stills below.
        p.windows.list =
            std::vector<km::platform::TopLevel>{{.id = 77,
                                                 .minimised = false,
                                                 .z = 1,
                                                 .frame = km::geometry::PhysicalRect{0, 0, 90, 90},
                                                 .pid = 100,
                                                 .app = "a",
                                                 .title = "t"}};
        p.stills.window_sizes[77] = {0, 0, 9, 9};
    }
    const bool known =
        km::commands::dispatch(program, std::move(request), caught.responder(command));
    // The queued work runs on the test's own thread at this point, so the reply and the effects
    // are complete before they are checked.
    p.runner.run_pooled_tasks();
    p.runner.run_threads();
    // The folder picker closes with the case's answer; absent means cancelled.
    while (p.host.open_pickers() > 0) {
        const auto folder = given.value("folder", json());
        p.host.answer_folder(folder.is_null() ? std::nullopt
                                              : std::optional<fs::path>(folder.get<std::string>()));
    }
    std::optional<Finished> finished;
    if (finishing) finished = finished_selection(p, c.at("request").value("label", ""), *finishing);

    const auto& want = c.at("reply");
    ASSERT_TRUE(caught.answered());
    // Only names that are none of ours get the shell's "Command {} not found".
    EXPECT_EQ(known, want.value("reject", "") != "Command " + command + " not found");
    const auto& reply = **caught.reply;
    if (want.contains("reject")) {
        EXPECT_EQ(reply.status, 400);
        EXPECT_EQ(json::parse(caught.body()).get<std::string>(), want["reject"].get<std::string>());
    } else if (want.contains("json")) {
        EXPECT_EQ(reply.status, 200) << caught.body();
        // The exact text is compared and not the parsed value, because the page's tests share
        // these strings.
        EXPECT_EQ(caught.body(), want["json"].get<std::string>());
    } else {
        EXPECT_EQ(reply.status, 200) << caught.body();
        EXPECT_EQ(reply.content_type, want.at("contentType").get<std::string>());
        EXPECT_EQ(reply.body, file_bytes(kContract / want.at("bytes").get<std::string>()));
    }
    check_effects(p, c.value("effects", json::object()), dir.path(), finished);
}

// The two general files come first and the folder's files follow in sorted order. A directory is
// listed in no fixed order, so without the sort the test order could change between machines.
std::vector<fs::path> case_files() {
    std::vector<fs::path> files{kContract / "dispatch.json", kContract / "raw-body.json"};
    for (const auto& entry : fs::directory_iterator(kContract / "commands"))
        files.push_back(entry.path());
    std::sort(files.begin() + 2, files.end());
    return files;
}

class ContractFile : public ::testing::TestWithParam<fs::path> {};

TEST_P(ContractFile, EveryCaseAnswersAsFixed) {
    const auto file = load(GetParam());
    // Without this an empty list would let the test pass having checked nothing.
    ASSERT_FALSE(file.at("cases").empty());
    // A fatal failure ends only the call to replay_case, so the remaining cases of the file still
    // run.
    for (const auto& c : file.at("cases")) replay_case(c);
}

INSTANTIATE_TEST_SUITE_P(Contract, ContractFile, ::testing::ValuesIn(case_files()),
                         [](const auto& param_info) {
                             std::string name = param_info.param.stem().string();
                             // Test names may hold only letters, digits and underscores, so
                             // "raw-body" becomes "raw_body".
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

TEST(ContractPercentDecode, EveryInputDecodesAsFixed) {
    const auto file = load(kContract / "percent-decode.json");
    ASSERT_FALSE(file.at("cases").empty());
    for (const auto& c : file.at("cases"))
        EXPECT_EQ(km::wire::decode_params_header(c.at("input").get<std::string>()),
                  c.at("output").get<std::string>())
            << c.at("input");
}

// The golden value is read into the record, then written: the text must match exactly.
template <class Codec>
std::string rewritten(const json& value) {
    // Both directions go through the same codec, and either failure comes back as text, so it
    // shows up in the comparison of the caller together with its reason.
    auto record = km::wire::read_value<Codec>(value);
    if (!record) return "unreadable: " + record.error();
    auto text = km::wire::write<Codec>(*record, km::wire::Layout::Compact);
    return text ? *text : "unwritable: " + text.error();
}

// For an event whose payload carries nothing: reading takes one scalar and discards it, and
// writing gives null whatever was read.
struct NullCodec {
    using Value = std::nullptr_t;
    static km::wire::Result<void> read(km::wire::Source& s, Value&) {
        auto scalar = s.scalar();
        if (!scalar) return std::unexpected(scalar.error());
        return {};
    }
    static void write(km::wire::Writer& w, Value) { w.null(); }
};

TEST(ContractRecords, TheWriterWritesEveryGoldenText) {
    namespace c = km::commands;
    const auto file = load(kContract / "records.json");
    ASSERT_FALSE(file.at("cases").empty());
    for (const auto& r : file.at("cases")) {
        const std::string record = r.at("record").get<std::string>();
        const auto& value = r.at("value");
        std::string got;
        // Events are listed under their own names but share the codec of the record they carry, so
        // a shot-ready event must be written exactly like a ShotInfo.
        if (record == "ShotInfo" || record == "event:shot-ready")
            got = rewritten<c::ShotInfoCodec>(value);
        else if (record == "OverlayInfo")
            got = rewritten<c::OverlayInfoCodec>(value);
        else if (record == "RecognitionResult")
            got = rewritten<c::RecognitionCodec>(value);
        else if (record == "TextList")
            got = rewritten<c::TextListCodec>(value);
        else if (record == "Path")
            got = rewritten<km::wire::PathCodec>(value);
        else if (record == "event:settings-tab" || record == "event:menu")
            got = rewritten<km::wire::TextCodec>(value);
        else if (record == "event:recording-started")
            got = rewritten<NullCodec>(value);
        else
            ADD_FAILURE() << "unknown record " << record;
        // For an unknown record `got` is still empty, so this comparison reports the case by name
        // as well.
        EXPECT_EQ(got, r.at("json").get<std::string>()) << r.at("name");
    }
}

}  // namespace
