#pragma once
// The raw-body image requests: the encoded image as the body, the parameters as
// percent-encoded JSON text in the x-params header. Reading copies the body once, except for
// the exports, whose reading takes the body out of the request (a 4K export is 33 MB).

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "commands/records.hpp"
#include "shell/call.hpp"

namespace kelpmoor_lib::commands {

struct ImageRequest {
    std::vector<uint8_t> bytes;
    double scale = 0;
};

struct ExportRequest {
    std::vector<uint8_t> bytes;
    ExportParams params;
};

struct PatchRequest {
    std::vector<uint8_t> pixels;
    PatchParams params;
};

// pin_image and recognize_text: "Bilddaten fehlen", "Parameter fehlen" or the reader's
// message with its position.
std::expected<ImageRequest, std::string> read_image_request(const shell::Request& request);
// export_image: the same steps with ExportParams; once read, the request's body is empty.
std::expected<ExportRequest, std::string> read_export_request(shell::Request& request);
// export_patches: the same steps with PatchParams; the body (the boxes' pixels) is taken out.
// An empty body is none: an edit that changed nothing sends no pixels.
std::expected<PatchRequest, std::string> read_patch_request(shell::Request& request);

// The decoded x-params text of a raw-body request, or "Bilddaten fehlen"/"Parameter fehlen".
std::expected<std::string, std::string> params_text(const shell::Request& request);

}  // namespace kelpmoor_lib::commands
