#include "instance/request.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelpmoor_lib::instance {
namespace {

bool regular(const struct stat& st) { return S_ISREG(st.st_mode); }

}  // namespace

std::expected<Request, std::string> accept_action(std::string_view id) {
    if (auto action = action::parse_action(id)) return RunAction{*action};
    return std::unexpected("Unbekannte Aktion: " + std::string(id));
}

std::expected<Request, std::string> accept_path(std::string_view path) {
    const std::string text(path);
    const auto refused = [&] { return std::unexpected(text + ": Datei ist kein lesbares Bild"); };
    if (text.empty() || text.find('\0') != std::string::npos || text.front() != '/')
        return refused();
    // Only a regular file is opened at all: opening a device or a FIFO may block or act.
    struct stat st {};
    if (::stat(text.c_str(), &st) != 0 || !regular(st)) return refused();
    const int fd = ::open(text.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return refused();
    // The name may have been pointed elsewhere between the two looks.
    const bool still_regular = ::fstat(fd, &st) == 0 && regular(st);
    ::close(fd);
    if (!still_regular) return refused();
    return OpenImage{std::filesystem::path(text)};
}

}  // namespace kelpmoor_lib::instance
