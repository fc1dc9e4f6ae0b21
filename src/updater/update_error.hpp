#pragma once
// A failure of the update facility: its kind and its English display text.

#include <string>

namespace kelpmoor_lib::updater {

enum class ErrorKind {
    ReleaseNotFound,
    HttpClient,
    NoEndpoint,
    NoPublicKey,
    ProgramPath,
    NoInstallFolder,
    InvalidEndpoint,
    InvalidRecord,
    NoPlatform,
    DownloadRefused,
    Base64,
    SignatureText,
    Signature,
    SignedVersionMismatch,
    SignedVersionMissing,
    InvalidInstaller,
    File,
    ManifestTooLarge,
    Restart,            // the new program did not start; the previous one runs again
    ClientUnavailable,  // the HTTP client could not be had (German text: which part is missing)
};

struct UpdateError {
    ErrorKind kind;
    std::string text;
};

// The check's German failure text: two kinds have their own, every other one follows a prefix.
std::string update_error_message(UpdateError error);

// The installation's German failure text.
std::string install_error_message(const UpdateError& error);

}  // namespace kelpmoor_lib::updater
