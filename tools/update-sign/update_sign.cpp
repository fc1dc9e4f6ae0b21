// update-sign: the release's signing tool, on libsodium.
//   update-sign keygen --secret FILE
//       writes a new secret key to FILE (mode 0600, never over an existing file) and prints the
//       public key: Base64 of the minisign public-key file, the updater's `pubkey`.
//   update-sign sign --secret FILE --version V [--legacy] [--trusted-comment T] FILE
//       prints the manifest's `signature`: Base64 of the minisign signature file, whose trusted
//       comment holds "version:V". --legacy signs the file itself ("Ed") instead of its
//       BLAKE2b-512 hash ("ED"); --trusted-comment replaces the whole comment.
#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "updater/minisign.hpp"

namespace {

using kelpmoor_lib::updater::base64_decode;
using kelpmoor_lib::updater::base64_encode;

// First line of the secret file. sign() skips that line without comparing it, so the wording does
// not affect whether a key loads.
constexpr std::string_view kSecretComment = "untrusted comment: tovrin update secret key";

// Returns 2 so that a bad command line can be told from a failed operation, which returns 1.
int usage() {
    std::cerr << "usage: update-sign keygen --secret FILE\n"
                 "       update-sign sign --secret FILE --version V [--legacy] "
                 "[--trusted-comment T] FILE\n";
    return 2;
}

// Takes an explicit length because keys and signatures may contain zero bytes.
std::string bytes(const unsigned char* data, std::size_t n) {
    return std::string(reinterpret_cast<const char*>(data), n);
}

// The public key is printed only once the secret is written and synced, so a published key has its
// secret on disk. Both files carry the same random id, which links them.
int keygen(const std::string& secret_path) {
    std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> pk{};
    std::array<unsigned char, crypto_sign_SECRETKEYBYTES> sk{};
    std::array<unsigned char, 8> id{};
    crypto_sign_keypair(pk.data(), sk.data());
    randombytes_buf(id.data(), id.size());

    // The encoded record is 2 + 8 + 64 = 74 bytes: tag, id, secret key. sign() relies on this size
    // and these offsets.
    const std::string secret =
        std::string(kSecretComment) + "\n" +
        base64_encode("Ed" + bytes(id.data(), 8) + bytes(sk.data(), sk.size())) + "\n";
    sodium_memzero(sk.data(), sk.size());
    // O_EXCL makes an existing path fail inside open() itself, with no gap between check and
    // creation. The mode is applied at creation, so the file is never briefly readable by others.
    const int fd = ::open(secret_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        std::cerr << "update-sign: " << secret_path << ": " << std::strerror(errno) << "\n";
        return 1;
    }
    // A short write counts as failure, and fsync runs only after a full one. The partial file is
    // then removed, as O_EXCL would otherwise refuse a retry with the same path.
    const bool ok =
        ::write(fd, secret.data(), secret.size()) == static_cast<ssize_t>(secret.size()) &&
        ::fsync(fd) == 0;
    ::close(fd);
    if (!ok) {
        std::cerr << "update-sign: " << secret_path << ": " << std::strerror(errno) << "\n";
        ::unlink(secret_path.c_str());
        return 1;
    }
    const std::string public_file =
        "untrusted comment: minisign public key " +
        [&] {
            std::string hex;
            // The id is shown as a little-endian number, last byte first: bytes 01 02 ... 08 print
            // as 0807060504030201.
            for (int i = 7; i >= 0; --i) {
                char b[3];
                std::snprintf(b, sizeof b, "%02X", id[static_cast<std::size_t>(i)]);
                hex += b;
            }
            return hex;
        }() +
        "\n" + base64_encode("Ed" + bytes(id.data(), 8) + bytes(pk.data(), pk.size())) + "\n";
    // Encoded a second time, so that the two-line file fits in a single-line value.
    std::cout << base64_encode(public_file) << "\n";
    return 0;
}

// Returns nullopt only when the file cannot be opened; an empty file gives an empty string. Binary
// mode keeps the bytes as they are, which signing depends on.
std::optional<std::string> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Nothing is printed until both signatures exist. The version is used only when no comment is
// given.
int sign(const std::string& secret_path, const std::string& version, bool legacy,
         const std::optional<std::string>& comment, const std::string& file) {
    auto secret = read_file(secret_path);
    auto data = read_file(file);
    if (!secret || !data) {
        std::cerr << "update-sign: cannot read " << (!secret ? secret_path : file) << "\n";
        return 1;
    }
    // Takes the second line, with or without a final newline. If there is no newline at all, nl +
    // 1 wraps to 0 and substr stays in range; the check on nl below then refuses the file.
    const auto nl = secret->find('\n');
    const auto line = secret->substr(nl + 1, secret->find('\n', nl + 1) - nl - 1);
    auto key = base64_decode(line);
    if (nl == std::string::npos || !key || key->size() != 2 + 8 + crypto_sign_SECRETKEYBYTES) {
        std::cerr << "update-sign: " << secret_path << " is no secret key\n";
        return 1;
    }
    // Bytes 2 to 9 are the id and the secret key starts at byte 10. sk points into key, so key
    // must stay alive and unchanged until the last signature is made.
    const std::string id = bytes(key->data() + 2, 8);
    const unsigned char* sk = key->data() + 10;

    std::array<unsigned char, crypto_sign_BYTES> sig{};
    if (legacy) {
        crypto_sign_detached(sig.data(), nullptr,
                             reinterpret_cast<const unsigned char*>(data->data()), data->size(),
                             sk);
    } else {
        // The 64-byte unkeyed hash is what gets signed here, so a verifier must hash the file the
        // same way first.
        std::array<unsigned char, 64> hash{};
        crypto_generichash(hash.data(), hash.size(),
                           reinterpret_cast<const unsigned char*>(data->data()), data->size(),
                           nullptr, 0);
        crypto_sign_detached(sig.data(), nullptr, hash.data(), hash.size(), sk);
    }
    // Fields are separated by tabs, and only the last path component is named: dist/app.tar.gz
    // becomes app.tar.gz.
    const std::string trusted =
        comment ? *comment
                : "timestamp:" + std::to_string(std::time(nullptr)) +
                      "\tfile:" + std::filesystem::path(file).filename().string() +
                      "\tversion:" + version;
    // The second signature covers the 64 raw signature bytes followed by the comment text, without
    // its "trusted comment: " prefix. This binds the comment to this signature, so neither can be
    // exchanged alone.
    const std::string global_input = bytes(sig.data(), sig.size()) + trusted;
    std::array<unsigned char, crypto_sign_BYTES> global{};
    crypto_sign_detached(global.data(), nullptr,
                         reinterpret_cast<const unsigned char*>(global_input.data()),
                         global_input.size(), sk);
    // Must come after the second signature, since sk points into this buffer. Unlike a plain
    // memset, sodium_memzero is not optimized away.
    sodium_memzero(key->data(), key->size());

    // The tag must agree with the branch taken above, as it tells the verifier whether to hash the
    // file. The id is copied from the secret file, so it matches the public key made with it.
    const std::string signature_file =
        "untrusted comment: signature from tovrin update key\n" +
        base64_encode(std::string(legacy ? "Ed" : "ED") + id + bytes(sig.data(), sig.size())) +
        "\ntrusted comment: " + trusted + "\n" +
        base64_encode(bytes(global.data(), global.size())) + "\n";
    std::cout << base64_encode(signature_file) << "\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Has to run before other libsodium calls. It returns 1 when already initialized, so only a
    // negative result is a failure.
    if (sodium_init() < 0) return 1;
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) return usage();
    const std::string command = args[0];
    std::string secret, version, file;
    std::optional<std::string> comment;
    bool legacy = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const auto& a = args[i];
        // Advances the loop's own i, so the value is not parsed again as an option. It is taken as
        // it stands, even if it begins with "--".
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= args.size()) return std::nullopt;
            return args[++i];
        };
        if (a == "--secret") {
            auto v = value();
            if (!v) return usage();
            secret = *v;
        } else if (a == "--version") {
            auto v = value();
            if (!v) return usage();
            version = *v;
        } else if (a == "--trusted-comment") {
            comment = value();
            if (!comment) return usage();
        } else if (a == "--legacy") {
            legacy = true;
        } else if (file.empty() && !a.starts_with("--")) {
            // Only one positional argument is accepted; a second one, like an unknown option, ends
            // in usage().
            file = a;
        } else {
            return usage();
        }
    }
    if (command == "keygen" && !secret.empty() && file.empty()) return keygen(secret);
    // comment is tested for presence, not content, so an empty trusted comment is accepted and
    // also makes --version unnecessary.
    if (command == "sign" && !secret.empty() && !file.empty() && (!version.empty() || comment))
        return sign(secret, version, legacy, comment, file);
    return usage();
}
