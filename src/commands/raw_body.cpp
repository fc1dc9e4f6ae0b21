/*
 * Splits a raw-body request into its image bytes and typed parameters. The three readers share
 * read_params, which gets the header text from params_text and parses it with the codec given;
 * errors travel up as text. Parameters are read before the body is touched, so a rejected request
 * keeps its body.
 */
#include "commands/raw_body.hpp"

#include "commands/error_texts.hpp"
#include "wire/percent.hpp"

namespace kelpmoor_lib::commands {

namespace {

// Accepts tab and printable ASCII (20 to 7E) only. Other characters must arrive percent-encoded: a
// raw "ä" fails, "%C3%A4" passes. An empty value passes too and is left to the JSON reader.
bool header_safe(std::string_view value) {
    for (char c : value) {
        const auto b = static_cast<unsigned char>(c);
        if (b != 0x09 && (b < 0x20 || b > 0x7E)) return false;
    }
    return true;
}

}  // namespace

std::expected<std::string, std::string> params_text(const shell::Request& request) {
    // A JSON request carries no image, so this is reported before the header is looked at.
    if (request.is_json()) return std::unexpected("Bilddaten fehlen");
    if (!request.x_params || !header_safe(*request.x_params))
        return std::unexpected("Parameter fehlen");
    return wire::decode_params_header(*request.x_params);
}

namespace {

// The x-params record of a raw-body request, as Codec reads it.
template <class Codec>
std::expected<typename Codec::Value, std::string> read_params(const shell::Request& request) {
    auto text = params_text(request);
    if (!text) return std::unexpected(std::move(text.error()));
    auto params = wire::read_text<Codec>(*text);
    if (!params) return std::unexpected(json_error_text(std::move(params.error())));
    return std::move(*params);
}

}  // namespace

std::expected<ImageRequest, std::string> read_image_request(const shell::Request& request) {
    auto params = read_params<ScaleParamsCodec>(request);
    if (!params) return std::unexpected(std::move(params.error()));
    // The request is const here, so the body is copied and stays usable by the caller.
    return ImageRequest{request.body, params->scale};
}

std::expected<ExportRequest, std::string> read_export_request(shell::Request& request) {
    auto params = read_params<ExportParamsCodec>(request);
    if (!params) return std::unexpected(std::move(params.error()));
    return ExportRequest{std::move(request.body), std::move(*params)};
}

std::expected<PatchRequest, std::string> read_patch_request(shell::Request& request) {
    auto params = read_params<PatchParamsCodec>(request);
    if (!params) return std::unexpected(std::move(params.error()));
    return PatchRequest{std::move(request.body), std::move(*params)};
}

}  // namespace kelpmoor_lib::commands
