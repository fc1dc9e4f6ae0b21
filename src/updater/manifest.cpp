/*
 * Reads a manifest body in three passes: a syntax walk over the whole text, a parse into a generic
 * JSON value, and a field-by-field reading into a Manifest. The last pass pulls from one
 * wire::Source that read_manifest hands down to read_platforms and read_entry, so a branch reads
 * or skips the value of its key before the next key is asked for. Syntax faults fail the call,
 * while a well-formed body that does not fit a manifest leaves its description inside the result.
 */
#include "updater/manifest.hpp"

#include <fmt/format.h>

#include "wire/text_source.hpp"

namespace kelpmoor_lib::updater {
namespace {

using wire::Kind;

// The reader's messages end with their position; a manifest's description goes without.
std::string without_position(std::string message) {
    if (auto at = message.rfind(" at line "); at != std::string::npos) message.resize(at);
    return message;
}

// Declares `var` in the surrounding scope and leaves the function with the trimmed error on
// failure. It expands to two statements, so it needs a braced block, a fresh name there and a
// function whose std::expected carries a string error.
#define KM_TRY(var, expr) \
    auto var = (expr);    \
    if (!var) return std::unexpected(without_position(std::move(var.error())))

// A string, or none for null.
std::expected<std::optional<std::string>, std::string> optional_string(wire::Source& s) {
    KM_TRY(kind, s.peek());
    if (*kind == Kind::Null) {
        KM_TRY(skipped, s.skip());
        return std::nullopt;
    }
    if (*kind != Kind::String)
        return std::unexpected(without_position(wire::invalid_type(s, *kind, "a string")));
    KM_TRY(scalar, s.scalar());
    return std::move(scalar->text);
}

std::expected<std::optional<WebAddress>, std::string> optional_url(wire::Source& s,
                                                                   const HttpClient& urls) {
    KM_TRY(text, optional_string(s));
    if (!*text) return std::nullopt;
    KM_TRY(url, urls.parse_web_address(**text));
    return std::move(*url);
}

std::string duplicate(std::string_view key) { return fmt::format("duplicate field `{}`", key); }

// Seen-flags for the listed keys of one object.
struct Seen {
    // Views, not copies: what is passed to first() must outlive this object, so the callers pass
    // literals.
    std::vector<std::string_view> keys;
    bool first(std::string_view key) {
        for (auto k : keys)
            if (k == key) return false;
        keys.push_back(key);
        return true;
    }
};

// A null `url` or `signature` ends as a missing field, since its optional stays empty. It still
// marks the key as seen, so a null `url` followed by a second `url` fails as a duplicate.
std::expected<PlatformEntry, std::string> read_entry(wire::Source& s, const HttpClient& urls) {
    KM_TRY(kind, s.peek());
    if (*kind != Kind::Object)
        return std::unexpected(
            without_position(wire::invalid_type(s, *kind, "struct ReleaseManifestPlatform")));
    KM_TRY(entered, s.enter_object());
    std::optional<WebAddress> url;
    std::optional<std::string> signature;
    Seen seen;
    while (true) {
        KM_TRY(key, s.next_key());
        if (!*key) break;
        if (**key == "url" || **key == "signature") {
            const std::string_view listed = **key == "url" ? "url" : "signature";
            if (!seen.first(listed)) return std::unexpected(duplicate(listed));
            if (listed == "url") {
                KM_TRY(value, optional_url(s, urls));
                url = std::move(*value);
            } else {
                KM_TRY(value, optional_string(s));
                signature = std::move(*value);
            }
        } else {
            KM_TRY(skipped, s.skip());
        }
    }
    if (!url) return std::unexpected(std::string("missing field `url`"));
    if (!signature) return std::unexpected(std::string("missing field `signature`"));
    return PlatformEntry{std::move(*url), std::move(*signature)};
}

// Expects an object; read_manifest has peeked at the kind. One faulty entry fails the whole
// manifest, even when it belongs to another platform.
std::expected<std::map<std::string, PlatformEntry>, std::string> read_platforms(
    wire::Source& s, const HttpClient& urls) {
    KM_TRY(entered, s.enter_object());
    std::map<std::string, PlatformEntry> out;
    while (true) {
        KM_TRY(key, s.next_key());
        if (!*key) break;
        KM_TRY(entry, read_entry(s, urls));
        // A platform name that occurs twice is no error, unlike a listed field: the later entry
        // replaces the earlier one.
        out.insert_or_assign(std::move(**key), std::move(*entry));
    }
    return out;
}

std::expected<Manifest, std::string> read_manifest(wire::Source& s, const HttpClient& urls) {
    KM_TRY(kind, s.peek());
    if (*kind != Kind::Object)
        return std::unexpected(
            without_position(wire::invalid_type(s, *kind, "struct RemoteRelease")));
    KM_TRY(entered, s.enter_object());
    Manifest m;
    std::optional<std::string> version;
    Seen seen;
    while (true) {
        KM_TRY(key, s.next_key());
        if (!*key) break;
        // The listed keys as literals (the seen-list outlives the key); `name` is another key
        // for `version`.
        static constexpr std::string_view kListed[] = {"version",   "notes", "pub_date",
                                                       "platforms", "url",   "signature"};
        // Stays empty for a key outside the list, which is then skipped and may repeat.
        std::string_view listed;
        for (auto candidate : kListed)
            if (**key == candidate) listed = candidate;
        // With one seen-flag for both, an object holding `version` and `name` fails with
        // "duplicate field `version`".
        if (**key == "name") listed = kListed[0];
        if (!listed.empty() && !seen.first(listed)) return std::unexpected(duplicate(listed));
        if (listed == "version") {
            KM_TRY(value, optional_string(s));
            version = std::move(*value);
        } else if (listed == "notes") {
            KM_TRY(value, optional_string(s));
            m.notes = std::move(*value);
        } else if (listed == "pub_date") {
            KM_TRY(value, optional_string(s));
            if (*value) {
                auto date = parse_rfc3339(**value);
                if (!date)
                    return std::unexpected(
                        fmt::format("invalid value for `pub_date`: {}", date.error()));
                m.pub_date = *date;
            }
        } else if (listed == "platforms") {
            KM_TRY(pk, s.peek());
            if (*pk == Kind::Null) {
                KM_TRY(skipped, s.skip());
            } else if (*pk != Kind::Object) {
                return std::unexpected(without_position(wire::invalid_type(s, *pk, "a map")));
            } else {
                KM_TRY(platforms, read_platforms(s, urls));
                m.platforms = std::move(*platforms);
            }
        } else if (listed == "url") {
            KM_TRY(value, optional_url(s, urls));
            m.url = std::move(*value);
        } else if (listed == "signature") {
            KM_TRY(value, optional_string(s));
            m.signature = std::move(*value);
        } else {
            KM_TRY(skipped, s.skip());
        }
    }
    if (!version) return std::unexpected(std::string("missing field `version`"));
    auto parsed = parse_release_version(*version);
    if (!parsed) return std::unexpected(parsed.error());
    m.version = std::move(*parsed);
    // Checked after the loop because keys may come in any order. An object under `platforms`, even
    // an empty one, lifts the demand for a top-level address and signature; when it is absent or
    // null, both are required.
    if (!m.platforms) {
        if (!m.url)
            return std::unexpected(
                std::string("the `url` field was not set on the updater response"));
        if (!m.signature)
            return std::unexpected(
                std::string("the `signature` field was not set on the updater response"));
    }
    return m;
}

#undef KM_TRY

}  // namespace

std::expected<ParsedManifest, std::string> parse_manifest(std::string_view body,
                                                          const HttpClient& urls) {
    {
        // Errors of this pass keep their position, unlike those of read_manifest.
        wire::TextSource whole(body);
        if (auto value = whole.skip(); !value) return std::unexpected(value.error());
        if (auto end = whole.finish(); !end) return std::unexpected(end.error());
    }
    ParsedManifest out;
    // With exceptions turned off, a failure yields a discarded value instead of a throw.
    out.raw = nlohmann::json::parse(body, nullptr, false);
    // A new source, as the first has run to the end. A mismatch found here is stored, not
    // returned, so the caller still gets `raw`.
    wire::TextSource source(body);
    out.manifest = read_manifest(source, urls);
    return out;
}

}  // namespace kelpmoor_lib::updater
