#pragma once
// What the updater's tests and its benchmark share about a release on the loopback HTTPS server
// (tests/updater/https_server.py): shell commands, and keys and signatures made by update-sign
// (KM_UPDATE_SIGN names the program).

#include <filesystem>
#include <string>

#include "fakes/command_output.hpp"
#include "fakes/temp_folder.hpp"

namespace kelpmoor_test::release {

// The command's standard output, its trailing newlines cut.
inline std::string run(const std::string& command) {
    std::string out = command_output(command);
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

inline std::string quoted(const std::filesystem::path& p) { return "'" + p.string() + "'"; }

// A new key pair with its secret key in the file; returns the public key.
inline std::string keygen(const std::filesystem::path& secret) {
    return run(std::string(KM_UPDATE_SIGN) + " keygen --secret " + quoted(secret));
}

// The file's signature by the secret key; args go to update-sign, e.g. "--version 0.4.1".
inline std::string sign(const std::filesystem::path& secret, const std::string& args,
                        const std::filesystem::path& file) {
    return run(std::string(KM_UPDATE_SIGN) + " sign --secret " + quoted(secret) + " " + args + " " +
               quoted(file));
}

// The address of the server started on this state folder.
inline std::string server_base(const std::filesystem::path& state) {
    return "https://127.0.0.1:" + read_text(state / "port");
}

}  // namespace kelpmoor_test::release
