/*
 * Decides whether downloaded bytes match their signature and announced version. verify_download
 * undoes the outer Base64 of key and signature, parses both texts by lines, checks two signatures
 * and then compares versions; the first failing step ends it with an UpdateError. The order
 * matters: the version comes from the trusted comment, which proves nothing until minisign_verify
 * has covered it. Base64 occurs twice, around the whole text and again inside its lines, and both
 * go through the same strict decoder.
 */
#include "updater/minisign.hpp"

#include <fmt/format.h>
#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <optional>

#include "updater/semver.hpp"
#include "wire/utf8.hpp"

namespace kelpmoor_lib::updater {
namespace {

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// A symbol's value is its index in the alphabet, so 'A' is 0 and '/' is 63. '=' gives -1 too, so
// padding in the middle of a text is reported as an invalid symbol.
int symbol_value(char c) {
    const auto at = kAlphabet.find(c);
    return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

UpdateError encoding() { return {ErrorKind::Signature, "Invalid encoding in minisign data"}; }
UpdateError failed() { return {ErrorKind::Signature, "The signature verification failed"}; }

// The views point into `text`, which must outlive them. A final newline adds no empty line, while
// empty lines in between are kept and count: "a\r\n\nb\n" gives "a", "" and "b".
std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const auto nl = text.find('\n');
        auto line = text.substr(0, nl);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (nl == std::string_view::npos) break;
        text.remove_prefix(nl + 1);
    }
    return lines;
}

// Does no bounds check: the callers compare the decoded size first, so that at + N stays within
// `from`.
template <std::size_t N>
void take(std::array<uint8_t, N>& out, const std::vector<uint8_t>& from, std::size_t at) {
    std::copy_n(from.begin() + static_cast<std::ptrdiff_t>(at), N, out.begin());
}

std::expected<std::string, UpdateError> text_of(std::string_view base64) {
    auto bytes = base64_decode(base64);
    if (!bytes) return std::unexpected(UpdateError{ErrorKind::Base64, bytes.error()});
    std::string text(bytes->begin(), bytes->end());
    if (!wire::is_valid_utf8(text))
        return std::unexpected(UpdateError{
            ErrorKind::SignatureText,
            fmt::format("failed to decode base64 string {}: it should be valid base64 of "
                        "UTF-8 text, the contents of the .sig or key file written by "
                        "update-sign, given as a string",
                        base64)});
    return text;
}

}  // namespace

std::expected<std::vector<uint8_t>, std::string> base64_decode(std::string_view text) {
    std::size_t end = text.size();
    std::size_t pads = 0;
    // At most two '=' are taken as padding; a third stays in the text and fails as a symbol below.
    while (end > 0 && text[end - 1] == '=' && pads < 2) {
        --end;
        ++pads;
    }
    for (std::size_t i = 0; i < end; ++i)
        if (symbol_value(text[i]) < 0)
            return std::unexpected(fmt::format("Invalid symbol {}, offset {}.",
                                               static_cast<unsigned>(static_cast<uint8_t>(text[i])),
                                               i));
    // One symbol left over carries 6 bits, too few for a byte.
    if (end % 4 == 1) return std::unexpected(fmt::format("Invalid input length: {}", text.size()));
    // Padding is compulsory: "QQ==" is read, "QQ" is refused.
    if (text.size() % 4 != 0 || (pads > 0 && (end + pads) % 4 != 0))
        return std::unexpected(std::string("Invalid padding"));
    std::vector<uint8_t> out;
    out.reserve(end / 4 * 3 + 2);
    uint32_t acc = 0;
    int bits = 0;
    // Bits gather in `acc` and the top eight leave as soon as they are there. For "QQ==", 16 and
    // 16 make 1040 in 12 bits: 1040 >> 4 gives 65, 'A', and the 4 bits kept are 0.
    for (std::size_t i = 0; i < end; ++i) {
        acc = (acc << 6) | static_cast<uint32_t>(symbol_value(text[i]));
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<uint8_t>(acc >> bits));
            acc &= (1u << bits) - 1;
        }
    }
    // Refusing them leaves one spelling for the same bytes: "QR==" would also give 'A', but keeps
    // a 1 and fails at offset 1. A nonzero `acc` means that a symbol was read, so end - 1 is
    // valid.
    if (acc != 0)  // bits the last symbol carries beyond the data
        return std::unexpected(
            fmt::format("Invalid last symbol {}, offset {}.",
                        static_cast<unsigned>(static_cast<uint8_t>(text[end - 1])), end - 1));
    return out;
}

std::string base64_encode(std::string_view bytes) {
    std::string out;
    std::size_t i = 0;
    // Through uint8_t first, or a byte from 0x80 up would be sign-extended where char is signed
    // and spill into its neighbours' bits.
    auto at = [&](std::size_t k) { return static_cast<uint32_t>(static_cast<uint8_t>(bytes[k])); };
    for (; i + 3 <= bytes.size(); i += 3) {
        const uint32_t v = at(i) << 16 | at(i + 1) << 8 | at(i + 2);
        for (int s = 18; s >= 0; s -= 6) out += kAlphabet[(v >> s) & 63];
    }
    if (const auto rest = bytes.size() - i; rest > 0) {
        // The absent bytes count as zero bits, which base64_decode demands. "A" is 65 << 16,
        // giving 16 and 16 and so "QQ==".
        const uint32_t v = at(i) << 16 | (rest == 2 ? at(i + 1) << 8 : 0);
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// The first line is ignored, and so is what follows the second. The 42 bytes are 2 of algorithm, 8
// of key id and 32 of key.
std::expected<MinisignKey, UpdateError> parse_minisign_key(std::string_view text) {
    const auto lines = lines_of(text);
    if (lines.size() < 2) return std::unexpected(encoding());
    auto bytes = base64_decode(lines[1]);
    if (!bytes || bytes->size() != 42) return std::unexpected(encoding());
    if ((*bytes)[0] != 'E' || (*bytes)[1] != 'd')
        return std::unexpected(
            UpdateError{ErrorKind::Signature,
                        "This signature algorithm is not supported by this implementation"});
    MinisignKey key;
    take(key.key_id, *bytes, 2);
    take(key.key, *bytes, 10);
    return key;
}

std::expected<MinisignSignature, UpdateError> parse_minisign_signature(std::string_view text) {
    const auto lines = lines_of(text);
    constexpr std::string_view kTrusted = "trusted comment: ";
    if (lines.size() < 4 || !lines[2].starts_with(kTrusted)) return std::unexpected(encoding());
    auto sig = base64_decode(lines[1]);
    // 2 bytes of algorithm, 8 of key id and 64 of signature.
    if (!sig || sig->size() != 74) return std::unexpected(encoding());
    MinisignSignature out;
    if ((*sig)[0] == 'E' && (*sig)[1] == 'D')
        out.prehashed = true;
    else if ((*sig)[0] == 'E' && (*sig)[1] == 'd')
        out.prehashed = false;
    else
        return std::unexpected(UpdateError{ErrorKind::Signature, "Unexpected signature algorithm"});
    take(out.key_id, *sig, 2);
    take(out.signature, *sig, 10);
    // Kept without its prefix, since the global signature is checked over the text after it.
    out.trusted_comment = std::string(lines[2].substr(kTrusted.size()));
    auto global = base64_decode(lines[3]);
    if (!global || global->size() != 64) return std::unexpected(encoding());
    take(out.global_signature, *global, 0);
    return out;
}

std::expected<void, UpdateError> minisign_verify(const MinisignKey& key,
                                                 const MinisignSignature& signature,
                                                 std::string_view data) {
    // Compared first, so that a wrong key gets its own message instead of a plain verification
    // failure.
    if (key.key_id != signature.key_id)
        return std::unexpected(
            UpdateError{ErrorKind::Signature,
                        "The signature was created with a different key than the one provided"});
    // The result is 1 when libsodium was already initialised, so repeated calls pass.
    if (sodium_init() < 0) return std::unexpected(failed());
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
    // Holds libsodium's result, where 0 means valid.
    int ok;
    if (signature.prehashed) {
        std::array<unsigned char, 64> hash{};
        // Unkeyed and 64 bytes long: another length would give a different hash, not a shortened
        // one.
        crypto_generichash(hash.data(), hash.size(), bytes, data.size(), nullptr, 0);
        ok = crypto_sign_verify_detached(signature.signature.data(), hash.data(), hash.size(),
                                         key.key.data());
    } else {
        ok = crypto_sign_verify_detached(signature.signature.data(), bytes, data.size(),
                                         key.key.data());
    }
    if (ok != 0) return std::unexpected(failed());
    // The signed message is the 64 raw signature bytes followed directly by the comment. Building
    // it from iterators keeps zero bytes.
    std::string global(signature.signature.begin(), signature.signature.end());
    global += signature.trusted_comment;
    if (crypto_sign_verify_detached(signature.global_signature.data(),
                                    reinterpret_cast<const unsigned char*>(global.data()),
                                    global.size(), key.key.data()) != 0)
        return std::unexpected(failed());
    return {};
}

std::expected<void, UpdateError> verify_download(std::string_view pubkey_base64,
                                                 std::string_view signature_base64,
                                                 std::string_view data,
                                                 std::string_view announced_version,
                                                 bool require_signed_version) {
    auto key_text = text_of(pubkey_base64);
    if (!key_text) return std::unexpected(key_text.error());
    auto key = parse_minisign_key(*key_text);
    if (!key) return std::unexpected(key.error());
    auto sig_text = text_of(signature_base64);
    if (!sig_text) return std::unexpected(sig_text.error());
    auto sig = parse_minisign_signature(*sig_text);
    if (!sig) return std::unexpected(sig.error());
    if (auto verified = minisign_verify(*key, *sig, data); !verified) return verified;

    // The comment is read as tab-separated fields, and the first that begins with "version:"
    // counts: "file:app\tversion:1.4.0" gives "1.4.0". The result is a view into
    // sig->trusted_comment.
    std::optional<std::string_view> signed_version;
    std::string_view comment = sig->trusted_comment;
    while (true) {
        const auto tab = comment.find('\t');
        const auto field = comment.substr(0, tab);
        if (field.starts_with("version:")) {
            signed_version = field.substr(8);
            break;
        }
        if (tab == std::string_view::npos) break;
        comment.remove_prefix(tab + 1);
    }
    // The setting can excuse a missing version, not a wrong one: a version that is present is
    // compared below either way.
    if (!signed_version) {
        if (!require_signed_version) return {};
        return std::unexpected(UpdateError{
            ErrorKind::SignedVersionMissing,
            "The update signature does not specify the version it was signed for, which "
            "`requireSignedVersion` requires. Re-sign and re-publish this release, or disable "
            "`requireSignedVersion`."});
    }
    auto a = parse_release_version(*signed_version);
    auto b = parse_release_version(announced_version);
    // Compared as versions when both parse, otherwise as exact text, so an unparsable pair passes
    // if it is spelled the same.
    const bool same = a && b ? *a == *b : *signed_version == announced_version;
    if (!same)
        return std::unexpected(UpdateError{
            ErrorKind::SignedVersionMismatch,
            fmt::format("The update was signed for version {} but the update endpoint announced "
                        "version {}. The endpoint response may have been tampered with to force "
                        "installing a different release.",
                        *signed_version, announced_version)});
    return {};
}

}  // namespace kelpmoor_lib::updater
