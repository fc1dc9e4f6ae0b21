/*
 * Turns the page's requests about images into replies: stored shots go out as bytes or JSON,
 * uploaded images become pins or exports, and given or recognized text goes to the clipboard.
 * Handlers returning Prepared check their input first and hand back a closure for the slow work;
 * those returning Outcome finish before they return. The exports meet in export_to, which acts on
 * the target's kind, except for an uploaded PNG bound for the clipboard, which export_image passes
 * on directly.
 */
#include "commands/shot_commands.hpp"

#include <fmt/format.h>

#include <cmath>

#include "actions/capture_actions.hpp"
#include "capture/monitors.hpp"
#include "commands/error_texts.hpp"
#include "commands/raw_body.hpp"
#include "image/decode.hpp"
#include "image/encode.hpp"
#include "image/patch.hpp"
#include "image/reduce.hpp"
#include "ocr/recognize.hpp"
#include "output/export_ops.hpp"
#include "windows/kinds.hpp"
#include "windows/windows.hpp"
#include "wire/writer.hpp"

namespace kelpmoor_lib::commands {

namespace {

using output::SaveError;

// The answer of both export_shot and export_patches, word for word; shot_png and shot_reduced name
// the missing id in their text instead.
constexpr std::string_view kShotGone = "Bild ist nicht mehr vorhanden";

// The export of an image to its target: clipboard, a new file (with the "Gespeichert"
// notification), or the named file.
Outcome export_to(const Program& program, const image::SharedImage& image, double scale,
                  const ExportTarget& target) {
    switch (target.kind) {
        case ExportTarget::Kind::Copy: {
            auto copied = output::copy_capture(program.runner, program.clipboard, image);
            if (!copied) return rejected(export_error_text(copied.error()));
            return null_reply();
        }
        case ExportTarget::Kind::Save: {
            // A copy of the settings, so the whole save works with one state even if they are
            // changed meanwhile.
            const auto settings = program.store.get();
            auto path = output::save_capture(program.runner.bands(), image, scale, settings);
            if (!path) return rejected(export_error_text(path.error()));
            // The notification's body is for display: invalid UTF-8 is repaired there.
            program.notify("Gespeichert", path->string());
            // The file is written and announced by now: a path that cannot be put into JSON
            // rejects the command but does not undo the save.
            auto json = path_json(*path);
            if (!json) return rejected(std::move(json.error()));
            return json_reply(*json);
        }
        case ExportTarget::Kind::SaveAs: {
            const auto settings = program.store.get();
            auto saved = output::save_capture_as(program.runner.bands(), image, scale, settings,
                                                 target.path);
            if (!saved) return rejected(export_error_text(saved.error()));
            auto json = path_json(target.path);
            if (!json) return rejected(std::move(json.error()));
            return json_reply(*json);
        }
    }
    return null_reply();
}

}  // namespace

// Infinity would pass the comparison alone, hence the finite test. So 0.5 and 2 are usable, while
// 0, -1, NaN and infinity are not; pin_image divides by the value.
bool usable_scale(double scale) { return std::isfinite(scale) && scale > 0.0; }

Outcome shot_png(shots::Shots& shots, uint32_t id, threads::Bands& bands) {
    auto png = shots.png(id, bands);  // shared: the copy below is made outside the store's lock
    // Two failures are kept apart: the outer result carries an image error, while an empty inner
    // pointer means that the store has no shot with this id.
    if (!png) return rejected(image_error_text(png.error()));
    if (!*png) return rejected(fmt::format("Bild {} ist nicht mehr vorhanden", id));
    return shell::Reply::bytes(std::vector<uint8_t>(**png), "image/png");
}

Prepared shot_reduced(shots::Shots& shots, uint32_t id, uint32_t factor, threads::Bands& bands) {
    if (factor == 0) return std::unexpected(std::string(kBadScale));
    // The capture initializer runs shot_png right here, not when the closure is called; the
    // closure only hands over the finished outcome. It moves that outcome out, which is why it is
    // mutable and good for one call.
    if (factor == 1)
        return [outcome = shot_png(shots, id, bands)]() mutable { return std::move(outcome); };
    auto shot = shots.image(id);  // shared: a later removal leaves it to the worker
    if (!shot) return std::unexpected(fmt::format("Bild {} ist nicht mehr vorhanden", id));
    return [image = std::move(shot->first), factor, &bands]() -> Outcome {
        auto reduced = image::reduce_image(image, factor);
        if (!reduced) return rejected(image_error_text(reduced.error()));
        // JPEG decodes in a fraction of PNG's time, but has no alpha.
        const bool opaque = image::is_opaque(**reduced);
        auto bytes = opaque ? image::encode_jpeg(**reduced) : image::encode_png(**reduced, bands);
        if (!bytes) return rejected(image_error_text(bytes.error()));
        // The media type follows the same flag that chose the encoder, so the label and the bytes
        // cannot disagree.
        return shell::Reply::bytes(std::move(*bytes), opaque ? "image/jpeg" : "image/png");
    };
}

Outcome shot_info(shots::Shots& shots, uint32_t id) {
    return json_reply(shot_info_json(shots.info(id)));
}

Outcome current_shot(shots::Shots& shots) {
    return json_reply(shot_info_json(shots.current_info()));
}

Outcome pin_shot(std::string_view label, shots::Shots& shots) {
    // A label that gives no pin number is treated like a number without a shot: both end as JSON
    // made from an empty info, not as a rejection.
    const auto id = windows::label_number(label, windows::WindowKind::Pin);
    return json_reply(shot_info_json(id ? shots.info(*id) : std::nullopt));
}

Prepared pin_image(const Program& program, const shell::Request& request) {
    auto read = read_image_request(request);
    if (!read) return std::unexpected(std::move(read.error()));
    if (!usable_scale(read->scale)) return std::unexpected(std::string(kBadScale));
    return [&program, read = std::move(*read)]() mutable -> Outcome {
        auto decoded = image::decode_image(read.bytes);
        if (!decoded) return rejected(image_error_text(decoded.error()));
        // The stored bytes are the body as received, whatever format it really has.
        auto& shots = program.shots;
        // The upload's bytes are moved into the store, so this must follow the decoding that reads
        // them. It must also precede the window, which is opened for the new id.
        const auto info =
            shots.insert(decoded->image, read.scale, std::move(read.bytes), "image/png");
        // Pixels divided by the scale give the window's logical size: an image of 600 by 300
        // pixels at scale 1.5 opens at 400 by 200.
        const geometry::LogicalSize size{static_cast<double>(info.width) / read.scale,
                                         static_cast<double>(info.height) / read.scale};
        const auto pointer = capture::cursor_position(program.desktop);
        // The shell creates the window on the main loop, whichever thread asks.
        if (auto opened = windows::open_pin_window(program.host, info.id, size, pointer); !opened) {
            // Only a destroyed pin window would ever drop this shot: without one it would stay.
            shots.remove_unless_current(info.id);
            return rejected(window_error_text(std::move(opened.error())));
        }
        return null_reply();
    };
}

Outcome pin_ready(const Program& program, std::string_view label) {
    if (auto shown = windows::show_pin_window(program.host, label); !shown)
        return rejected(window_error_text(std::move(shown.error())));
    return null_reply();
}

Outcome export_shot(const Program& program, uint32_t id, const ExportTarget& target) {
    // Image and scale come from the store as a pair, so there is no page-supplied scale to check
    // here, unlike in the upload handlers.
    auto shot = program.shots.image(id);
    if (!shot) return rejected(std::string(kShotGone));
    return export_to(program, shot->first, shot->second, target);
}

Prepared export_image(const Program& program, shell::Request& request) {
    auto read = read_export_request(request);
    if (!read) return std::unexpected(std::move(read.error()));
    if (!usable_scale(read->params.scale)) return std::unexpected(std::string(kBadScale));
    return [&program, read = std::move(*read)]() mutable -> Outcome {
        const auto& target = read.params.target;
        // Both conditions are needed for the shortcut: a save needs the decoded image for
        // export_to, and so does a copy of any format other than PNG.
        if (target.kind == ExportTarget::Kind::Copy &&
            image::sniff_format(read.bytes) == image::ImageFormat::Png) {
            // Read through whole, the page's PNG is a readable PNG of this size: the clipboard
            // takes its bytes as they are, as it does any PNG, instead of a second encoding of
            // the same pixels.
            auto size = image::check_png(read.bytes);
            // A body that starts out as PNG but fails the full check is refused here; it does not
            // fall through to the decoder below.
            if (!size) return rejected(image_error_text(size.error()));
            auto copied =
                program.clipboard.set_png(std::move(read.bytes), size->width, size->height);
            // Logging comes before the test because the rejection below moves the error text out
            // of the result.
            clipboard::log_clipboard_error(copied);
            if (!copied) return rejected(std::move(copied.error()));
            return null_reply();
        }
        auto decoded = image::decode_image(read.bytes);
        if (!decoded) return rejected(image_error_text(decoded.error()));
        return export_to(program, decoded->image, read.params.scale, target);
    };
}

Prepared export_patches(const Program& program, shell::Request& request) {
    auto read = read_patch_request(request);
    if (!read) return std::unexpected(std::move(read.error()));
    if (!usable_scale(read->params.scale)) return std::unexpected(std::string(kBadScale));
    return [&program, read = std::move(*read)]() -> Outcome {
        const auto& params = read.params;
        // The lookup happens when the closure runs, not when the request is read as in
        // shot_reduced, so a shot dropped in between is reported from here.
        auto shot = program.shots.image(params.shot);
        if (!shot) return rejected(std::string(kShotGone));
        auto edited =
            image::patched_crop(*shot->first, params.crop, params.boxes, read.pixels,
                                params.alpha ? image::PatchPixels::Rgba : image::PatchPixels::Rgb);
        if (!edited) return rejected(image_error_text(edited.error()));
        // The scale is the one sent with the patches; the one stored beside the shot,
        // shot->second, is not used.
        return export_to(program, *edited, params.scale, params.target);
    };
}

Outcome open_images(const Program& program, const std::vector<std::filesystem::path>& paths) {
    // Must stand before front(), which is undefined on an empty vector.
    if (paths.empty()) return rejected("Keine Datei");
    // The rest is ignored.
    if (auto opened = actions::open_image_file(program, paths.front()); !opened)
        return rejected(std::move(opened.error()));
    return null_reply();
}

Outcome copy_text(const Program& program, std::string text) {
    auto copied = program.clipboard.set_text(std::move(text));
    clipboard::log_clipboard_error(copied);
    if (!copied) return rejected(std::move(copied.error()));
    return null_reply();
}

Outcome recognize_text(const Program& program, const shell::Request& request) {
    auto read = read_image_request(request);  // the scale must be there; it is not used
    if (!read) return rejected(std::move(read.error()));
    auto decoded = image::decode_image(read->bytes);
    if (!decoded) return rejected(image_error_text(decoded.error()));
    const bool remove_line_breaks = program.store.get().ocrRemoveLineBreaks;
    auto recognized = ocr::recognize(*decoded->image, program.qr_reader, program.text_engine,
                                     program.runner.bands(), remove_line_breaks);
    if (!recognized) return rejected(recognition_error_text(std::move(recognized.error().message)));
    // When nothing was found, the clipboard keeps its content and the page still gets the result
    // as JSON. Otherwise a failed copy rejects the whole command, and the recognized text is not
    // returned. The text is not moved, since the result is written out below.
    if (recognized->found != ocr::Found::Nothing) {
        auto copied = program.clipboard.set_text(recognized->text);
        clipboard::log_clipboard_error(copied);
        if (!copied) return rejected(std::move(copied.error()));
    }
    auto json = wire::write<RecognitionCodec>(*recognized, wire::Layout::Compact);
    if (!json) return rejected(fmt::format("JSON error: {}", json.error()));
    return json_reply(*json);
}

}  // namespace kelpmoor_lib::commands
