/*
 * Asks the configured endpoints for a release manifest and turns the first usable one into an
 * update record if its version is newer than the running one. Obtaining a checker validates the
 * options, so the check can rely on an HTTP client and an install folder. Endpoints are tried in
 * order, and some failures end the check while others let the next one be asked. Versions are
 * compared before a platform entry is looked up, so a missing platform matters only for a newer
 * release. Nothing but the manifest is fetched here.
 */
#include <fmt/format.h>
#include <fmt/ranges.h>

#include <cerrno>
#include <cstring>

#include "updater/facility.hpp"
#include "updater/manifest.hpp"
#include "updater/semver.hpp"

namespace kelpmoor_lib::updater {
namespace {

UpdateError fail(ErrorKind kind, std::string text) { return {kind, std::move(text)}; }

void replace_all(std::string& text, std::string_view pattern, std::string_view value) {
    for (std::size_t at = 0; (at = text.find(pattern, at)) != std::string::npos;) {
        text.replace(at, pattern.size(), value);
        // Moving past the inserted value keeps a value that contains the pattern from being
        // replaced again without end. The pattern must not be empty, since an empty one matches at
        // every position.
        at += value.size();
    }
}

// Controls, DEL, "+" and bytes above 0x7F become %XX.
std::string percent_encode(std::string_view text) {
    std::string out;
    // The unsigned type matters: with a signed char, bytes above 0x7F would be negative and count
    // as controls. "1.2.3+5" becomes "1.2.3%2B5"; a "%" already in the text passes unchanged.
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7f || c == '+' || c > 0x7f)
            out += fmt::format("%{:02X}", c);
        else
            out += static_cast<char>(c);
    }
    return out;
}

// The order is the order of preference: check takes the first key the manifest has, so the key
// with the bundle type must come before the general one.
std::vector<std::string> platform_keys() {
    std::vector<std::string> keys;
    if (kBundleType != "unknown")
        keys.push_back(fmt::format("{}-{}-{}", kTarget, kArch, kBundleType));
    keys.push_back(fmt::format("{}-{}", kTarget, kArch));
    return keys;
}

}  // namespace

std::string fill_template(std::string_view address, std::string_view current_version) {
    std::string out(address);
    const auto version = percent_encode(current_version);
    // Each placeholder is listed twice, since an address that has been through URL encoding
    // carries its braces as %7B and %7D. The table holds views, so version must be a named string
    // that outlives it.
    const std::pair<std::string_view, std::string_view> vars[] = {
        {"%7B%7Bcurrent_version%7D%7D", version},
        {"%7B%7Btarget%7D%7D", kTarget},
        {"%7B%7Barch%7D%7D", kArch},
        {"%7B%7Bbundle_type%7D%7D", kBundleType},
        {"{{current_version}}", version},
        {"{{target}}", kTarget},
        {"{{arch}}", kArch},
        {"{{bundle_type}}", kBundleType},
    };
    for (const auto& [pattern, value] : vars) replace_all(out, pattern, value);
    return out;
}

// The first missing option decides the error, so the order of these tests is visible to the
// caller.
std::expected<Checker, UpdateError> Checker::obtain(FacilityOptions options) {
    if (options.endpoints.empty())
        return std::unexpected(
            fail(ErrorKind::NoEndpoint, "Updater does not have any endpoints set."));
    if (options.pubkey.empty())
        return std::unexpected(
            fail(ErrorKind::NoPublicKey, "Updater does not have a public key set."));
    if (options.executable.empty())
        return std::unexpected(
            fail(ErrorKind::ProgramPath,
                 fmt::format("{} (os error {})", std::strerror(ENOENT), ENOENT)));
    // The parent folder later becomes the record's extract_folder, so a bare file name is refused
    // here.
    if (!options.executable.has_parent_path() || options.executable.parent_path().empty())
        return std::unexpected(
            fail(ErrorKind::NoInstallFolder, "Failed to determine updater package extract path."));
    if (!options.http) return std::unexpected(fail(ErrorKind::HttpClient, kNoHttpClient));
    return Checker(std::move(options));
}

std::expected<std::optional<UpdateRecord>, UpdateError> Checker::check() const {
    const HttpClient& client = *options_.http;
    // A client that cannot be had (its part of the program did not load) is no network
    // failure: the check says what is missing.
    if (auto ready = client.ready(); !ready)
        return std::unexpected(fail(ErrorKind::ClientUnavailable, std::move(ready.error())));
    // Holds the latest failure that still let another endpoint be asked. It is reported only if no
    // endpoint delivers a usable manifest.
    std::optional<UpdateError> remembered;
    std::optional<ParsedManifest> release;
    for (const auto& endpoint : options_.endpoints) {
        const auto filled = fill_template(endpoint, options_.current_version);
        auto url = client.parse_web_address(filled);
        // An address that does not parse ends the whole check; later endpoints are not asked.
        if (!url) return std::unexpected(fail(ErrorKind::InvalidEndpoint, url.error()));

        HttpOptions http;
        http.url = url->text;
        http.accept = "application/json";
        http.protocols = "https";
        http.connect_timeout = options_.limits.connect;
        http.stall_time = options_.limits.stall;
        http.total = options_.limits.manifest_total;
        http.max_body = options_.limits.manifest_cap;
        // One byte more than the cap, so a body within the cap never fills a chunk and reaches the
        // sink in one piece after the transfer has succeeded.
        http.chunk = static_cast<std::size_t>(options_.limits.manifest_cap) + 1;
        http.ca_file = options_.ca_file;
        std::string body;
        auto response = client.fetch(
            http, [&](std::string_view chunk, std::optional<uint64_t>) { body += chunk; }, true);
        // Size is tested before answered, because an oversized body can carry both marks and
        // should get the more exact error.
        if (!response && response.error().too_large)
            return std::unexpected(fail(ErrorKind::ManifestTooLarge,
                                        fmt::format("the release manifest is larger than {} bytes",
                                                    options_.limits.manifest_cap)));
        // A success answer whose body cannot be received ends the check; only an endpoint
        // that gave no answer at all lets the next one be asked.
        if (!response && response.error().answered)
            return std::unexpected(fail(ErrorKind::HttpClient, response.error().text));
        if (!response) {
            remembered = fail(ErrorKind::HttpClient, response.error().text);
            continue;
        }
        // 204 is the server's way to say there is no update. It ends the check without an error,
        // even if an earlier endpoint failed.
        if (response->status == 204) return std::nullopt;
        // Other statuses leave remembered untouched. If the first endpoint is unreachable and the
        // second answers 404, the first one's error is returned; if all answer 404, the result is
        // ReleaseNotFound.
        if (response->status < 200 || response->status > 299) continue;
        auto parsed = parse_manifest(body, client);
        // Parsing fails on two levels: an outer error ends the check, while an error held in the
        // manifest field only moves on to the next endpoint.
        if (!parsed) return std::unexpected(fail(ErrorKind::HttpClient, parsed.error()));
        if (!parsed->manifest) {
            remembered = fail(ErrorKind::InvalidRecord, parsed->manifest.error());
            continue;
        }
        remembered.reset();
        release = std::move(*parsed);
        break;
    }
    if (remembered) return std::unexpected(std::move(*remembered));
    if (!release)
        return std::unexpected(fail(ErrorKind::ReleaseNotFound,
                                    "Could not fetch a valid release JSON from the remote"));

    const Manifest& m = *release->manifest;
    auto current = parse_release_version(options_.current_version);
    if (!current) return std::unexpected(fail(ErrorKind::InvalidRecord, current.error()));
    // An equal or older release counts as no update, so a check never offers a downgrade.
    if (compare(m.version, *current) != std::strong_ordering::greater) return std::nullopt;

    WebAddress url;
    std::string signature;
    // Without a platforms object the manifest's own address and signature apply. Both are
    // dereferenced untested, so this relies on parse_manifest to supply them in that case.
    if (!m.platforms) {
        url = *m.url;
        signature = *m.signature;
    } else {
        const auto keys = platform_keys();
        const PlatformEntry* entry = nullptr;
        for (const auto& key : keys) {
            if (auto it = m.platforms->find(key); it != m.platforms->end()) {
                entry = &it->second;
                break;
            }
        }
        if (!entry) {
            std::vector<std::string> quoted;
            quoted.reserve(keys.size());
            for (const auto& key : keys) quoted.push_back(fmt::format("\"{}\"", key));
            return std::unexpected(
                fail(ErrorKind::NoPlatform,
                     fmt::format("None of the fallback platforms `[{}]` were found in the response "
                                 "`platforms` object",
                                 fmt::join(quoted, ", "))));
        }
        url = entry->url;
        signature = entry->signature;
    }

    UpdateRecord record;
    record.version = to_string(m.version);
    record.current_version = to_string(*current);
    record.target = std::string(kTarget);
    record.download_url = std::move(url);
    record.signature = std::move(signature);
    record.notes = m.notes;
    record.pub_date = m.pub_date;
    record.raw = std::move(release->raw);
    record.extract_folder = options_.executable.parent_path();
    record.executable = options_.executable;
    // The record is used after the checker is gone, so it takes the settings along. They are
    // passed by position: a field moved or added in FacilitySettings needs the same change here.
    record.settings = FacilitySettings{options_.endpoints,
                                       options_.pubkey,
                                       options_.require_signed_version,
                                       options_.install_mode,
                                       options_.app_name,
                                       options_.launch_args,
                                       options_.pre_exit_hook,
                                       true};
    return record;
}

}  // namespace kelpmoor_lib::updater
