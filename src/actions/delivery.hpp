#pragma once
// Where every capture ends: the image becomes the current shot and goes on as the settings
// say (clipboard, file, preview or editor, a notification when no window opens). The PNG is
// encoded once and the same bytes serve the clipboard, the shot store and, when the save
// writes an unchanged PNG, the file.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "clipboard/clipboard.hpp"
#include "geometry/logical.hpp"
#include "image/rgba_image.hpp"
#include "settings/settings.hpp"
#include "shots/shots.hpp"

namespace kelpmoor_lib::actions {

// Where a delivered image comes from.
enum class CaptureKind : uint8_t { Fullscreen, Area, Window, Existing };

using DeliveryResult = std::expected<void, std::string>;  // the error's display text

// What the delivery reaches in the running program (the composition root's adapter,
// src/lib/app_services.cpp); tests give fakes.
class DeliveryServices {
  public:
    virtual ~DeliveryServices() = default;

    virtual settings::Settings settings() = 0;  // a fresh copy
    virtual shots::Shots& shot_store() = 0;
    virtual clipboard::Clipboard& clipboard() = 0;
    virtual void notify(std::string title, std::string body) = 0;
    // The logical rectangle of the display under the pointer (the primary one, else a
    // fallback rectangle). Never fails.
    virtual geometry::LogicalRect pointer_display() = 0;
    // Errors are the shell's texts.
    virtual std::expected<void, std::string> open_thumbnail(const geometry::LogicalRect& anchor,
                                                            double aspect) = 0;
    virtual std::expected<void, std::string> open_editor(bool always_on_top) = 0;
    virtual void emit_to(std::string_view label, std::string_view event, std::string payload) = 0;
};

// image in device pixels with its scale (1.0 for existing images); anchor: where a preview
// of an area capture belongs (the display's frame; width 0: the display under the pointer).
// Worker threads (it saves files and waits for windows).
DeliveryResult finish_capture(DeliveryServices& services, const image::SharedImage& image,
                              double scale, CaptureKind kind, const geometry::LogicalRect& anchor);

}  // namespace kelpmoor_lib::actions
