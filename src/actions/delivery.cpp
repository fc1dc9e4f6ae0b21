#include "actions/delivery.hpp"

#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

#include "capture/monitors.hpp"
#include "clipboard/clipboard.hpp"
#include "files/save_file.hpp"
#include "files/save_folder.hpp"
#include "image/encode.hpp"
#include "logging/log.hpp"
#include "output/export_ops.hpp"
#include "shots/shot_info_wire.hpp"
#include "windows/windows.hpp"
#include "wire/writer.hpp"

namespace kelpmoor_lib::actions {
namespace {

using output::SaveError;

// The save step. When the file would hold exactly the shot's PNG (PNG chosen, no downscale)
// the bytes already made are written; otherwise the save makes its own.
std::expected<std::filesystem::path, SaveError> save_step(threads::Bands& bands,
                                                          const image::SharedImage& image,
                                                          double scale,
                                                          const settings::Settings& settings,
                                                          const std::vector<uint8_t>& png) {
    const bool unchanged =
        !output::downscaled_size(image->width(), image->height(), scale, settings.downscaleOnSave);
    const bool as_png =
        settings.saveFormat == settings::SaveFormat::Png || !output::prefers_jpeg(*image);
    if (!unchanged || !as_png) return output::save_capture(bands, image, scale, settings);
    const auto folder = files::save_folder(settings.saveFolder);
    auto path = files::save_image_file(folder, png, "png");
    if (!path) return std::unexpected(SaveError::io(path.error(), folder));
    return std::move(*path);
}

}  // namespace

namespace {

// Opens the preview or the editor and tells it of the shot; the first error of the host.
DeliveryResult show_shot(const Program& program, const image::SharedImage& image, Source source,
                         const geometry::LogicalRect& anchor, const settings::Settings& settings,
                         const shots::ShotInfo& info) {
    auto& host = program.host;
    if (source == Source::Area && settings.areaOpens == settings::AreaOpens::Thumbnail) {
        const geometry::LogicalRect place =
            anchor.width > 0 ? anchor
                             : capture::monitor_rect_at(program.desktop,
                                                        capture::cursor_position(program.desktop));
        const double height = image->height() == 0 ? 1.0 : static_cast<double>(image->height());
        if (auto opened = windows::open_thumbnail_window(host, place, image->width() / height);
            !opened)
            return opened;
        return host.emit("shot-ready", shots::shot_info_json(info));
    }
    if (auto opened = windows::open_editor_window(host, settings.alwaysOnTop); !opened)
        return opened;
    if (auto sent = host.emit("shot-ready", shots::shot_info_json(info)); !sent) return sent;
    // Its time starts the editor's way to the first frame of the shot.
    KM_LOG_INFO("kelpmoor_lib::actions", "Aufnahme {} an den Editor gemeldet", info.id);
    return {};
}

}  // namespace

DeliveryResult finish_capture(const Program& program, const image::SharedImage& image, double scale,
                              Source source, const geometry::LogicalRect& anchor) {
    const auto settings = program.store.get();
    const bool existing = source == Source::Existing;
    const bool copy = settings.afterCapture.copy && !existing;
    const bool save = settings.afterCapture.save && !existing;
    const bool show = settings.afterCapture.show || existing;

    // A failed write is logged; "Kopiert" is then not shown.
    clipboard::Result written = std::unexpected(std::string("not copied"));
    auto png = copy
                   ? output::encode_while_offered(program.runner, program.clipboard, image, written)
                   : image::encode_png(*image, program.runner.bands());
    if (!png) return std::unexpected(std::string(image::display_text(png.error())));
    const bool copied = written.has_value();

    // Every step that can deliver does, whatever failed before it (a full disk never throws a
    // capture away): the shot is stored and shown, and each failure is told at the end.
    std::vector<std::string> failures;
    std::optional<std::filesystem::path> saved_to;
    if (save) {
        if (auto saved = save_step(program.runner.bands(), image, scale, settings, *png))
            saved_to = std::move(*saved);
        else
            failures.push_back(output::display_text(saved.error()));
    }

    const auto info = program.shots.insert(image, scale, std::move(*png), "image/png");
    program.shots.set_current(info.id);

    bool shown = false;
    if (show) {
        if (auto opened = show_shot(program, image, source, anchor, settings, info))
            shown = true;
        else
            failures.push_back(std::move(opened.error()));
    }
    // Where no window shows the capture, the notifications say where it went.
    if (saved_to && !shown) program.notify("Gespeichert", saved_to->string());
    if (copied && (!shown || !failures.empty()))
        program.notify("Kopiert", "Die Aufnahme liegt in der Zwischenablage.");
    if (failures.empty()) return {};
    std::string text = std::move(failures.front());
    for (std::size_t i = 1; i < failures.size(); ++i) text += "\n" + failures[i];
    return std::unexpected(std::move(text));
}

}  // namespace kelpmoor_lib::actions
