#pragma once
// The update facility: a checker built from the updater's configuration asks the release
// channel for its manifest; the installer downloads, verifies and puts the new executable in
// place. Each request is a transfer of its own on the configured client and shares nothing
// with another.

#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "updater/http_client.hpp"
#include "updater/update_error.hpp"
#include "updater/update_record.hpp"

namespace kelpmoor_lib::updater {

// Bounds of every request; the defaults are the release's.
struct Limits {
    std::chrono::seconds connect{30};
    std::chrono::seconds stall{60};
    std::chrono::seconds manifest_total{120};
    uint64_t manifest_cap = 1 << 20;
    uint64_t download_cap = uint64_t{256} << 20;
    std::size_t chunk = 256 * 1024;
};

struct FacilityOptions {
    std::vector<std::string> endpoints;
    std::string pubkey;
    bool require_signed_version = true;
    std::string current_version;  // the running program's
    std::string app_name;
    // The file to replace: the path saved at start (empty when it could not be told).
    std::filesystem::path executable;
    std::string ca_file;  // test builds only; empty: the system's certificates
    Limits limits;
    // Every request and address goes through it; none: checks and installations fail.
    std::shared_ptr<const HttpClient> http;
};

inline constexpr std::string_view kTarget = "linux";
inline constexpr std::string_view kArch = "x86_64";
// Our executable is none of the installer kinds a manifest may name.
inline constexpr std::string_view kBundleType = "unknown";

class Checker {
  public:
    // Fails without a request when the configuration lists no endpoint, has no public key, or
    // the running program's path or folder cannot be told, or when it names no HTTP client.
    static std::expected<Checker, UpdateError> obtain(FacilityOptions options);

    // The newer release, none, or the failure; a client that cannot make requests is an
    // HttpClient failure with its text.
    std::expected<std::optional<UpdateRecord>, UpdateError> check() const;

  private:
    explicit Checker(FacilityOptions options) : options_(std::move(options)) {}
    FacilityOptions options_;
};

// {{current_version}}, {{target}}, {{arch}} and {{bundle_type}}, also percent-encoded.
std::string fill_template(std::string_view address, std::string_view current_version);

// Download progress: a chunk's length and the response's length (none when not announced).
using Progress = std::function<void(uint64_t chunk, std::optional<uint64_t> total)>;

// Downloads (on the options' client, with their limits and CA file) and verifies the record's
// file in memory; only a verified ELF64 x86-64 executable replaces the record's executable, and
// the previous one is kept beside it for the restart. On failure the target is untouched and no
// file is left.
std::expected<Installed, UpdateError> download_and_install(const UpdateRecord& record,
                                                           const FacilityOptions& options,
                                                           const Progress& progress);

// Puts the previous program back over the installed one (a quit came before the restart into
// it): the executable is again what ran before the installation. Any thread.
std::expected<void, UpdateError> put_back(const Installed& installed);

// Removes what a cut installation of this executable left beside it: its temp and kept files
// (".<name>.update" and ".<name>.update-*"). Anything else in the folder stays. Any thread.
void remove_leftovers(const std::filesystem::path& executable);

}  // namespace kelpmoor_lib::updater
