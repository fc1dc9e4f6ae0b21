#pragma once
// The settings record: the user's preferences, nineteen keys in declared order (the order every
// written form uses and the array form reads). A default-constructed record is the default
// record; a default-constructed Hotkeys holds the default accelerators.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace kelpmoor_lib::settings {

// Ten optional accelerator texts such as "CmdOrCtrl+Shift+2"; absent means no hotkey.
struct Hotkeys {
    std::optional<std::string> fullscreen = "CmdOrCtrl+Shift+1";
    std::optional<std::string> area = "CmdOrCtrl+Shift+2";
    std::optional<std::string> t3Area = "Control+Alt+CmdOrCtrl+T";
    std::optional<std::string> repeatArea;
    std::optional<std::string> anyWindow;
    std::optional<std::string> activeWindow;
    std::optional<std::string> ocr = "Control+Alt+CmdOrCtrl+O";
    std::optional<std::string> record = "Control+Alt+CmdOrCtrl+R";
    std::optional<std::string> recordFullscreen = "Control+Alt+CmdOrCtrl+F";
    std::optional<std::string> showApp;

    bool operator==(const Hotkeys&) const = default;
};

// Six accelerators, four absent.
Hotkeys default_hotkeys();

struct AfterCapture {
    bool show = true;
    bool copy = false;
    bool save = false;

    bool operator==(const AfterCapture&) const = default;
};

// Enumerator values are the indexes of their texts; append only.
enum class SaveFormat : uint8_t { Png = 0, Auto = 1 };
enum class AreaOpens : uint8_t { Editor = 0, Thumbnail = 1 };
enum class ThumbnailClosing : uint8_t { Manual = 0, Automatic = 1 };
enum class CursorCapture : uint8_t { Auto = 0, Include = 1, Exclude = 2 };
enum class ColorFormat : uint8_t { Hex = 0, Rgb = 1, CssRgba = 2, Oklch = 3 };

struct Settings {
    Hotkeys hotkeys;
    std::optional<std::filesystem::path> saveFolder;  // none: the fallback folder
    SaveFormat saveFormat = SaveFormat::Auto;
    bool downscaleOnSave = false;
    AfterCapture afterCapture;
    AreaOpens areaOpens = AreaOpens::Editor;
    ThumbnailClosing thumbnailClosing = ThumbnailClosing::Manual;
    CursorCapture captureCursor = CursorCapture::Auto;
    bool ocrRemoveLineBreaks = false;
    bool escCopies = true;
    bool escSaves = false;
    bool alwaysOnTop = false;
    bool preferActualSize = true;
    ColorFormat colorFormat = ColorFormat::Hex;
    bool launchAtLogin = false;
    std::string t3Window = "T3 Code";
    bool welcomeShown = false;
    bool autoUpdateCheck = true;
    uint32_t permissionEpoch = 0;  // held and written back unchanged

    // A complete, independent copy (every text duplicated). Any thread.
    Settings clone() const { return *this; }

    bool operator==(const Settings&) const = default;
};

}  // namespace kelpmoor_lib::settings
