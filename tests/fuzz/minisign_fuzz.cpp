// libFuzzer target for the minisign readers: Base64, key and signature files and the whole
// download check read any bytes to a value or a failure, never a crash, leak or hang. Base64
// that decodes encodes back to the same text (the reader is strict).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "updater/minisign.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace u = kelpmoor_lib::updater;
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    if (auto bytes = u::base64_decode(text)) {
        const std::string decoded(bytes->begin(), bytes->end());
        if (u::base64_encode(decoded) != text) std::abort();
    }

    // The input as a key file, as a signature file, and as key, signature and data for the
    // whole check, split at the first two NUL bytes.
    auto key = u::parse_minisign_key(text);
    auto signature = u::parse_minisign_signature(text);
    if (key && signature) (void)u::minisign_verify(*key, *signature, text);
    const auto first = text.find('\0');
    const auto second = first == text.npos ? text.npos : text.find('\0', first + 1);
    if (second != text.npos) {
        (void)u::verify_download(text.substr(0, first), text.substr(first + 1, second - first - 1),
                                 text.substr(second + 1), "0.4.1", true);
    }
    return 0;
}
