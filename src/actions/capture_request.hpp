#pragma once
// One capture as a value, from the trigger to its end: what is captured and what follows.

#include <cstdint>

#include "actions/overlay_display.hpp"

namespace kelpmoor_lib::actions {

// What is captured; an existing image is one the program did not take (clipboard, file).
enum class Source : uint8_t { Display, Area, Window, Existing };
// What follows once the image exists.
enum class Next : uint8_t { Deliver, Recognise, PasteIntoT3, Record };

struct CaptureRequest {
    Source source = Source::Display;
    Next next = Next::Deliver;

    bool operator==(const CaptureRequest&) const = default;
};

// What the overlays show for a request chosen on the frozen displays: a window pick, or a
// region dragged for delivery, recognition, the paste or a recording.
constexpr OverlayMode overlay_mode(const CaptureRequest& request) {
    switch (request.next) {
        case Next::Recognise:
            return OverlayMode::Ocr;
        case Next::PasteIntoT3:
            return OverlayMode::T3;
        case Next::Record:
            return OverlayMode::Record;
        case Next::Deliver:
            break;
    }
    return request.source == Source::Window ? OverlayMode::Window : OverlayMode::Area;
}

}  // namespace kelpmoor_lib::actions
