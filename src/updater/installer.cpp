#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "updater/facility.hpp"
#include "updater/http_client.hpp"
#include "updater/minisign.hpp"

namespace kelpmoor_lib::updater {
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

class TempFile {
  public:
    ~TempFile() {
        if (fd_ >= 0) ::close(fd_);
        if (!path_.empty()) ::unlink(path_.c_str());
    }
    std::expected<void, UpdateError> create(const std::filesystem::path& beside) {
        auto pattern =
            (beside.parent_path() / ("." + beside.filename().string() + ".update-XXXXXX")).string();
        fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (fd_ < 0) {
            // The folder is what refused (a packaged copy's, say); the random name never existed.
            const int e = errno;
            const std::filesystem::path folder = beside.parent_path();
            return std::unexpected(os_error(e, &folder));
        }
        path_ = pattern;
        return {};
    }
    int fd() const { return fd_; }
    const std::filesystem::path& path() const { return path_; }
    // After the rename the name belongs to the target.
    void release() { path_.clear(); }

  private:
    int fd_ = -1;
    std::filesystem::path path_;
};

std::expected<void, UpdateError> write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const auto n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(os_error(errno));
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
}

// Temp file beside the target (a rename across file systems is not atomic), the target's mode,
// fsync, rename over the running file (writing it would fail "Text file busy"), fsync the
// folder. Any failure removes the temp file and leaves the target as it was.
std::expected<void, UpdateError> replace_executable(const std::filesystem::path& target,
                                                    std::string_view bytes) {
    struct stat st {};
    if (::stat(target.c_str(), &st) != 0) return std::unexpected(os_error(errno, &target));
    TempFile temp;
    if (auto made = temp.create(target); !made) return made;
    if (auto written = write_all(temp.fd(), bytes); !written) return written;
    if (::fchmod(temp.fd(), st.st_mode & 07777) != 0) return std::unexpected(os_error(errno));
    if (::fsync(temp.fd()) != 0) return std::unexpected(os_error(errno));
    if (::rename(temp.path().c_str(), target.c_str()) != 0)
        return std::unexpected(os_error(errno, &target));
    temp.release();
    const auto folder = target.parent_path();
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        // The new file is in place; a folder that cannot be synced changes nothing now.
        ::fsync(dir);
        ::close(dir);
    }
    return {};
}

}  // namespace

std::expected<void, UpdateError> download_and_install(const UpdateRecord& record,
                                                      const Limits& limits,
                                                      const std::string& ca_file,
                                                      const Progress& progress) {
    HttpOptions http;
    http.url = record.download_url.text;
    http.accept = "application/octet-stream";
    // The signature covers the file, so plain http is as good; file:// and others are refused.
    http.protocols = "https,http";
    http.connect_timeout = limits.connect;
    http.stall_time = limits.stall;
    http.max_body = limits.download_cap;
    http.chunk = limits.chunk;
    http.ca_file = ca_file;
    std::string bytes;
    auto response = http_get(
        http,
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
        return verified;
    if (!runnable_here(bytes))
        return std::unexpected(
            UpdateError{ErrorKind::InvalidInstaller, "invalid updater binary format"});
    return replace_executable(record.executable, bytes);
}

}  // namespace kelpmoor_lib::updater
