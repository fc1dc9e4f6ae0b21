#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "files/whole_file.hpp"
#include "updater/facility.hpp"
#include "updater/http_client.hpp"
#include "updater/minisign.hpp"

namespace kelpmoor_lib::updater {
namespace fs = std::filesystem;
namespace {

UpdateError os_error(int code, const std::filesystem::path* path = nullptr) {
    auto text = fmt::format("{} (os error {})", std::strerror(code), code);
    if (path) text += fmt::format(" at path {}", path->string());
    return {ErrorKind::File, std::move(text)};
}

// The payload must run here: an ELF64 little-endian x86-64 executable or shared object.
bool runnable_here(std::string_view bytes) {
    if (bytes.size() < 64) return false;
    const auto byte = [&](std::size_t i) { return static_cast<uint8_t>(bytes[i]); };
    if (bytes.substr(0, 4) !=
            "\x7f"
            "ELF" ||
        byte(4) != 2 || byte(5) != 1)
        return false;
    const unsigned type = byte(16) | byte(17) << 8;
    const unsigned machine = byte(18) | byte(19) << 8;
    return (type == 2 || type == 3) && machine == 62;
}

// Every file an installation puts beside the executable begins with this.
std::string leftover_prefix(const fs::path& target) {
    return "." + target.filename().string() + ".update";
}

// The target's mode, written through a temp file beside it (a rename across file systems is not
// atomic) and renamed over the running file (writing it would fail "Text file busy"). The temp
// file's name is random and made exclusively, never through a link: whoever else may write the
// folder can neither guess it nor point it elsewhere. The previous program stays under a second
// name (a hard link, which never follows a link planted there) until the new one has started.
// Any failure leaves the target as it was and nothing beside it; what a cut install left goes
// at the next start (remove_leftovers).
std::expected<Installed, UpdateError> replace_executable(const fs::path& target,
                                                         std::string_view bytes) {
    struct stat st {};
    if (::stat(target.c_str(), &st) != 0) return std::unexpected(os_error(errno, &target));
    // Before the rename it is the folder that refused (a packaged copy's, say).
    const fs::path folder = target.parent_path();
    const Installed installed{target, folder / (leftover_prefix(target) + "-previous")};
    ::unlink(installed.previous.c_str());
    if (::link(target.c_str(), installed.previous.c_str()) != 0)
        return std::unexpected(os_error(errno, &folder));
    bool renaming = false;
    files::ReplaceOptions options;
    options.temp_prefix = leftover_prefix(target) + "-";
    options.before_rename = [&] { renaming = true; };
    const auto replaced = files::replace_file(
        target, {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}, options);
    if (replaced) return installed;
    ::unlink(installed.previous.c_str());
    return std::unexpected(os_error(replaced.error().value(), renaming ? &target : &folder));
}

}  // namespace

std::expected<Installed, UpdateError> download_and_install(const UpdateRecord& record,
                                                           const FacilityOptions& options,
                                                           const Progress& progress) {
    if (!options.http) return std::unexpected(UpdateError{ErrorKind::HttpClient, kNoHttpClient});
    const Limits& limits = options.limits;
    HttpOptions http;
    http.url = record.download_url.text;
    http.accept = "application/octet-stream";
    // The signature covers the file, so plain http is as good; file:// and others are refused.
    http.protocols = "https,http";
    http.connect_timeout = limits.connect;
    http.stall_time = limits.stall;
    http.max_body = limits.download_cap;
    http.chunk = limits.chunk;
    http.ca_file = options.ca_file;
    std::string bytes;
    auto response = http_get(
        *options.http, http,
        [&](std::string_view chunk, std::optional<uint64_t> total) {
            progress(chunk.size(), total);
            bytes.append(chunk);
        },
        true);
    if (!response) return std::unexpected(UpdateError{ErrorKind::HttpClient, response.error()});
    if (response->status < 200 || response->status > 299)
        return std::unexpected(
            UpdateError{ErrorKind::DownloadRefused,
                        fmt::format("`Download request failed with status: {} {}`",
                                    response->status, reason_phrase(response->status))});

    if (auto verified = verify_download(record.settings.pubkey, record.signature, bytes,
                                        record.version, record.settings.require_signed_version);
        !verified)
        return std::unexpected(std::move(verified.error()));
    if (!runnable_here(bytes))
        return std::unexpected(
            UpdateError{ErrorKind::InvalidInstaller, "invalid updater binary format"});
    return replace_executable(record.executable, bytes);
}

std::expected<void, UpdateError> put_back(const Installed& installed) {
    // One rename: the executable is the new program or the previous one, never missing.
    if (std::rename(installed.previous.c_str(), installed.executable.c_str()) != 0)
        return std::unexpected(os_error(errno, &installed.executable));
    return {};
}

void remove_leftovers(const fs::path& executable) {
    if (executable.empty()) return;
    const auto prefix = leftover_prefix(executable);
    std::error_code ec;
    for (fs::directory_iterator it(executable.parent_path(), ec), end; !ec && it != end;
         it.increment(ec)) {
        const auto name = it->path().filename().string();
        if (name != prefix && !name.starts_with(prefix + "-")) continue;
        // Whatever stands under our names goes (a link planted there too, never its target);
        // the program never makes a folder there, and a folder's content is not ours.
        std::error_code kind;
        if (it->symlink_status(kind).type() != fs::file_type::directory && !kind)
            ::unlink(it->path().c_str());
    }
}

}  // namespace kelpmoor_lib::updater
