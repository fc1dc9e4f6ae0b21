#pragma once
// What a shell command writes to its standard output, every byte of it (an image too).

#include <cstdio>
#include <string>

namespace kelpmoor_test {

inline std::string command_output(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buf[65536];
        while (std::size_t n = fread(buf, 1, sizeof buf, pipe)) out.append(buf, n);
        pclose(pipe);
    }
    return out;
}

}  // namespace kelpmoor_test
