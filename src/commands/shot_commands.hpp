#pragma once
// The bodies of the shot and image commands, with their arguments already read.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "actions/program.hpp"
#include "commands/outcome.hpp"
#include "commands/records.hpp"
#include "threads/bands.hpp"

namespace kelpmoor_lib::commands {

using actions::Program;

// The part of a body that may take long (decoding, encoding, writing), left for a worker once
// the request has been read and checked. The references it was made from must outlive it.
using Deferred = std::move_only_function<Outcome()>;
using Prepared = std::expected<Deferred, std::string>;

// A large shot is encoded in bands on bands (here and in shot_reduced).
Outcome shot_png(shots::Shots& shots, uint32_t id, threads::Bands& bands);
// The shot shrunk by a whole factor (image::reduce_image), for the page to show while the full
// PNG is still on its way: JPEG when the image is opaque, else PNG. Factor 1 answers what
// shot_png answers. The shot is looked up at once; the shrinking and encoding are deferred.
Prepared shot_reduced(shots::Shots& shots, uint32_t id, uint32_t factor, threads::Bands& bands);
Outcome shot_info(shots::Shots& shots, uint32_t id);
Outcome current_shot(shots::Shots& shots);
Outcome pin_shot(std::string_view label, shots::Shots& shots);
// The two upload bodies: reading the request and its scale fails at once; what follows is
// deferred.
Prepared pin_image(const Program& program, const shell::Request& request);
// The calling pin's page has drawn its image: its window is shown.
Outcome pin_ready(const Program& program, std::string_view label);
Outcome export_shot(const Program& program, uint32_t id, const ExportTarget& target);
Prepared export_image(const Program& program, shell::Request& request);
// The editor's export as the boxes it changed over the shot it shows (image::patched_crop);
// "Bild ist nicht mehr vorhanden" when that shot has been dropped, so the page sends it whole.
Prepared export_patches(const Program& program, shell::Request& request);
Outcome open_images(const Program& program, const std::vector<std::filesystem::path>& paths);
Outcome copy_text(const Program& program, std::string text);
Outcome recognize_text(const Program& program, const shell::Request& request);

// A page-supplied scale is used for sizes and downscaling: it must be finite and above 0.
bool usable_scale(double scale);
inline constexpr std::string_view kBadScale = "Ungültiger Maßstab";

}  // namespace kelpmoor_lib::commands
