// The updater's pure pieces: version order, dates, the manifest reader, the texts, Base64,
// the content length, the background cycle on a fake clock, what a cut install left, and the
// way back from a new program that cannot be started; the libcurl the client is built on.
#include <curl/curl.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <csignal>
#include <deque>
#include <mutex>
#include <thread>

#include "fakes/temp_folder.hpp"
#include "updater/background.hpp"
#include "updater/curl_http.hpp"
#include "updater/facility.hpp"
#include "updater/http_client.hpp"
#include "updater/manifest.hpp"
#include "updater/minisign.hpp"
#include "updater/restart.hpp"
#include "updater/rfc3339.hpp"
#include "updater/semver.hpp"
#include "updater/system_updates.hpp"
#include "updater/update_error.hpp"

namespace {

using namespace kelpmoor_lib::updater;
using std::chrono::seconds;

// Takes only texts that are valid versions. A refused one marks the test as failed but does not
// end it, since gtest's ASSERT macros cannot be used in a function that returns a value; the
// comparison then goes on with a default SemVer.
SemVer v(std::string_view text) {
    auto parsed = parse_semver(text);
    EXPECT_TRUE(parsed) << text << ": " << parsed.error();
    return parsed.value_or(SemVer{});
}

// Build metadata counts here, though Semantic Versioning leaves it out of precedence: 1.0.0 <
// 1.0.0+7. Numeric identifiers compare as numbers (beta.2 < beta.11, +9 < +10), rank below ones
// with letters (+99 < +a), and with equal value the one with more leading zeros is higher (+1 <
// +01). Letters go by ASCII, so A (65) is below a (97). The last row sits at the top of the
// unsigned 64-bit range, where a comparison through floating point would see two equal numbers.
TEST(VersionOrder, EachPairRanksAsSemanticVersioningAndTheBuildRulesSay) {
    // lower < higher, every row
    const std::pair<const char*, const char*> rows[] = {
        {"1.0.0-beta.2", "1.0.0"},
        {"1.0.0", "1.0.0+7"},
        {"1.3.9", "1.4.0"},
        {"1.2.0-beta.1", "1.2.0"},
        {"1.2.0-beta.2", "1.2.0"},
        {"1.0.0-alpha", "1.0.0-alpha.1"},
        {"1.0.0-alpha.1", "1.0.0-alpha.beta"},
        {"1.0.0-alpha.beta", "1.0.0-beta"},
        {"1.0.0-beta.2", "1.0.0-beta.11"},
        {"1.0.0-beta.11", "1.0.0-rc.1"},
        {"1.0.0-rc.1", "1.0.0"},
        {"1.0.0+1", "1.0.0+01"},
        {"1.0.0+1", "1.0.0+2"},
        {"1.0.0+9", "1.0.0+10"},
        {"1.0.0+99", "1.0.0+a"},
        {"1.0.0+a", "1.0.0+a.1"},
        {"1.0.0+A", "1.0.0+a"},
        {"2.0.0", "10.0.0"},
        {"0.4.0", "0.4.1"},
        {"18446744073709551614.0.0", "18446744073709551615.0.0"},
    };
    // Both directions are asked, because a comparison that answered "less" to everything would
    // pass the first expectation alone.
    for (auto [low, high] : rows) {
        EXPECT_EQ(compare(v(low), v(high)), std::strong_ordering::less) << low << " < " << high;
        EXPECT_EQ(compare(v(high), v(low)), std::strong_ordering::greater) << high << " > " << low;
    }
    EXPECT_EQ(compare(v("1.0.0+7"), v("1.0.0+7")), std::strong_ordering::equal);
}

TEST(VersionText, ParsesCanonicallyAndRefusesWhatIsNoSemanticVersion) {
    // Each leading small v is dropped, not just one, and the rest is printed back unchanged with
    // its pre-release and build parts. A capital V is not dropped, as the bad rows show.
    EXPECT_EQ(to_string(*parse_release_version("vv1.5.0-rc.1+build.5")), "1.5.0-rc.1+build.5");
    EXPECT_EQ(to_string(*parse_release_version("2.0.0")), "2.0.0");
    // The messages are compared word for word, so rewording one in the parser breaks its row. The
    // last number is 2 to the power of 64, one more than an unsigned 64-bit integer holds, and
    // must be refused instead of wrapping to 0.
    const std::pair<const char*, const char*> bad[] = {
        {"1.2", "unexpected end of input while parsing patch version number"},
        {"01.2.3", "invalid leading zero in major version number"},
        {"1.2.3-01", "invalid leading zero in pre-release identifier"},
        {"1.2.3-", "empty identifier segment in pre-release identifier"},
        {"1.2.3+a..b", "empty identifier segment in build metadata"},
        {"1.2.3 ", "unexpected character ' ' after patch version number"},
        {"V1.2.3", "unexpected character 'V' while parsing major version number"},
        {"18446744073709551616.0.0", "value of major version number exceeds u64::MAX"},
    };
    for (auto [text, message] : bad) {
        auto parsed = parse_release_version(text);
        // Ends the test on a wrongly accepted text, because error() may not be read from an
        // expected that holds a value.
        ASSERT_FALSE(parsed) << text;
        EXPECT_EQ(parsed.error(), message) << text;
    }
    EXPECT_TRUE(parse_semver("1.2.3+007"));  // leading zeros are fine in build metadata
}

TEST(Rfc3339, AcceptsTheFormAndRefusesDatesWithoutTimeOrOutOfRange) {
    auto t = parse_rfc3339("2026-02-28t23:59:60.25-00:30");
    EXPECT_FALSE(t);  // 23:59:60 at -00:30 is 00:29 UTC: no leap second there
    // Second 60 passes here because the offset is zero and the moment is 23:59 UTC on the last day
    // of a month.
    auto leap = parse_rfc3339("2016-12-31T23:59:60Z");
    ASSERT_TRUE(leap);
    // The 29th is valid as 2024 is a leap year. The fraction is scaled to nanoseconds, .5 to
    // 500000000, and the offset is kept in minutes, +01:00 as 60.
    auto u = parse_rfc3339("2024-02-29T12:00:00.5+01:00");
    ASSERT_TRUE(u) << u.error();
    EXPECT_EQ(u->nanosecond, 500000000u);
    EXPECT_EQ(u->offset_minutes, 60);
    // Each text breaks one rule: a day the month lacks, 29 February in a common year, no time,
    // hour 24, no offset, a space in place of the T, a trailing space, month 13, and a fraction
    // without digits.
    for (const char* bad :
         {"2024-02-30T12:00:00Z", "2023-02-29T12:00:00Z", "2024-01-01", "2024-01-01T24:00:00Z",
          "2024-01-01T12:00:00", "2024-01-01 12:00:00Z", "2024-01-01T12:00:00Z ",
          "2024-13-01T12:00:00Z", "2024-01-01T12:00:00.Z"})
        EXPECT_FALSE(parse_rfc3339(bad)) << bad;
}

// What a body reads as: "json" errors are the reader's (an HTTP client failure to the check),
// "record" ones the manifest's description.
struct ManifestCase {
    const char* body;
    // Read only as null or not null: the loop compares no message with it.
    const char* json_error;    // nullptr: the body is JSON
    // Compared word for word. It plays no part in rows where json_error is set, since the loop
    // leaves those early.
    const char* record_error;  // nullptr: a manifest
};

TEST(Manifest, BodiesGiveTheReadersDescriptions) {
    // `name` is another spelling of `version`, so a body with both has a duplicate field. A null
    // `url` counts as not set. With `platforms` present a top-level `url` must still be a string,
    // but one nested inside an unknown field is skipped. An array is sound JSON of the wrong shape
    // and so a record error, while a byte order mark or anything after the closing brace makes the
    // body no JSON at all.
    const ManifestCase cases[] = {
        {R"({"version":"1.5.0","url":"https://h/x","signature":"s"})", nullptr, nullptr},
        {R"({"name":"v1.5.0","url":"https://h/x","signature":"s"})", nullptr, nullptr},
        {R"({"version":"1.5.0","name":"1.5.0","url":"https://h/x","signature":"s"})", nullptr,
         "duplicate field `version`"},
        {R"({"version":"1.5.0","url":"https://h/x","url":"https://h/y","signature":"s"})", nullptr,
         "duplicate field `url`"},
        {R"({"version":"1.5.0","signature":"s"})", nullptr,
         "the `url` field was not set on the updater response"},
        {R"({"version":"1.5.0","url":"https://h/x"})", nullptr,
         "the `signature` field was not set on the updater response"},
        {R"({"version":"1.5.0","url":null,"signature":"s"})", nullptr,
         "the `url` field was not set on the updater response"},
        {R"({"version":"1.2","url":"https://h/x","signature":"s"})", nullptr,
         "unexpected end of input while parsing patch version number"},
        {R"({"version":"1.5.0","pub_date":"2026-01-01","url":"https://h/x","signature":"s"})",
         nullptr, "invalid value for `pub_date`: a separator is missing after the date"},
        {R"({"version":5,"url":"https://h/x","signature":"s"})", nullptr,
         "invalid type: integer `5`, expected a string"},
        {R"({"url":"https://h/x","signature":"s"})", nullptr, "missing field `version`"},
        {R"({"version":"1.5.0","url":"no url","signature":"s"})", nullptr, "Bad scheme"},
        {R"({"version":"1.5.0","platforms":{"linux-x86_64":{"url":"https://h/x"}}})", nullptr,
         "missing field `signature`"},
        {R"({"version":"1.5.0","platforms":{},"url":5})", nullptr,
         "invalid type: integer `5`, expected a string"},
        {R"({"version":"1.5.0","platforms":{},"other":[1,{"url":5}]})", nullptr, nullptr},
        {R"([1,2])", nullptr, "invalid type: sequence, expected struct RemoteRelease"},
        {"\xEF\xBB\xBF{}", "", nullptr},
        {R"({"version":"1.5.0"} x)", "", nullptr},
        {R"({"version":"1.5.0"}{})", "", nullptr},
        {"<!doctype html><html></html>", "", nullptr},
        {"", "", nullptr},
    };
    for (const auto& c : cases) {
        auto parsed = parse_manifest(c.body, CurlHttpClient());
        // The result has two layers: the outer one fails when the body is no JSON, the inner
        // `manifest` when the JSON describes no release. Without the outer value there is no inner
        // one to look at, hence the continue.
        if (c.json_error) {
            EXPECT_FALSE(parsed) << c.body;
            continue;
        }
        ASSERT_TRUE(parsed) << c.body << ": " << parsed.error();
        if (c.record_error) {
            ASSERT_FALSE(parsed->manifest) << c.body;
            EXPECT_EQ(parsed->manifest.error(), c.record_error) << c.body;
        } else {
            EXPECT_TRUE(parsed->manifest) << c.body << ": " << parsed->manifest.error();
        }
    }
}

TEST(Texts, TheFixedTextsHaveTheirLengthsAndOthersFollowThePrefix) {
    const auto not_found = update_error_message({ErrorKind::ReleaseNotFound, "ignored"});
    const auto unreachable = update_error_message({ErrorKind::HttpClient, "ignored"});
    // Sizes are in bytes, not characters: this text has 89 characters, and the ä of "später" takes
    // two bytes in UTF-8, which gives 90. The test source therefore has to stay UTF-8.
    EXPECT_EQ(not_found.size(), 90u);
    EXPECT_EQ(not_found,
              "Der Update-Server hat keine Versionsinformation geliefert. Bitte später erneut "
              "versuchen.");
    // For this kind only the length is pinned. As with the kind above, the detail passed in does
    // not appear in the text; the kinds below append theirs to a prefix.
    EXPECT_EQ(unreachable.size(), 77u);
    EXPECT_EQ(update_error_message({ErrorKind::InvalidRecord,
                                    "the `url` field was not set on "
                                    "the updater response"}),
              "Die Update-Suche ist fehlgeschlagen: the `url` field was not set on the updater "
              "response");
    EXPECT_EQ(install_error_message({ErrorKind::InvalidInstaller, "invalid updater binary format"}),
              "Das Update konnte nicht installiert werden: invalid updater binary format");
}

// The options never get an HTTP client, so these steps also fix the order of the checks: a missing
// key, a relative executable path and an empty endpoint list are each named before the missing
// client. Reordering the checks in the checker would change which text comes out.
TEST(Checker, ObtainingFailsWithoutARequestForEachMissingPiece) {
    FacilityOptions o;
    o.endpoints = {"https://127.0.0.1:1/latest.json"};
    o.pubkey = "";
    o.executable = "/opt/tovrin/tovrin";
    EXPECT_EQ(Checker::obtain(o).error().text, "Updater does not have a public key set.");
    EXPECT_EQ(update_error_message(Checker::obtain(o).error()),
              "Die Update-Suche ist fehlgeschlagen: Updater does not have a public key set.");
    o.pubkey = "key";
    o.executable = "tovrin";
    EXPECT_EQ(Checker::obtain(o).error().text, "Failed to determine updater package extract path.");
    o.executable = "/opt/tovrin/tovrin";
    // Key, absolute path and endpoint are all there now, which leaves the client as the first
    // thing lacking.
    EXPECT_EQ(Checker::obtain(o).error().text, "no HTTP client");
    EXPECT_EQ(Checker::obtain(o).error().kind, ErrorKind::HttpClient);
    // The client is still missing too, yet the endpoints are what gets named.
    o.endpoints.clear();
    EXPECT_EQ(Checker::obtain(o).error().text, "Updater does not have any endpoints set.");
}

// The client sets libcurl up with its first use, on whichever thread that is, while other
// threads run: only a libcurl whose global set-up is thread-safe allows that.
// Which copies leave updates to the system's package manager: no key, or a file the copy
// cannot (or must not) replace itself.
TEST(SystemUpdates, OnlyAKeyedCopyInAFolderItMayWriteUpdatesItself) {
    // Stands for a folder the running user may write to, so that the rows inside it differ only by
    // key and by whether the folder exists.
    kelpmoor_test::TempFolder tmp;
    struct Case {
        const char* name;
        std::string pubkey;
        std::filesystem::path executable;
        bool by_system;
    };
    const std::string key = "RWQf6LRCGA9i53mlYecO4IzT51TGPpvWucNSCh1CBM0QTaLn73Y7GFO3";
    // Root can write to /usr/bin, so when the tests run as root the rows there pass only if the
    // path itself decides, not a trial of write access. The row with dots needs the path resolved
    // first: /usr/local/../bin is /usr/bin. The folder "weg" is never created. An unknown path
    // answers false, which lets the check go on to the checker and its own message.
    const Case cases[] = {
        {"no key", "", tmp / "tovrin", true},
        {"a key, in a folder of its own", key, tmp / "tovrin", false},
        {"a key, the path unknown (the checker names that)", key, "", false},
        {"a package's file", key, "/usr/bin/tovrin", true},
        {"a package's library folder", key, "/usr/lib/tovrin/tovrin", true},
        {"reached through dots", key, "/usr/local/../bin/tovrin", true},
        {"a folder that is gone", key, tmp / "weg" / "tovrin", true},
    };
    for (const Case& c : cases) {
        FacilityOptions options;
        options.pubkey = c.pubkey;
        options.executable = c.executable;
        EXPECT_EQ(updates_by_system(options), c.by_system) << c.name;
    }
}

TEST(CurlHttp, TheLinkedLibcurlSetsItselfUpThreadSafely) {
    // The answer describes the library loaded at run time, not the headers compiled against.
    // CURLVERSION_NOW only tells it which layout of the struct these headers know.
    const auto* info = curl_version_info(CURLVERSION_NOW);
    ASSERT_NE(info, nullptr);
    EXPECT_NE(info->features & CURL_VERSION_THREADSAFE, 0) << "libcurl " << info->version;
}

TEST(Template, FillsBothFormsAndEncodesThePlusOfTheVersion) {
    // Placeholders are found both as plain braces and with the braces percent-encoded as %7B and
    // %7D. The plus of 1.0.0+7 becomes %2B because servers commonly read a bare plus in a query as
    // a space. The expected target and architecture are those of a Linux x86_64 build, so the test
    // holds only there.
    EXPECT_EQ(fill_template("https://h/{{target}}/%7B%7Barch%7D%7D/{{current_version}}/"
                            "{{bundle_type}}",
                            "1.0.0+7"),
              "https://h/linux/x86_64/1.0.0%2B7/unknown");
}

TEST(ContentLength, OnlyDigitsAfterAnOptionalPlusWithin64Bits) {
    // The largest unsigned 64-bit value is accepted and the next one gives no length, where
    // wrapping would give 0. The control character row is written as two literals because a hex
    // escape takes every hex digit that follows, so "\x011" would be read as one escape.
    const std::pair<const char*, std::optional<uint64_t>> rows[] = {
        {"123", 123},
        {"+123", 123},
        {"12a", std::nullopt},
        {"+", std::nullopt},
        {"-1", std::nullopt},
        {"", std::nullopt},
        {"18446744073709551615", UINT64_MAX},
        {"18446744073709551616", std::nullopt},
        {"1 2", std::nullopt},
        {"\x01"
         "1",
         std::nullopt},
    };
    for (auto [text, expected] : rows) EXPECT_EQ(parse_content_length(text), expected) << text;
    EXPECT_EQ(reason_phrase(404), "Not Found");
    // A code without a registered phrase gets a placeholder, never an empty text.
    EXPECT_EQ(reason_phrase(599), "<unknown status code>");
}

TEST(Base64, StrictDecodingNamesTheFault) {
    // The bytes 0x45 0x64 0x01 split into the six-bit values 17, 22, 16 and 1, which are R, W, Q
    // and B.
    EXPECT_EQ(base64_encode("Ed\x01"), "RWQB");
    // Sixteen bytes leave one over after five groups of three, so the round trip also covers an
    // ending with two padding signs.
    const std::string all = "any carnal pleas";
    EXPECT_EQ(*base64_decode(base64_encode(all)), std::vector<uint8_t>(all.begin(), all.end()));
    // Symbols are named by their ASCII code and offsets count from 0: * is 42 and = is 61. In
    // "RWR=" the last symbol R stands for 17, binary 010001. With one padding sign its two low
    // bits belong to no byte and must be zero, but here they are 01, so the text is refused
    // instead of the bits being dropped.
    const std::pair<const char*, const char*> bad[] = {
        {"RW*B", "Invalid symbol 42, offset 2."},
        {"RWQBx", "Invalid input length: 5"},
        {"RWQ", "Invalid padding"},
        {"RW=B", "Invalid symbol 61, offset 2."},
        {"RWR=", "Invalid last symbol 82, offset 2."},
    };
    for (auto [text, message] : bad) EXPECT_EQ(base64_decode(text).error(), message) << text;
}

// The background cycle on a fake clock: what was slept, and when checks ran.
struct FakeCycle {
    // Sleeps and checks share this one list, so a single comparison proves their order as well as
    // their number.
    std::vector<seconds> slept;
    std::deque<bool> settings;  // autoUpdateCheck at each wake-up
    int checks = 0;
    // How many sleeps still end in a wake-up. The sleep that finds 0 here returns false, and the
    // loop must stop at that first false: the unsigned count wraps on the decrement, so a further
    // sleep would report a wake-up again.
    std::size_t wakes_left = 0;

    // The hooks point back to this object, so it has to stay in place and outlive the loop that
    // runs them.
    LoopHooks hooks() {
        return {[this](seconds s) {
                    slept.push_back(s);
                    return wakes_left-- > 0;
                },
                [this] {
                    // Once the list is used up, or if it was never filled, the setting counts as
                    // on.
                    const bool on = settings.empty() ? true : settings.front();
                    if (!settings.empty()) settings.pop_front();
                    return on;
                },
                [this] {
                    slept.push_back(seconds(-1));  // marks a check between sleeps
                    ++checks;
                }};
    }
};

TEST(BackgroundLoop, SleepsTwentySecondsThenADayAfterEachCycle) {
    FakeCycle on;
    // Three wake-ups mean four sleeps: the first of 20 seconds, then one of 86400 (24 times 3600)
    // after each check. The last sleep returns false and ends the loop without a check.
    on.wakes_left = 3;
    update_check_loop(on.hooks());
    EXPECT_EQ(on.slept, (std::vector<seconds>{seconds(20), seconds(-1), seconds(86400), seconds(-1),
                                              seconds(86400), seconds(-1), seconds(86400)}));

    FakeCycle off;
    off.wakes_left = 3;
    // The setting is read afresh after every wake-up, so switching it on takes effect at the next
    // one. A cycle that finds it off still sleeps the full day.
    off.settings = {false, false, true};
    update_check_loop(off.hooks());
    EXPECT_EQ(off.checks, 1);  // only the wake-up that found the setting on
    EXPECT_EQ(off.slept, (std::vector<seconds>{seconds(20), seconds(86400), seconds(86400),
                                               seconds(-1), seconds(86400)}));
}

// Signals that reach the update-check thread (a debugger, a profiler) never end its sleep early.
TEST(BackgroundLoop, TheSleepLastsItsWholeDurationThroughSignals) {
    struct sigaction quiet {};
    // The handler does nothing but has to exist, because the default action of SIGUSR1 ends the
    // process.
    quiet.sa_handler = [](int) {};
    struct sigaction before {};
    ASSERT_EQ(::sigaction(SIGUSR1, &quiet, &before), 0);  // no SA_RESTART: sleeps see EINTR
    std::atomic<bool> done{false};
    const auto start = std::chrono::steady_clock::now();
    std::thread sleeper([&] {
        sleep_relative(seconds(1));
        done = true;
    });
    // A signal every 20 ms gives about 50 of them in the one second. A sleep that returned when
    // interrupted would end at an early one, and a sleep that began anew with the full duration
    // would not end while they keep coming. The thread's handle stays valid until the join, even
    // once its function has returned.
    while (!done) {
        ::pthread_kill(sleeper.native_handle(), SIGUSR1);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // The join comes before the old handler is put back, so that no signal still pending for the
    // sleeper meets the default action.
    sleeper.join();
    ::sigaction(SIGUSR1, &before, nullptr);
    // Only a lower bound is asked for, as a busy machine may wake the thread late.
    EXPECT_GE(std::chrono::steady_clock::now() - start, seconds(1));
}

TEST(BackgroundCheck, AnnouncesEachNewlyFoundVersionOnceAndOffSendsNothing) {
    Updates updates;
    std::vector<std::pair<std::string, std::string>> notes;
    const Notify notify = [&](std::string t, std::string b) { notes.emplace_back(t, b); };
    const std::vector<CheckOutcome> outcomes = {
        std::optional<std::string>("1.4.0"),
        std::optional<std::string>(),
        std::optional<std::string>("1.4.0"),
        std::optional<std::string>("1.5.0"),
        std::optional<std::string>("1.4.0"),
        std::unexpected(std::string("Der Update-Server ist nicht erreichbar.")),
    };
    std::vector<std::size_t> counts;
    // The same `updates` goes into every call, since what was announced has to be remembered from
    // one check to the next.
    for (const auto& outcome : outcomes) {
        check_in_background([&] { return outcome; }, updates, notify);
        counts.push_back(notes.size());
    }
    // The first 1.4.0 is announced. Finding nothing does not clear the memory, so 1.4.0 again
    // stays silent. 1.5.0 is new, and 1.4.0 after it is announced once more, because only the last
    // announced version is compared, not all earlier ones. A failed check sends no note.
    EXPECT_EQ(counts, (std::vector<std::size_t>{1, 1, 1, 2, 3, 3}));
    ASSERT_FALSE(notes.empty());
    EXPECT_EQ(notes[0].first, "Update für Tovrin");
    EXPECT_EQ(notes[0].second,
              "Version 1.4.0 ist verfügbar. Öffne das Menü und wähle „Update installieren“.");
}

TEST(UpdateState, CopiesAreIndependentAndOnlySuccessfulChecksStore) {
    Updates updates;
    EXPECT_FALSE(updates.pending_update());
    UpdateRecord record;
    record.version = "1.4.0";
    record.raw = nlohmann::json::parse(R"({"version":"1.4.0","a":[1,2]})");
    updates.set_pending_update(record);
    auto one = updates.pending_update();
    auto two = updates.pending_update();
    ASSERT_TRUE(one && two);
    EXPECT_EQ(*one, *two);
    // The change goes into a nested array, so a copy that shared its JSON with the stored record
    // would show up in the comparison below.
    one->raw["a"].push_back(3);
    one->version = "9";
    EXPECT_EQ(*updates.pending_update(), *two);

    int refreshes = 0;
    FacilityOptions none;  // no endpoint: the checker cannot be obtained
    auto failed = run_update_check(none, updates, [&] { ++refreshes; });
    // A failed check neither calls the refresh nor clears what an earlier one found: 1.4.0 stays
    // on offer.
    EXPECT_FALSE(failed);
    EXPECT_EQ(refreshes, 0);
    EXPECT_EQ(updates.available_version(), "1.4.0");
}

// A quit while an update installs waits for it (bounded), and no installation starts after it:
// the quit's exit then either restarts into the new program or puts the previous one back.
TEST(UpdateState, AQuitWaitsForTheInstallUnderWayAndThenStartsNone) {
    Updates updates;
    // Guards both flags below. They are waited for with a predicate, so a notification sent before
    // the other side waits is not lost.
    std::mutex mutex;
    std::condition_variable changed;
    bool installing = false, release = false;
    std::thread install([&] {
        (void)updates.install_once(
            [&]() -> Updates::InstallOutcome {
                std::unique_lock lock(mutex);
                installing = true;
                changed.notify_all();
                changed.wait(lock, [&] { return release; });
                return Installed{"/opt/tovrin", "/opt/.tovrin.update-previous"};
            },
            [] {});
    });
    {
        // The quit may only be tried once the installation is inside its step. Before that,
        // end_installs could find nothing under way and return true.
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return installing; });
    }
    // The step is still held back, so the 20 ms run out and the answer is false.
    EXPECT_FALSE(updates.end_installs(std::chrono::milliseconds(20)));
    {
        std::lock_guard lock(mutex);
        release = true;
    }
    changed.notify_all();
    // The 60 seconds are only a ceiling for slow machines; the wait ends with the installation.
    EXPECT_TRUE(updates.end_installs(std::chrono::seconds(60)));
    install.join();
    // An installation begun before the quit still counts, even though end_installs was called
    // while it ran.
    ASSERT_TRUE(updates.installed());

    Updates quitting;
    // With nothing under way even a wait of zero succeeds, and this call alone is enough to refuse
    // later installations.
    EXPECT_TRUE(quitting.end_installs(std::chrono::milliseconds(0)));
    bool ran = false;
    const auto refused = quitting.install_once(
        [&]() -> Updates::InstallOutcome {
            ran = true;
            return Installed{};
        },
        [] {});
    // The refusal has to come before the step is called, not after it has already replaced files.
    EXPECT_FALSE(ran);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "Das Update konnte nicht installiert werden: Tovrin wird beendet");
}

TEST(Leftovers, OnlyThisProgramsUpdateFilesGo) {
    namespace fs = std::filesystem;
    const kelpmoor_test::TempFolder folder;
    // A name goes if it is a dot, the program's file name and ".update", followed either by
    // nothing or by a hyphen and more. ".tovrin.updated" goes on with another letter, and the last
    // two kept names have another program's name or lack the leading dot.
    const std::vector<std::string> gone = {".tovrin.update", ".tovrin.update-a1B2c3",
                                           ".tovrin.update-previous"};
    const std::vector<std::string> kept = {"tovrin", ".tovrin.updated", ".other.update-x",
                                           "tovrin.update-x"};
    for (const auto& name : gone) kelpmoor_test::write_text(folder / name, "x");
    for (const auto& name : kept) kelpmoor_test::write_text(folder / name, "x");
    fs::create_directory(folder / ".tovrin.update-folder");  // a folder's content is not ours
    // Planted under our names: the link goes, what it points at stays.
    const kelpmoor_test::TempFolder elsewhere;
    kelpmoor_test::write_text(elsewhere / "victim", "kept");
    fs::create_symlink(elsewhere / "victim", folder / ".tovrin.update-link");
    // A query that follows links reports this one as absent, so the clean-up has to judge and
    // remove the link itself.
    fs::create_symlink(elsewhere / "missing", folder / ".tovrin.update-dangling");
    // Opening a pipe for reading waits for a writer, so a clean-up that looked into the files
    // would hang here. The pipe is expected to go although it is no regular file.
    ASSERT_EQ(::mkfifo((folder / ".tovrin.update-fifo").c_str(), 0600), 0);
    remove_leftovers(folder / "tovrin");
    EXPECT_EQ(kelpmoor_test::read_text(elsewhere / "victim"), "kept");
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(folder.path()))
        left.push_back(entry.path().filename().string());
    // A directory iterator promises no order, so both lists are sorted before they are compared.
    std::sort(left.begin(), left.end());
    auto want = kept;
    want.emplace_back(".tovrin.update-folder");
    std::sort(want.begin(), want.end());
    EXPECT_EQ(left, want);
}

// The new program cannot be started (no execute bit), or is still starting when its time is
// up: the previous program is put back in its place and started with the same arguments, and
// it learns why.
TEST(Restart, ANewProgramThatDoesNotStartBringsThePreviousBack) {
    namespace fs = std::filesystem;
    struct Case {
        const char* what;
        const char* program;  // copied as the new program; none: a file without execute bit
        const char* told;
    };
    // The told text separates the two ways to fail: "ended" for a program that never ran, "late"
    // for one still running when its time is up.
    for (const Case& c : {Case{"cannot be started", nullptr, "TOVRIN_UPDATE_CAME_BACK=ended\n"},
                          Case{"hangs", "/usr/bin/cat", "TOVRIN_UPDATE_CAME_BACK=late\n"}}) {
        const kelpmoor_test::TempFolder folder;
        const kelpmoor_test::TempFolder output;
        const Installed installed{folder / "prog", folder / ".prog.update-previous"};
        if (c.program)
            fs::copy_file(c.program, installed.executable);
        else
            kelpmoor_test::write_text(installed.executable, "no program");
        // Without arguments env prints its variables, so once it is started as the previous
        // program the reason it was given lands in the output file.
        fs::copy_file("/usr/bin/env", installed.previous);  // prints its environment
        const auto out = output / "out.txt";
        int input[2] = {-1, -1};  // never written: cat waits on it
        ASSERT_EQ(::pipe(input), 0);
        // The call below takes over the process that makes it, so a child makes it and the test
        // process stays to look at the result. Nothing after the call ends the child, which relies
        // on it not returning.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::dup2(::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
            ::dup2(input[0], 0);
            // The single entry stands as the program's own name, argv[0]. A second one would be a
            // file to open for cat and a command to run for env, and neither case would then work
            // as meant. One second is all the hanging program gets.
            restart_into(installed, {"prog"}, std::chrono::seconds(1));
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ::close(input[0]);
        ::close(input[1]);
        // Polls up to 1000 times with 10 ms between, about ten seconds, so the test does not
        // depend on the awaited child being the process that prints.
        for (int i = 0; i < 1000 && kelpmoor_test::read_text(out).find(c.told) == std::string::npos;
             ++i)
            ::usleep(10'000);
        EXPECT_NE(kelpmoor_test::read_text(out).find(c.told), std::string::npos) << c.what;
        // Equal bytes show that the previous program is back under the name of the new one.
        EXPECT_EQ(kelpmoor_test::read_text(installed.executable),
                  kelpmoor_test::read_text("/usr/bin/env"))
            << c.what;
        // It was moved back, not copied: its set-aside name must be free again.
        EXPECT_FALSE(fs::exists(installed.previous)) << c.what;
    }
}

}  // namespace
