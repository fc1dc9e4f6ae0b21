#include "windows/kinds.hpp"

#include <array>
#include <charconv>

namespace kelpmoor_lib::windows {
namespace {

using platform::WindowOptions;

WindowOptions editor() {
    WindowOptions o;
    o.title = "Tovrin";
    o.size = {1100, 720};
    o.min_size = {560, 360};
    o.centered = true;
    o.visible = false;
    o.dark_frame = true;
    return o;
}

// A window of one size in the middle of the screen, dark-framed, shown once it is made.
WindowOptions fixed_centred(std::string title, std::pair<int, int> size) {
    WindowOptions o;
    o.title = std::move(title);
    o.size = size;
    o.centered = true;
    o.resizable = false;
    o.minimizable = false;
    o.visible = false;
    o.dark_frame = true;
    return o;
}

WindowOptions floating(std::string title) {
    WindowOptions o;
    o.title = std::move(title);
    o.skip_taskbar = true;
    o.resizable = false;
    o.transparent = true;
    o.decorated = false;
    o.always_on_top = true;
    o.sticky = true;
    return o;
}

WindowOptions welcome() {
    auto o = fixed_centred("Willkommen bei Tovrin", {520, 500});
    o.maximizable = false;
    return o;
}
WindowOptions settings() { return fixed_centred("Einstellungen", {820, 580}); }

WindowOptions overlay() {
    auto o = floating("Auswahl");
    o.visible = false;
    o.popup = true;  // override-redirect: no window manager frame, stacking or placement
    o.takes_draw_state = true;
    return o;
}
WindowOptions thumbnail() {
    auto o = floating("Vorschau");
    o.visible = false;
    o.focused = false;
    return o;
}
WindowOptions recording_frame() {
    auto o = floating("Aufnahmebereich");
    o.focused = false;
    o.accept_focus = false;
    return o;
}
WindowOptions recording_bar() { return floating("Bildschirmaufnahme"); }
WindowOptions pin() {
    auto o = floating("Pin");
    o.resizable = true;
    return o;
}

struct Kind {
    WindowKind kind;
    std::string_view label;  // numbered kinds: the prefix
    bool numbered;
    bool hides_on_close;
    WindowOptions (*options)();  // none: no opener creates it
    std::string_view query_key;
};

constexpr std::array<Kind, 9> kKinds{{
    {WindowKind::Editor, "editor", false, true, editor, ""},
    {WindowKind::Overlay, "overlay-", true, false, overlay, ""},
    {WindowKind::Pin, "pin-", true, false, pin, ""},
    {WindowKind::Thumbnail, "thumbnail", false, false, thumbnail, ""},
    {WindowKind::Settings, "settings", false, true, settings, "tab"},
    {WindowKind::Welcome, "welcome", false, false, welcome, ""},
    {WindowKind::RecordingFrame, "recording-frame", false, false, recording_frame, ""},
    {WindowKind::RecordingBar, "recording-bar", false, false, recording_bar, ""},
    {WindowKind::Permission, "permission", false, true, nullptr, ""},
}};

const Kind& entry(WindowKind kind) { return kKinds[static_cast<std::size_t>(kind)]; }

std::optional<uint32_t> number_after(std::string_view label, std::string_view prefix) {
    if (!label.starts_with(prefix)) return std::nullopt;
    auto digits = label.substr(prefix.size());
    if (digits.starts_with('+')) digits.remove_prefix(1);
    // from_chars alone would accept a leading "-" and stop at the first non-digit.
    if (digits.empty() || digits.front() < '0' || digits.front() > '9') return std::nullopt;
    uint32_t value = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return value;
}

}  // namespace

std::string window_label(WindowKind kind, uint32_t n) {
    const Kind& k = entry(kind);
    if (!k.numbered) return std::string(k.label);
    return std::string(k.label) + std::to_string(n);
}

std::optional<WindowKind> kind_of(std::string_view label) {
    for (const Kind& k : kKinds) {
        if (k.numbered ? number_after(label, k.label).has_value() : label == k.label) return k.kind;
    }
    return std::nullopt;
}

std::optional<uint32_t> label_number(std::string_view label, WindowKind kind) {
    const Kind& k = entry(kind);
    if (!k.numbered) return std::nullopt;
    return number_after(label, k.label);
}

bool hides_on_close(std::string_view label) {
    const auto kind = kind_of(label);
    return kind && entry(*kind).hides_on_close;
}

platform::WindowOptions window_options(WindowKind kind, uint32_t n) {
    const Kind& k = entry(kind);
    auto o = k.options ? k.options() : WindowOptions{};
    o.label = window_label(kind, n);
    return o;
}

std::string_view query_key(WindowKind kind) { return entry(kind).query_key; }

}  // namespace kelpmoor_lib::windows
