#include "instance/request.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace kelpmoor_lib::instance {
namespace {

bool regular(const struct stat& st) { return S_ISREG(st.st_mode); }

// Longer than any token a desktop makes (an X11 startup id with host, program and time).
constexpr std::size_t kTokenLimit = 512;

}  // namespace

bool plain_token(std::string_view token) {
    return !token.empty() && token.size() <= kTokenLimit &&
           std::ranges::all_of(token, [](char c) { return c > ' ' && c < 0x7f; });
}

std::string launch_token(const char* xdg_activation_token, const char* desktop_startup_id) {
    for (const char* token : {xdg_activation_token, desktop_startup_id})
        if (token != nullptr && plain_token(token)) return token;
    return {};
}

std::expected<Request, std::string> accept_action(std::string_view id,
                                                  std::string_view activation_token) {
    auto action = action::parse_action(id);
    if (!action) return std::unexpected("Unbekannte Aktion: " + std::string(id));
    if (!activation_token.empty() && !plain_token(activation_token))
        return std::unexpected(std::string("Ungültiges Aktivierungstoken"));
    return RunAction{*action, std::string(activation_token)};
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
