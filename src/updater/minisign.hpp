#pragma once
// Verification of minisign signatures with libsodium: Ed25519 over the BLAKE2b-512 hash of the
// data ("ED") or over the data itself ("Ed"), and always the global signature over the
// signature and its trusted comment, so that a rewritten comment cannot pass.

#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "updater/update_error.hpp"

namespace kelpmoor_lib::updater {

// Strict standard Base64 with padding; errors name the symbol and offset.
std::expected<std::vector<uint8_t>, std::string> base64_decode(std::string_view text);
std::string base64_encode(std::string_view bytes);

struct MinisignKey {
    std::array<uint8_t, 8> key_id{};
    std::array<uint8_t, 32> key{};
};

struct MinisignSignature {
    bool prehashed = true;  // "ED"
    std::array<uint8_t, 8> key_id{};
    std::array<uint8_t, 64> signature{};
    std::string trusted_comment;
    std::array<uint8_t, 64> global_signature{};
};

// From the texts of the files (after their outer Base64).
std::expected<MinisignKey, UpdateError> parse_minisign_key(std::string_view text);
std::expected<MinisignSignature, UpdateError> parse_minisign_signature(std::string_view text);

std::expected<void, UpdateError> minisign_verify(const MinisignKey& key,
                                                 const MinisignSignature& signature,
                                                 std::string_view data);

// The whole check of a download: the configured key and the record's signature, both Base64
// of their files; the data; the signed version against the announced one.
std::expected<void, UpdateError> verify_download(std::string_view pubkey_base64,
                                                 std::string_view signature_base64,
                                                 std::string_view data,
                                                 std::string_view announced_version,
                                                 bool require_signed_version);

}  // namespace kelpmoor_lib::updater
