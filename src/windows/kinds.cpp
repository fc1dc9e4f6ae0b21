/*
 * Describes each window kind from two sides: a constant table gives its label, closing behaviour
 * and query key, and a builder function gives its window options. window_options joins them,
 * taking the builder from options_of and adding the label. In the other direction, kind_of scans
 * the table and uses number_after to recognise numbered labels. Lookups by kind index the table
 * directly, so its rows must follow the enum's order, which is checked at compile time.
 */
#include "windows/kinds.hpp"

#include <charconv>
#include <iterator>

namespace kelpmoor_lib::windows {
namespace {

using platform::WindowOptions;

// Built hidden; the opener's plan shows and focuses it once it exists.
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

// Common base of the undecorated windows. Each builder on top changes only what differs, and the
// openers supply size and position, which depend on a display, region or image.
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

// open_overlay_window turns the transparency set by floating off again, because the frozen image
// is painted beneath the page.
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
    o.placed_above = true;
    o.above_fullscreen = true;
    return o;
}
// Frame and bar stay where they were put and above the recorded windows, on Wayland too: the
// frame around the recorded pixels, never on them.
WindowOptions recording_frame() {
    // The frame refuses focus because the bar, opened after it, is the window that needs the
    // keyboard.
    auto o = floating("Aufnahmebereich");
    o.focused = false;
    o.accept_focus = false;
    o.placed_above = true;
    o.placed_on_cover = true;
    return o;
}
WindowOptions recording_bar() {
    auto o = floating("Bildschirmaufnahme");
    o.placed_above = true;
    o.placed_on_cover = true;
    return o;
}
WindowOptions pin() {
    auto o = floating("Pin");
    o.visible = false;  // a window shown before its image is drawn is black on X11
    o.resizable = true;
    o.placed_above = true;
    o.above_fullscreen = true;
    return o;
}

struct KindRow {
    WindowKind kind;
    std::string_view label;  // numbered kinds: the prefix
    bool numbered;
    bool hides_on_close;
    std::string_view query_key;
};

// The rows are spelled once, in config/windows.json, which the page reads too.
constexpr KindRow kKindRows[] = {
#include "window_kinds_rows.inc"
};

// Guards the unchecked indexing in entry. The loop proves that row i holds kind i, so two swapped
// rows fail at the first of them; the final size test catches missing rows at the end. It relies
// on Permission being the last enumerator, so one added after it must replace it here.
constexpr bool rows_in_enum_order() {
    for (std::size_t i = 0; i < std::size(kKindRows); ++i) {
        if (static_cast<std::size_t>(kKindRows[i].kind) != i) return false;
    }
    return std::size(kKindRows) == static_cast<std::size_t>(WindowKind::Permission) + 1;
}
static_assert(rows_in_enum_order(), "config/windows.json lists every WindowKind in enum order");

using MakeOptions = WindowOptions (*)();

// None: no opener creates it.
MakeOptions options_of(WindowKind kind) {
    // Without a default case a compiler can warn about an enumerator that has no branch; the
    // return below the switch covers values outside the enum.
    switch (kind) {
        case WindowKind::Editor:
            return editor;
        case WindowKind::Overlay:
            return overlay;
        case WindowKind::Pin:
            return pin;
        case WindowKind::Thumbnail:
            return thumbnail;
        case WindowKind::Settings:
            return settings;
        case WindowKind::Welcome:
            return welcome;
        case WindowKind::RecordingFrame:
            return recording_frame;
        case WindowKind::RecordingBar:
            return recording_bar;
        case WindowKind::Permission:
            return nullptr;
    }
    return nullptr;
}

// Does no range check, so kind must be a declared enumerator.
const KindRow& entry(WindowKind kind) { return kKindRows[static_cast<std::size_t>(kind)]; }

// With prefix "pin-", "pin-7" and "pin-+7" both give 7, while "pin-", "pin--7" and "pin-+-7" give
// none.
std::optional<uint32_t> number_after(std::string_view label, std::string_view prefix) {
    if (!label.starts_with(prefix)) return std::nullopt;
    auto digits = label.substr(prefix.size());
    if (digits.starts_with('+')) digits.remove_prefix(1);
    // from_chars alone would accept a leading "-" and stop at the first non-digit.
    if (digits.empty() || digits.front() < '0' || digits.front() > '9') return std::nullopt;
    uint32_t value = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // A value above 4294967295 sets ec, and trailing text such as the "x" in "7x" leaves end short
    // of the text's end.
    if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return value;
}

}  // namespace

std::string window_label(WindowKind kind, uint32_t n) {
    const KindRow& k = entry(kind);
    // n is ignored for a kind that isn't numbered, so such a kind has one label.
    if (!k.numbered) return std::string(k.label);
    return std::string(k.label) + std::to_string(n);
}

std::optional<WindowKind> kind_of(std::string_view label) {
    for (const KindRow& k : kKindRows) {
        // A numbered row matches only when a valid number follows its prefix; the bare prefix
        // names no kind. The first matching row wins.
        if (k.numbered ? number_after(label, k.label).has_value() : label == k.label) return k.kind;
    }
    return std::nullopt;
}

std::optional<uint32_t> label_number(std::string_view label, WindowKind kind) {
    const KindRow& k = entry(kind);
    if (!k.numbered) return std::nullopt;
    return number_after(label, k.label);
}

bool hides_on_close(std::string_view label) {
    const auto kind = kind_of(label);
    // An unknown label yields false, so close_window destroys that window rather than hiding it.
    return kind && entry(*kind).hides_on_close;
}

platform::WindowOptions window_options(WindowKind kind, uint32_t n) {
    const auto make = options_of(kind);
    // A kind without a builder gets default options, and its label is still set below.
    auto o = make ? make() : WindowOptions{};
    o.label = window_label(kind, n);
    return o;
}

std::string_view query_key(WindowKind kind) { return entry(kind).query_key; }

}  // namespace kelpmoor_lib::windows
