// The "new version" of the update test: reports the end of its setup as the program does,
// writes its PID, its arguments and its open descriptors (one per line, after "fds") to
// $TOVRIN_PAYLOAD_OUT, then exits 0. With TOVRIN_PAYLOAD_FAILS set it is a release that
// cannot start: it writes the file, reports nothing and exits 1.
#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
    const char* out_path = std::getenv("TOVRIN_PAYLOAD_OUT");
    if (!out_path) return 2;
    const bool fails = std::getenv("TOVRIN_PAYLOAD_FAILS") != nullptr;
    if (const char* report = std::getenv("TOVRIN_UPDATE_REPORT_FD"); report && !fails) {
        const int fd = std::atoi(report);
        (void)!write(fd, "r", 1);
        close(fd);
    }
    std::string text = "pid " + std::to_string(getpid()) + "\n";
    for (int i = 1; i < argc; ++i) text += std::string("arg ") + argv[i] + "\n";
    if (DIR* dir = opendir("/proc/self/fd")) {
        const int own = dirfd(dir);
        while (dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name == "." || name == ".." || std::stoi(name) == own) continue;
            char target[512] = {};
            const auto n = readlink(("/proc/self/fd/" + name).c_str(), target, sizeof target - 1);
            text += "fd " + name + " " +
                    std::string(target, n > 0 ? static_cast<std::size_t>(n) : 0) + "\n";
        }
        closedir(dir);
    }
    const std::string temp = std::string(out_path) + ".tmp";
    std::ofstream(temp) << text;
    std::rename(temp.c_str(), out_path);
    return fails ? 1 : 0;
}
