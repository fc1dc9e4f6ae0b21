/*
 * Sends one request without a payload over a Unix socket and returns the payload of the reply. The
 * path is checked first, then the connected peer, and only then are bytes exchanged. The socket is
 * non-blocking: sending and receiving try at once and wait in poll only when the kernel has no
 * room or no data. All these waits share a single deadline, and each request opens its own
 * connection, closed again on return.
 */
#include "platform/wayland/i3_ipc.hpp"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "files/exclusive_file.hpp"

namespace kelpmoor_lib::platform::wayland {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view kMagic = "i3-ipc";
// Magic, payload length and message type: 6 + 2 × 4 = 14 bytes.
constexpr std::size_t kHeader = kMagic.size() + 2 * sizeof(uint32_t);
// GET_OUTPUTS for a dozen displays is a few KiB; a peer that claims more is not believed.
constexpr uint32_t kMaxReply = 1u << 20;

// Reads errno, so it has to be called before anything else can overwrite the failed call's value.
std::string system_error(std::string_view what) {
    return std::string(what) + ": " + std::strerror(errno);
}

// Waits until the socket is ready for `events` or the deadline passes.
std::expected<void, std::string> wait_ready(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        // Computed anew on each round, so a wait interrupted by a signal resumes with the time
        // that is left instead of the full bound.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        // The cast drops fractions, so less than 1 ms left already counts as expired. Stopping at
        // zero also keeps a negative timeout from poll, which would wait without end.
        if (left.count() <= 0) return std::unexpected(std::string("keine Antwort in der Zeit"));
        pollfd p{fd, events, 0};
        const int n = ::poll(&p, 1, static_cast<int>(left.count()));
        // Also true when poll reports only an error or hang-up; the caller's next send or recv
        // then meets the condition itself.
        if (n > 0) return {};
        if (n < 0 && errno != EINTR) return std::unexpected(system_error("poll"));
    }
}

std::expected<void, std::string> send_all(int fd, std::string_view bytes,
                                          Clock::time_point deadline) {
    while (!bytes.empty()) {
        // A stream socket may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a
        // closed peer into an EPIPE error; without it SIGPIPE could end the process.
        const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (auto ready = wait_ready(fd, POLLOUT, deadline); !ready) return ready;
            continue;
        }
        return std::unexpected(system_error("send"));
    }
    return {};
}

// Fills out completely or fails: a 14-byte header may arrive as 10 bytes and then 4. A size of 0
// succeeds without touching the socket, which is how an empty payload passes.
std::expected<void, std::string> receive_all(int fd, char* out, std::size_t size,
                                             Clock::time_point deadline) {
    while (size > 0) {
        const ssize_t n = ::recv(fd, out, size, 0);
        if (n > 0) {
            out += n;
            size -= static_cast<std::size_t>(n);
            continue;
        }
        // Zero means the peer closed the stream. Since size is still above 0 here, the reply is
        // incomplete.
        if (n == 0)
            return std::unexpected(std::string("die Verbindung endete mitten in der Antwort"));
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            if (auto ready = wait_ready(fd, POLLIN, deadline); !ready) return ready;
            continue;
        }
        return std::unexpected(system_error("recv"));
    }
    return {};
}

// The path names a socket of this user, not a link or another user's file put in its place.
std::expected<void, std::string> check_socket(const std::filesystem::path& socket) {
    struct stat st {};
    // lstat describes a symbolic link itself where stat would follow it, so a link fails the
    // socket test below.
    if (::lstat(socket.c_str(), &st) != 0) return std::unexpected(system_error(socket.string()));
    if (!S_ISSOCK(st.st_mode)) return std::unexpected(socket.string() + " ist kein Socket");
    if (st.st_uid != ::geteuid())
        return std::unexpected(socket.string() + " gehört einem anderen Benutzer");
    return {};
}

std::expected<files::UniqueFd, std::string> connect_to(const std::filesystem::path& socket) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string& path = socket.native();
    // Equality is refused too, because the terminating NUL needs a byte: with a sun_path of 108
    // bytes the longest path is 107.
    if (path.size() >= sizeof(address.sun_path))
        return std::unexpected(socket.string() + ": der Pfad ist zu lang");
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    // SOCK_NONBLOCK is what lets the deadline work; on a blocking socket send and recv could wait
    // past it.
    files::UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (fd.get() < 0) return std::unexpected(system_error("socket"));
    // A Unix socket connects at once or not at all (EAGAIN: its queue is full).
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
        return std::unexpected(system_error(socket.string()));
    // The path may have been swapped after the check: the peer itself must be ours too.
    ucred peer{};
    socklen_t length = sizeof(peer);
    if (::getsockopt(fd.get(), SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0)
        return std::unexpected(system_error("SO_PEERCRED"));
    if (peer.uid != ::geteuid())
        return std::unexpected(socket.string() + ": die Gegenseite läuft als anderer Benutzer");
    return fd;
}

}  // namespace

std::expected<std::string, std::string> i3_ipc_request(const std::filesystem::path& socket,
                                                       uint32_t type,
                                                       std::chrono::milliseconds bound) {
    // Fixed once before any work, so time spent sending is no longer available for receiving.
    const auto deadline = Clock::now() + bound;
    if (auto checked = check_socket(socket); !checked) return std::unexpected(checked.error());
    auto fd = connect_to(socket);
    if (!fd) return std::unexpected(fd.error());

    std::array<char, kHeader> header{};
    const uint32_t empty = 0;
    std::memcpy(header.data(), kMagic.data(), kMagic.size());
    // The length goes before the type, both copied in the machine's own byte order. The length is
    // 0 because no payload follows.
    std::memcpy(header.data() + kMagic.size(), &empty, sizeof(empty));
    std::memcpy(header.data() + kMagic.size() + sizeof(empty), &type, sizeof(type));
    if (auto sent = send_all(fd->get(), {header.data(), header.size()}, deadline); !sent)
        return std::unexpected(sent.error());

    // The request has been sent in full by now, so its buffer is reused for the reply's header,
    // which has the same layout.
    if (auto got = receive_all(fd->get(), header.data(), header.size(), deadline); !got)
        return std::unexpected(got.error());
    if (std::string_view(header.data(), kMagic.size()) != kMagic)
        return std::unexpected(std::string("die Antwort ist nicht im i3-ipc-Format"));
    uint32_t length = 0;
    uint32_t reply_type = 0;
    std::memcpy(&length, header.data() + kMagic.size(), sizeof(length));
    std::memcpy(&reply_type, header.data() + kMagic.size() + sizeof(length), sizeof(reply_type));
    // A reply of another type would carry a different payload, so it is refused before its length
    // is used.
    if (reply_type != type)
        return std::unexpected("die Antwort hat den Typ " + std::to_string(reply_type) + " statt " +
                               std::to_string(type));
    // Checked before the string is allocated, since the length comes from the peer and could ask
    // for up to 4 GiB. Exactly 1 MiB still passes.
    if (length > kMaxReply)
        return std::unexpected("die Antwort ist zu lang (" + std::to_string(length) + " Bytes)");
    std::string payload(length, '\0');
    if (auto got = receive_all(fd->get(), payload.data(), payload.size(), deadline); !got)
        return std::unexpected(got.error());
    return payload;
}

}  // namespace kelpmoor_lib::platform::wayland
