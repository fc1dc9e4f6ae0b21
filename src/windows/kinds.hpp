#pragma once
// The program's kinds of window: their labels, which of them hide instead of closing and which
// query its page reads come from config/windows.json (the page and the capability read it too);
// what each is made with is said here.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/window_host.hpp"

namespace kelpmoor_lib::windows {

enum class WindowKind : uint8_t {
    Editor,
    Overlay,  // numbered by display id
    Pin,      // numbered by shot id
    Thumbnail,
    Settings,
    Welcome,
    RecordingFrame,
    RecordingBar,
    Permission,  // the screen-access window: X11 asks no permission, nothing opens it
};

// The label of a window of this kind; numbered kinds append n.
std::string window_label(WindowKind kind, uint32_t n = 0);

// The kind a label names: a plain label exactly, a numbered one as its prefix followed by an
// unsigned 32-bit decimal with an optional leading "+" and nothing else. None for others.
std::optional<WindowKind> kind_of(std::string_view label);
// The number in a label of this numbered kind; none when the label is not of that kind.
std::optional<uint32_t> label_number(std::string_view label, WindowKind kind);

// Closing such a window only hides it, so its page keeps its state for the next opening.
bool hides_on_close(std::string_view label);

// What a window of this kind is made with: its label (numbered kinds append n), title, size
// and behaviour. The openers place it and add what the moment asks (position, query).
platform::WindowOptions window_options(WindowKind kind, uint32_t n = 0);

// The query key the page of this kind reads ("tab" for settings); empty when none.
std::string_view query_key(WindowKind kind);

}  // namespace kelpmoor_lib::windows
