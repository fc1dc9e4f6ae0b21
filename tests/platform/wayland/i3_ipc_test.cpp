// The IPC client against a fake compositor socket: the request's framing, replies framed right
// and wrong, a peer that never answers, and sockets that are not ours.
#include "platform/wayland/i3_ipc.hpp"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <thread>

#include "fakes/temp_folder.hpp"

namespace kelpmoor_lib::platform::wayland {
namespace {

using namespace std::chrono_literals;

std::string frame(std::string_view magic, uint32_t length, uint32_t type) {
    std::string bytes(magic);
    bytes.append(reinterpret_cast<const char*>(&length), sizeof(length));
    bytes.append(reinterpret_cast<const char*>(&type), sizeof(type));
    return bytes;
}

int bound_socket(const std::filesystem::path& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
        ADD_FAILURE() << "bind: " << std::strerror(errno);
    return fd;
}

// Accepts one connection, keeps the request's header, answers with `reply` and then, when
// `hold` is set, keeps the connection open until the client closes it.
class FakeCompositor {
  public:
    FakeCompositor(std::string reply, bool hold)
        : listener_(bound_socket(path())), reply_(std::move(reply)), hold_(hold) {
        ::listen(listener_, 1);
        thread_ = std::thread([this] { serve(); });
    }
    ~FakeCompositor() {
        served();
        ::close(listener_);
    }
    FakeCompositor(const FakeCompositor&) = delete;
    FakeCompositor& operator=(const FakeCompositor&) = delete;

    std::filesystem::path path() const { return folder_ / "ipc.sock"; }
    // Ends the fake once the client is done; the request's header as it came.
    std::string served() {
        if (thread_.joinable()) {
            ::shutdown(listener_, SHUT_RDWR);  // wakes an accept that got no client
            thread_.join();
        }
        return request_;
    }

  private:
    void serve() {
        const int client = ::accept(listener_, nullptr, nullptr);
        if (client < 0) return;
        char header[14];
        std::size_t got = 0;
        while (got < sizeof(header)) {
            const ssize_t n = ::recv(client, header + got, sizeof(header) - got, 0);
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        request_.assign(header, got);
        ::send(client, reply_.data(), reply_.size(), MSG_NOSIGNAL);
        char byte;
        if (hold_)
            while (::recv(client, &byte, 1, 0) > 0) {
            }
        ::close(client);
    }

    kelpmoor_test::TempFolder folder_;
    int listener_;
    std::string reply_;
    bool hold_;
    std::string request_;
    std::thread thread_;
};

TEST(I3Ipc, RepliesFromTheCompositor) {
    const std::string outputs = R"([{"name":"HEADLESS-1","focused":true}])";
    const auto size = static_cast<uint32_t>(outputs.size());
    struct Case {
        const char* what;
        std::string reply;
        bool hold;
        std::optional<std::string> payload;  // none: the call fails
    } cases[] = {
        {"a framed reply", frame("i3-ipc", size, 3) + outputs, false, outputs},
        {"an empty payload", frame("i3-ipc", 0, 3), false, ""},
        {"another magic", frame("i3-IPC", size, 3) + outputs, false, std::nullopt},
        {"a reply of another type", frame("i3-ipc", size, 4) + outputs, false, std::nullopt},
        {"cut short", frame("i3-ipc", 100, 3) + "[{", false, std::nullopt},
        {"a header cut short", "i3-ip", false, std::nullopt},
        {"two MiB", frame("i3-ipc", 2u << 20, 3) + std::string(2u << 20, ' '), false, std::nullopt},
        {"never answers", "", true, std::nullopt},
        {"half a reply, then silence", frame("i3-ipc", 100, 3) + "[{", true, std::nullopt},
    };
    for (const auto& c : cases) {
        FakeCompositor compositor(c.reply, c.hold);
        const auto reply = i3_ipc_request(compositor.path(), kI3GetOutputs, 200ms);
        EXPECT_EQ(compositor.served(), frame("i3-ipc", 0, 3)) << c.what;
        if (c.payload) {
            ASSERT_TRUE(reply.has_value()) << c.what << ": " << reply.error();
            EXPECT_EQ(*reply, *c.payload) << c.what;
        } else {
            EXPECT_FALSE(reply.has_value()) << c.what;
        }
    }
}

TEST(I3Ipc, OnlyASocketOfThisUserIsAsked) {
    kelpmoor_test::TempFolder folder;
    kelpmoor_test::write_text(folder / "file", "i3-ipc");
    const auto missing = i3_ipc_request(folder / "missing", kI3GetOutputs, 200ms);
    EXPECT_FALSE(missing.has_value());
    const auto file = i3_ipc_request(folder / "file", kI3GetOutputs, 200ms);
    ASSERT_FALSE(file.has_value());
    EXPECT_NE(file.error().find("kein Socket"), std::string::npos) << file.error();
    // A link to a socket is not followed: the variable must name the socket itself.
    FakeCompositor compositor(frame("i3-ipc", 0, 3), false);
    std::filesystem::create_symlink(compositor.path(), folder / "link");
    EXPECT_FALSE(i3_ipc_request(folder / "link", kI3GetOutputs, 200ms).has_value());
    EXPECT_TRUE(i3_ipc_request(compositor.path(), kI3GetOutputs, 200ms).has_value());
}

// Another user's socket, or a socket of ours whose listener runs as another user, could answer
// anything: neither is asked. Only root can make such sockets here.
TEST(I3Ipc, AnotherUsersSocketOrPeerIsRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    constexpr uid_t kOther = 65534;
    kelpmoor_test::TempFolder folder;

    const int theirs = bound_socket(folder / "theirs.sock");
    ::listen(theirs, 1);
    ASSERT_EQ(::chown((folder / "theirs.sock").c_str(), kOther, kOther), 0);
    const auto owned = i3_ipc_request(folder / "theirs.sock", kI3GetOutputs, 200ms);
    ASSERT_FALSE(owned.has_value());
    EXPECT_NE(owned.error().find("anderen Benutzer"), std::string::npos) << owned.error();
    ::close(theirs);

    // The file is ours, the listener another user's: it listens only after dropping to them.
    const int ours = bound_socket(folder / "ours.sock");
    int ready[2];  // the child says it listens
    int done[2];   // closed by the parent when it has asked
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(done), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(ready[0]);
        ::close(done[1]);
        if (::setgid(kOther) != 0) _exit(2);
        if (::setuid(kOther) != 0) _exit(3);
        if (::listen(ours, 1) != 0) _exit(4);
        char byte = 1;
        (void)!::write(ready[1], &byte, 1);
        (void)!::read(done[0], &byte, 1);
        _exit(0);
    }
    ::close(ready[1]);
    ::close(done[0]);
    char byte = 0;
    const ssize_t started = ::read(ready[0], &byte, 1);
    const auto peer = i3_ipc_request(folder / "ours.sock", kI3GetOutputs, 200ms);
    ::close(done[1]);
    ::close(ready[0]);
    ::close(ours);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_EQ(started, 1) << "the other user's listener did not start: " << status;
    ASSERT_FALSE(peer.has_value());
    EXPECT_NE(peer.error().find("anderer Benutzer"), std::string::npos) << peer.error();
}

}  // namespace
}  // namespace kelpmoor_lib::platform::wayland
