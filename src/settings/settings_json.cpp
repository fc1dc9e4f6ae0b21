/*
 * Describes the settings record once, as constexpr tables of keys and value codecs, and runs both
 * writers and both readers over that description. The name tables feed the enum codecs, the
 * Hotkeys and AfterCapture tables become nested records, and kSettings joins them into
 * SettingsCodec. A change to a table therefore changes the saved file, the page's JSON and what
 * both readers accept together. read_settings_arg puts the checks on the call's arguments in front
 * of the value reader.
 */
#include "settings/settings_json.hpp"

#include <fmt/format.h>

#include "wire/record.hpp"
#include "wire/value_source.hpp"

namespace kelpmoor_lib::settings {
namespace {

namespace w = kelpmoor_lib::wire;

// In these tables a text's position is its enumerator's value: ColorFormat::CssRgba is 2 and
// kColorFormatNames[2] is "cssRgba". The texts stand in saved files, so renaming one makes
// existing files unreadable.
constexpr std::string_view kSaveFormatNames[] = {"png", "auto"};
constexpr std::string_view kAreaOpensNames[] = {"editor", "thumbnail"};
constexpr std::string_view kThumbnailClosingNames[] = {"manual", "automatic"};
constexpr std::string_view kCursorCaptureNames[] = {"auto", "include", "exclude"};
constexpr std::string_view kColorFormatNames[] = {"hex", "rgb", "cssRgba", "oklch"};

constexpr w::Enum<SaveFormat> kSaveFormat{kSaveFormatNames};
constexpr w::Enum<AreaOpens> kAreaOpens{kAreaOpensNames};
constexpr w::Enum<ThumbnailClosing> kThumbnailClosing{kThumbnailClosingNames};
constexpr w::Enum<CursorCapture> kCursorCapture{kCursorCaptureNames};
constexpr w::Enum<ColorFormat> kColorFormat{kColorFormatNames};

constexpr w::Field<Hotkeys> kHotkeysFields[] = {
    w::field<&Hotkeys::fullscreen>("fullscreen"),
    w::field<&Hotkeys::area>("area"),
    w::field<&Hotkeys::t3Area>("t3Area"),
    w::field<&Hotkeys::repeatArea>("repeatArea"),
    w::field<&Hotkeys::anyWindow>("anyWindow"),
    w::field<&Hotkeys::activeWindow>("activeWindow"),
    w::field<&Hotkeys::ocr>("ocr"),
    w::field<&Hotkeys::record>("record"),
    w::field<&Hotkeys::recordFullscreen>("recordFullscreen"),
    w::field<&Hotkeys::showApp>("showApp"),
};
// A key left out takes the member's initialiser: without "area" the hotkey is CmdOrCtrl+Shift+2,
// without "showApp" there is none.
constexpr w::Record<Hotkeys> kHotkeys{"Hotkeys", kHotkeysFields, w::Missing::Default};

constexpr w::Field<AfterCapture> kAfterCaptureFields[] = {
    w::field<&AfterCapture::show>("show"),
    w::field<&AfterCapture::copy>("copy"),
    w::field<&AfterCapture::save>("save"),
};
// {"copy": true} alone reads as show true, copy true, save false.
constexpr w::Record<AfterCapture> kAfterCapture{"AfterCapture", kAfterCaptureFields,
                                                w::Missing::Default};

// Keep the order of the members in Settings: it is the order written and the order an array is
// read in, so an entry put in the middle shifts the later ones for arrays. A renamed key is
// skipped as unknown in existing files, and its setting falls back to the default.
constexpr w::Field<Settings> kSettingsFields[] = {
    w::field<&Settings::hotkeys, w::RecordCodec<kHotkeys>>("hotkeys"),
    w::field<&Settings::saveFolder>("saveFolder"),
    w::field<&Settings::saveFormat, w::EnumCodec<kSaveFormat>>("saveFormat"),
    w::field<&Settings::downscaleOnSave>("downscaleOnSave"),
    w::field<&Settings::afterCapture, w::RecordCodec<kAfterCapture>>("afterCapture"),
    w::field<&Settings::areaOpens, w::EnumCodec<kAreaOpens>>("areaOpens"),
    w::field<&Settings::thumbnailClosing, w::EnumCodec<kThumbnailClosing>>("thumbnailClosing"),
    w::field<&Settings::captureCursor, w::EnumCodec<kCursorCapture>>("captureCursor"),
    w::field<&Settings::ocrRemoveLineBreaks>("ocrRemoveLineBreaks"),
    w::field<&Settings::escCopies>("escCopies"),
    w::field<&Settings::escSaves>("escSaves"),
    w::field<&Settings::alwaysOnTop>("alwaysOnTop"),
    w::field<&Settings::preferActualSize>("preferActualSize"),
    w::field<&Settings::colorFormat, w::EnumCodec<kColorFormat>>("colorFormat"),
    w::field<&Settings::launchAtLogin>("launchAtLogin"),
    w::field<&Settings::t3Window>("t3Window"),
    w::field<&Settings::welcomeShown>("welcomeShown"),
    w::field<&Settings::autoUpdateCheck>("autoUpdateCheck"),
    w::field<&Settings::permissionEpoch>("permissionEpoch"),
};
constexpr w::Record<Settings> kSettings{"Settings", kSettingsFields, w::Missing::Default};

using SettingsCodec = w::RecordCodec<kSettings>;

}  // namespace

std::expected<std::string, std::string> settings_to_file_text(const Settings& s) {
    return w::write<SettingsCodec>(s, w::Layout::Indented);
}

std::expected<std::string, std::string> settings_to_json(const Settings& s) {
    return w::write<SettingsCodec>(s, w::Layout::Compact);
}

std::expected<Settings, std::string> settings_from_text(std::string_view text) {
    return w::read_text<SettingsCodec>(text);
}

std::expected<Settings, std::string> settings_from_value(const nlohmann::json& value) {
    return w::read_value<SettingsCodec>(value);
}

std::expected<Settings, std::string> read_settings_arg(const nlohmann::json& args) {
    auto wrap = [](const std::string& message) {
        return std::unexpected(
            fmt::format("invalid args `settings` for command `set_settings`: {}", message));
    };
    // Arguments that are no object and an object without the key give the same message. A null
    // under the key passes both checks and is refused by settings_from_value.
    if (!args.is_object()) return wrap("command set_settings missing required key settings");
    const auto it = args.find("settings");
    if (it == args.end()) return wrap("command set_settings missing required key settings");
    auto settings = settings_from_value(*it);
    if (!settings) return wrap(settings.error());
    return settings;
}

}  // namespace kelpmoor_lib::settings
