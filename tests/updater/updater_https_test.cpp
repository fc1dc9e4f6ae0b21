// The updater against the loopback HTTPS server: checks, downloads, verification and the
// self-replacing install, with keys made for this run by update-sign. Requests go through the
// net module of this build, as the program's do.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "commands/update_commands.hpp"
#include "fakes/fake_program.hpp"
#include "fakes/recording_sink.hpp"
#include "fakes/temp_folder.hpp"
#include "modules/module_file.hpp"
#include "modules/net_module.hpp"
#include "updater/background.hpp"
#include "updater/facility.hpp"
#include "updater/minisign.hpp"
#include "updater/release_tools.hpp"

namespace {

namespace fs = std::filesystem;
using namespace kelpmoor_lib::updater;
using kelpmoor_test::names_in;
using kelpmoor_test::read_text;
using kelpmoor_test::TempFolder;
using kelpmoor_test::write_text;
using kelpmoor_test::release::quoted;
using kelpmoor_test::release::run;

// The folder shared with the server process: its port and its CA certificate are read from here,
// and what it shall serve is written to the files subfolder.
const fs::path kState = KM_HTTPS_STATE;

// One client for the whole run, as the program has.
std::shared_ptr<const HttpClient> net_module_client() {
    // Built at the first call and kept until the process ends; every FacilityOptions made below
    // holds a share of this one client.
    static const auto client = kelpmoor_lib::modules::make_module_http_client(
        fs::path(KM_MODULE_DIR) / kelpmoor_lib::modules::kNetModule);
    return client;
}

// Keys for this run, the server's address, and files to serve.
class Release : public ::testing::Test {
  protected:
    // Runs once per suite, so Release and Install each get fresh keys through the same static
    // pointers. That works because googletest tears one suite down before it sets up the next.
    static void SetUpTestSuite() {
        keys_ = new TempFolder();
        pubkey_ = new std::string(kelpmoor_test::release::keygen(*keys_ / "release.key"));
        foreign_ = new std::string(kelpmoor_test::release::keygen(*keys_ / "foreign.key"));
    }
    static void TearDownTestSuite() {
        delete keys_;
        delete pubkey_;
        delete foreign_;
    }

    // Reads the port file at each call, so the server must have written it before a test starts.
    static std::string base() { return kelpmoor_test::release::server_base(kState); }
    static std::string name(std::string_view suffix) {
        // There is a current test only while one runs, so this cannot be used from SetUpTestSuite.
        // The suite's name is not part of the result: two tests of the same name in Release and
        // Install would share their files.
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        return std::string(info->name()) + "-" + std::string(suffix);
    }
    // Serves bytes under a name unique to this test; returns the name.
    static std::string serve(std::string_view suffix, const std::string& bytes) {
        auto n = name(suffix);
        // A suffix used twice in one test overwrites the first file, which is why looping tests
        // number theirs.
        write_text(kState / "files" / n, bytes);
        return n;
    }
    static std::string sign(const std::string& file, const std::string& args,
                            const char* key = "release.key") {
        // Takes the name that serve returned and signs the bytes as they are on disk now, so serve
        // has to come first.
        return kelpmoor_test::release::sign(*keys_ / key, args, kState / "files" / file);
    }

    FacilityOptions options(const std::string& endpoint) const {
        FacilityOptions o;
        o.endpoints = {endpoint};
        o.pubkey = *pubkey_;
        // The version that manifests are compared with: 0.4.0 and 0.3.9 are no update, 0.4.0+1 and
        // 0.5.0 are.
        o.current_version = "0.4.0";
        o.app_name = "Tovrin";
        o.executable = "/opt/tovrin/tovrin";
        o.ca_file = (kState / "ca.pem").string();
        o.http = net_module_client();
        return o;
    }

    static TempFolder* keys_;
    static std::string* pubkey_;
    static std::string* foreign_;
};
TempFolder* Release::keys_ = nullptr;
std::string* Release::pubkey_ = nullptr;
std::string* Release::foreign_ = nullptr;

// ---- checks ----

std::string manifest(std::string_view version, std::string_view url = "https://h/x.bin") {
    // fmt prints a doubled brace as a single one, which leaves the JSON object's own pair. The
    // signature belongs to no file; checks succeed with it all the same, as verification waits for
    // the download.
    return fmt::format(R"({{"version":"{}","url":"{}","signature":"c2ln"}})", version, url);
}

TEST_F(Release, FailedChecksGiveTheirTextKeepThePendingUpdateAndRebuildNothing) {
    const auto ok = serve("m.json", manifest("0.5.0"));
    const auto trailing = serve("t.json", manifest("0.5.0") + " x");
    // A null text stands for the unreachable message below. Bodies that are no clean JSON end in
    // it too, not only connection trouble. Eleven redirects fail here while ten pass in the next
    // test, so ten is the limit.
    const std::pair<std::string, const char*> cases[] = {
        {"/status/404",
         "Der Update-Server hat keine Versionsinformation geliefert. Bitte später "
         "erneut versuchen."},
        {"/html", nullptr},
        {"/file/" + trailing, nullptr},
        {"/stall", nullptr},
        {"/to-http/file/" + ok, nullptr},
        {"/redirect/11/file/" + ok, nullptr},
        {"/big",
         "Die Update-Suche ist fehlgeschlagen: the release manifest is larger than 1048576 bytes"},
        {"/status/599",
         "Der Update-Server hat keine Versionsinformation geliefert. Bitte später "
         "erneut versuchen."},
    };
    const std::string unreachable =
        "Der Update-Server ist nicht erreichbar. Bitte die Internetverbindung prüfen.";
    for (const auto& [path, text] : cases) {
        Updates updates;
        UpdateRecord earlier;
        earlier.version = "0.4.5";
        // An update found earlier must survive a failed check; without one stored beforehand, the
        // version check at the end of the loop could not tell keeping from clearing.
        updates.set_pending_update(earlier);
        int refreshes = 0;
        auto o = options(base() + path);
        // Ends the /stall case after about a second instead of the default limit.
        o.limits.stall = std::chrono::seconds(1);
        auto outcome = run_update_check(o, updates, [&] { ++refreshes; });
        ASSERT_FALSE(outcome) << path;
        EXPECT_EQ(outcome.error(), text ? text : unreachable) << path;
        EXPECT_EQ(refreshes, 0) << path;
        EXPECT_EQ(updates.available_version(), "0.4.5") << path;
    }
    // Without the test CA the server's certificate is not trusted.
    Updates updates;
    auto o = options(base() + "/file/" + ok);
    o.ca_file.clear();
    EXPECT_EQ(run_update_check(o, updates, [] {}).error(), unreachable);
}

TEST_F(Release, SuccessfulChecksStoreThenRebuildAndAnswer) {
    struct Case {
        std::string body;
        std::string route;
        std::optional<std::string> found;  // nullopt: none; "!" prefix: the failure text
    };
    const std::string linux_entry = R"({"url":"https://h/l.bin","signature":"bA=="})";
    // A leading v is dropped from the version. Build metadata counts as newer, although semver
    // gives it no precedence. An old version with an empty platforms object is simply no update,
    // whereas a new one lacking this platform is a failure, so the platform only matters once the
    // version is newer.
    const Case cases[] = {
        {manifest("v0.5.0"), "/file/", "0.5.0"},
        {manifest("0.4.0"), "/file/", std::nullopt},
        {manifest("0.4.0+1"), "/file/", "0.4.0+1"},
        {manifest("0.3.9"), "/file/", std::nullopt},
        {"", "/status/204", std::nullopt},
        {manifest("0.5.0"), "/redirect/10/file/", "0.5.0"},
        {manifest("0.5.0"), "/to-localhost/file/", "0.5.0"},
        {manifest("0.5.0"), "/chunked/", "0.5.0"},
        {R"({"version":"0.5.0","platforms":{"linux-x86_64":)" + linux_entry +
             R"(,"windows-x86_64":{"url":"https://h/w","signature":"dw=="}},"url":"https://h/top"})",
         "/file/", "0.5.0"},
        {R"({"version":"0.5.0","platforms":{"windows-x86_64":{"url":"https://h/w","signature":"dw=="}}})",
         "/file/",
         "!Die Update-Suche ist fehlgeschlagen: None of the fallback platforms "
         "`[\"linux-x86_64\"]` "
         "were found in the response `platforms` object"},
        {R"({"version":"0.3.0","platforms":{}})", "/file/", std::nullopt},
        {R"({"version":"0.5.0","signature":"s"})", "/file/",
         "!Die Update-Suche ist fehlgeschlagen: the `url` field was not set on the updater "
         "response"},
    };
    int index = 0;
    for (const auto& c : cases) {
        const auto file = serve(std::to_string(index++) + ".json", c.body);
        // The 204 route takes no file name; for the others the route is a prefix to the served
        // file.
        const auto path = c.route + (c.route == "/status/204" ? "" : file);
        Updates updates;
        UpdateRecord earlier;
        earlier.version = "0.4.5";
        updates.set_pending_update(earlier);
        std::vector<std::optional<std::string>> seen_at_refresh;
        auto outcome = run_update_check(options(base() + path), updates, [&] {
            // Reads the stored version from inside the callback: a rebuild that ran before the
            // result was stored would record 0.4.5 here.
            seen_at_refresh.push_back(updates.available_version());
        });
        if (c.found && c.found->starts_with("!")) {
            ASSERT_FALSE(outcome) << path;
            EXPECT_EQ(outcome.error(), c.found->substr(1));
            EXPECT_TRUE(seen_at_refresh.empty());
            continue;
        }
        ASSERT_TRUE(outcome) << path << ": " << outcome.error();
        EXPECT_EQ(*outcome, c.found) << path;
        // When nothing newer is found, this also proves that the earlier 0.4.5 was cleared.
        EXPECT_EQ(updates.available_version(), c.found) << path;
        // Exactly one entry: the rebuild runs once for each successful check, even when it found
        // no update.
        EXPECT_EQ(seen_at_refresh, (std::vector<std::optional<std::string>>{c.found})) << path;
    }
    // The platform entry wins over the top-level address.
    const auto file = serve("p.json", cases[8].body);
    // Index 8 is the case with both a linux-x86_64 entry and a top-level url, so a case inserted
    // before it shifts the index. The raw manifest keeps the top-level address although the
    // download uses the platform's.
    Updates updates;
    ASSERT_TRUE(run_update_check(options(base() + "/file/" + file), updates, [] {}));
    EXPECT_EQ(updates.pending_update()->download_url.text, "https://h/l.bin");
    EXPECT_EQ(updates.pending_update()->raw["url"], "https://h/top");
}

// Only an endpoint that gave no answer lets the next one be asked; a success answer whose body
// cannot be received ends the check with its own failure.
TEST_F(Release, TheNextEndpointIsAskedOnlyWhenThereWasNoAnswer) {
    // Padded, so that its first half, all the cut answer brings, is a complete manifest.
    const auto ok = serve("m.json", manifest("0.5.0") + std::string(200, ' '));
    const std::string unreachable =
        "Der Update-Server ist nicht erreichbar. Bitte die Internetverbindung prüfen.";
    // The manifest is 62 bytes and the padding 200, so half of the file, 131 bytes, would parse as
    // version 0.5.0. Only noticing the cut makes /truncated/ fail. A 404 counts as no answer and
    // moves on to the next endpoint.
    const std::pair<std::string, std::string> cases[] = {
        {"https://127.0.0.1:1/latest.json", "0.5.0"},  // nobody listens there
        {base() + "/status/404", "0.5.0"},
        {base() + "/truncated/" + ok, "!" + unreachable},
        {base() + "/stall", "!" + unreachable},
        {base() + "/big",
         "!Die Update-Suche ist fehlgeschlagen: the release manifest is larger than 1048576 "
         "bytes"},
    };
    for (const auto& [first, outcome_text] : cases) {
        Updates updates;
        auto o = options(first);
        // The second endpoint has a good manifest, so 0.5.0 proves that it was asked, and a
        // failure proves that the first endpoint ended the check.
        o.endpoints.push_back(base() + "/file/" + ok);
        o.limits.stall = std::chrono::seconds(1);
        auto outcome = run_update_check(o, updates, [] {});
        if (outcome_text.starts_with("!")) {
            ASSERT_FALSE(outcome) << first;
            EXPECT_EQ(outcome.error(), outcome_text.substr(1)) << first;
            EXPECT_EQ(updates.available_version(), std::nullopt) << first;
        } else {
            ASSERT_TRUE(outcome) << first << ": " << outcome.error();
            EXPECT_EQ(*outcome, outcome_text) << first;
        }
    }
}

TEST_F(Release, AnEndpointThatIsNoUrlOnceFilledSendsNoRequest) {
    Updates updates;
    // This is no fmt string, so both braces reach the updater as its placeholder. Whatever
    // replaces it, the bracket that opens an IPv6 host is not closed. Only the start of the
    // message is compared, since the rest depends on the URL parser.
    auto outcome = run_update_check(options("https://[{{arch}}/latest.json"), updates, [] {});
    ASSERT_FALSE(outcome);
    EXPECT_TRUE(outcome.error().starts_with("Die Update-Suche ist fehlgeschlagen: "))
        << outcome.error();
}

// ---- signatures ----

TEST_F(Release, BothSignatureKindsPassMinisignAndOurVerifier) {
    const auto file = serve("data.bin", "release bytes\n");
    // keygen and sign print base64 of whole minisign files, line breaks included. The minisign
    // program wants the files themselves, so key and signature are decoded first; verify_download
    // takes the encoded form.
    auto key_bytes = base64_decode(*pubkey_);
    ASSERT_TRUE(key_bytes);
    write_text(*keys_ / "release.pub", std::string(key_bytes->begin(), key_bytes->end()));
    for (const char* legacy : {"", "--legacy"}) {
        const auto signature = sign(file, std::string("--version 0.5.0 ") + legacy);
        auto sig_bytes = base64_decode(signature);
        ASSERT_TRUE(sig_bytes);
        const auto sig_file = *keys_ / (std::string("data") + legacy + ".minisig");
        write_text(sig_file, std::string(sig_bytes->begin(), sig_bytes->end()));
        // run returns output but no exit status, so the shell appends it as the last line. With
        // trailing newlines cut, success ends in rc=0.
        const auto verdict =
            run("minisign -V -q -p " + quoted(*keys_ / "release.pub") + " -m " +
                quoted(kState / "files" / file) + " -x " + quoted(sig_file) + " 2>&1; echo rc=$?");
        EXPECT_TRUE(verdict.ends_with("rc=0")) << legacy << ": " << verdict;
        // Signed for 0.5.0 but announced as v0.5.0: the leading v must not count as a different
        // version.
        EXPECT_TRUE(verify_download(*pubkey_, signature, "release bytes\n", "v0.5.0", true))
            << legacy;
    }
}

// ---- install ----

std::string program_bytes(std::size_t at_least) {
    // A real executable of this machine, so that it passes the installer's format check; zero
    // bytes behind its end do not disturb that. The size is a minimum: a larger /bin/true is not
    // cut.
    auto bytes = read_text("/bin/true");
    bytes.resize(std::max(bytes.size(), at_least), '\0');
    return bytes;
}

// Gives each test a folder holding nothing but the old program. record builds by hand the update
// that a check would have stored, install runs it and collects the progress, and expect_untouched
// verifies that a failure left no trace.
class Install : public Release {
  protected:
    void SetUp() override {
        // Also called again inside a loop to put the old program back between rounds. Its mode
        // 0751 is an unusual one, so a new file created with default permissions would be noticed.
        target_ = folder_ / "tovrin";
        write_text(target_, "the running program");
        ::chmod(target_.c_str(), 0751);
    }
    UpdateRecord record(const std::string& route, const std::string& signature,
                        std::string version = "0.4.1") {
        UpdateRecord r;
        r.version = std::move(version);
        // A file: address is taken whole, which lets a test try a scheme other than HTTP; anything
        // else is a route on the test server.
        r.download_url.text = route.starts_with("file:") ? route : base() + route;
        r.signature = signature;
        r.executable = target_;
        r.settings.pubkey = *pubkey_;
        // With this set, a signature that names no version is refused, not only one that names a
        // different version.
        r.settings.require_signed_version = true;
        return r;
    }
    std::expected<Installed, UpdateError> install(
        const UpdateRecord& r,
        std::vector<std::pair<uint64_t, std::optional<uint64_t>>>* events = nullptr,
        Limits limits = {}) {
        uint64_t downloaded = 0;
        auto o = options(base());
        o.limits = limits;
        return download_and_install(r, o, [&](uint64_t n, std::optional<uint64_t> total) {
            // The callback gets the size of each chunk, not a running sum. Adding up here makes
            // the last event equal the size of the file.
            downloaded += n;
            if (events) events->emplace_back(downloaded, total);
        });
    }
    void expect_untouched(const std::string& what) {
        EXPECT_EQ(read_text(target_), "the running program") << what;
        // The old program must be the only entry, so a kept previous copy counts as a leftover as
        // much as a temp file does. A test that adds files to folder_ itself cannot use this
        // check.
        std::size_t entries = 0;
        for (const auto& e : fs::directory_iterator(folder_.path())) {
            (void)e;
            ++entries;
        }
        EXPECT_EQ(entries, 1u) << what << ": a temp file was left";
    }

    TempFolder folder_;
    fs::path target_;
};

TEST_F(Install, EveryRejectedDownloadLeavesTheProgramAsItWas) {
    const auto payload = program_bytes(1000);
    const auto good = serve("good", payload);
    const auto good_sig = sign(good, "--version 0.4.1");
    // One byte more than the signed file, tried below with the signature made for the original.
    const auto tampered = serve("tampered", payload + "!");
    const auto foreign = serve("foreign", payload + "from elsewhere");
    const auto foreign_sig = sign(foreign, "--version 0.4.1", "foreign.key");
    const auto pdf = serve("pdf", "%PDF-1.4\n" + std::string(200, 'x'));
    auto arm_bytes = payload;
    // An ELF header has its 16-bit machine number at offset 18, low byte first on x86-64. That
    // machine is 62, so its high byte is already zero and one changed byte turns the file into one
    // for another processor.
    arm_bytes[18] = static_cast<char>(183);  // EM_AARCH64
    const auto arm = serve("arm", arm_bytes);

    // A signature whose trusted comment was rewritten without the global signature.
    auto sig_text = base64_decode(good_sig);
    std::string rewritten(sig_text->begin(), sig_text->end());
    // In minisign the first signature covers the file and the global one covers that signature
    // plus the trusted comment. The file still matches here, so only the global check can notice
    // the change. Both texts have 13 characters, so nothing else moves.
    rewritten.replace(rewritten.find("version:0.4.1"), 13, "version:0.4.2");

    const std::string prefix = "Das Update konnte nicht installiert werden: ";
    struct Case {
        std::string what;
        UpdateRecord record;
        std::string text;  // after the prefix; empty: any HTTP client text
        Limits limits{};
    };
    Limits small;
    // Less than half of the smallest payload, so the cap is hit in the middle of a correctly
    // signed file.
    small.download_cap = 500;
    // The pdf and arm files carry valid signatures, so it is the format check that turns them
    // down. A 204 counts as a successful download of nothing and fails at the signature. After a
    // redirect, the bytes that finally arrive are what the signature is checked against.
    const Case cases[] = {
        {"wrong key", record("/file/" + foreign, foreign_sig),
         "The signature was created with a different key than the one provided"},
        {"tampered file", record("/file/" + tampered, good_sig),
         "The signature verification failed"},
        {"tampered comment", record("/file/" + good, base64_encode(rewritten)),
         "The signature verification failed"},
        {"signed 0.4.2 for 0.4.1", record("/file/" + good, sign(good, "--version 0.4.2")),
         "The update was signed for version 0.4.2 but the update endpoint announced version "
         "0.4.1. The endpoint response may have been tampered with to force installing a "
         "different release."},
        {"no version", record("/file/" + good, sign(good, "--trusted-comment 'file:good'")),
         "The update signature does not specify the version it was signed for, which "
         "`requireSignedVersion` requires. Re-sign and re-publish this release, or disable "
         "`requireSignedVersion`."},
        {"404", record("/status/404", good_sig),
         "`Download request failed with status: 404 Not Found`"},
        {"599", record("/status/599", good_sig),
         "`Download request failed with status: 599 <unknown status code>`"},
        {"204", record("/status/204", good_sig), "The signature verification failed"},
        {"truncated", record("/truncated/" + good, good_sig), ""},
        {"redirect to a foreign-signed file", record("/redirect/1/file/" + foreign, good_sig),
         "The signature verification failed"},
        {"oversize", record("/file/" + good, good_sig), "Maximum file size exceeded", small},
        {"file://", record("file://" + (kState / "files" / good).string(), good_sig), ""},
        {"pdf", record("/file/" + pdf, sign(pdf, "--version 0.4.1")),
         "invalid updater binary format"},
        {"arm", record("/file/" + arm, sign(arm, "--version 0.4.1")),
         "invalid updater binary format"},
        {"bad key",
         [&] {
             auto r = record("/file/" + good, good_sig);
             // The asterisk is character 42 in ASCII and stands at offset 3, counted from zero,
             // which gives the numbers in the expected text.
             r.settings.pubkey = "not*base64";
             return r;
         }(),
         "Invalid symbol 42, offset 3."},
    };
    for (const auto& c : cases) {
        std::vector<std::pair<uint64_t, std::optional<uint64_t>>> events;
        auto result = install(c.record, &events, c.limits);
        ASSERT_FALSE(result) << c.what;
        const auto text = install_error_message(result.error());
        EXPECT_TRUE(text.starts_with(prefix)) << text;
        if (!c.text.empty()) {
            EXPECT_EQ(text, prefix + c.text) << c.what;
        } else {
            // These texts come from the HTTP client and may change with it, so only the kind of
            // error is pinned.
            EXPECT_EQ(result.error().kind, ErrorKind::HttpClient) << c.what << ": " << text;
        }
        if (c.what == "404") {
            // The status is looked at before any of the body is reported: an error page must not
            // show up as progress.
            EXPECT_TRUE(events.empty());
        }
        // All cases share one folder, so it is checked after each of them; a leftover is then
        // blamed on the case that made it.
        expect_untouched(c.what);
    }
}

TEST_F(Install, AVerifiedProgramReplacesTheTargetWithItsModeKeepsThePreviousAndCountsEveryChunk) {
    // 600 KiB is 614400 bytes, which makes chunks of 262144, 262144 and 90112. The count of three
    // below holds as long as /bin/true is not larger than 768 KiB.
    const auto payload = program_bytes(600 * 1024);
    const auto file = serve("new", payload);
    const auto signature = sign(file, "--version 0.4.1");
    struct Case {
        std::string route;
        bool total_known;
    };
    // Without a usable length the total stays unknown but the install succeeds. /to-http/ is
    // followed for a download, while the same route makes an update check fail in the test further
    // up.
    for (const Case& c : {Case{"/file/", true}, Case{"/plus/", true}, Case{"/nolength/", false},
                          Case{"/chunked/", false}, Case{"/to-http/file/", true},
                          Case{"/to-localhost/file/", true}}) {
        // Only the program is reset. From the second round on, the previous copy of the round
        // before is still there, so replacing an existing one is covered too.
        SetUp();
        std::vector<std::pair<uint64_t, std::optional<uint64_t>>> events;
        auto result = install(record(c.route + file, signature), &events);
        ASSERT_TRUE(result) << c.route << ": " << result.error().text;
        EXPECT_EQ(read_text(target_), payload) << c.route;
        // The previous program stays beside it until the new one has started.
        EXPECT_EQ(result->executable, target_);
        EXPECT_EQ(result->previous, folder_ / ".tovrin.update-previous");
        EXPECT_EQ(read_text(result->previous), "the running program") << c.route;
        struct stat st {};
        ::stat(target_.c_str(), &st);
        // st_mode also holds the file type; the mask leaves the permission, setuid, setgid and
        // sticky bits.
        EXPECT_EQ(st.st_mode & 07777, 0751u) << c.route;
        ASSERT_EQ(events.size(), 3u) << c.route;  // 256 KiB, 256 KiB, the rest
        EXPECT_EQ(events[0].first, 256u * 1024) << c.route;
        EXPECT_EQ(events.back().first, payload.size()) << c.route;
        for (const auto& [downloaded, total] : events)
            EXPECT_EQ(total, c.total_known ? std::optional<uint64_t>(payload.size()) : std::nullopt)
                << c.route;
    }
}

// A quit came before the restart into the new program: the previous one is put back as it was
// (its content and mode), and nothing of the installation stays beside it.
TEST_F(Install, AQuitBeforeTheRestartPutsThePreviousProgramBack) {
    const auto payload = program_bytes(300 * 1024);
    const auto file = serve("new", payload);
    auto installed = install(record("/file/" + file, sign(file, "--version 0.4.1")));
    ASSERT_TRUE(installed) << installed.error().text;
    ASSERT_EQ(read_text(target_), payload);

    ASSERT_TRUE(kelpmoor_lib::updater::put_back(*installed));
    // Having a single entry in the folder also shows that the previous copy was moved back and not
    // just copied.
    expect_untouched("put back");
    struct stat st {};
    ::stat(target_.c_str(), &st);
    EXPECT_EQ(st.st_mode & 07777, 0751u);
}

// Whoever may write the program's folder plants links under the names an installation used to
// take: the new program is written under a name nobody could guess, and nothing is written
// through a link.
TEST_F(Install, LinksPlantedBesideTheProgramRedirectNothing) {
    const auto payload = program_bytes(1000);
    const auto file = serve("new", payload);
    const auto signature = sign(file, "--version 0.4.1");
    const TempFolder elsewhere;
    const fs::path victim = elsewhere / "victim";
    write_text(victim, "not the installer's");
    // The link has a fixed name next to the program and leads to a file in another folder; writing
    // through it would change the victim's text.
    fs::create_symlink(victim, folder_ / ".tovrin.update");

    auto result = install(record("/file/" + file, signature));
    ASSERT_TRUE(result) << result.error().text;
    EXPECT_EQ(read_text(victim), "not the installer's");
    // symlink_status does not follow links, so this looks at the target itself. status would
    // report a regular file even if the program had become a link to one.
    EXPECT_EQ(fs::symlink_status(target_).type(), fs::file_type::regular);
    EXPECT_EQ(read_text(target_), payload);
    // The planted link is still there, neither used nor removed, and the randomly named temp file
    // is gone.
    EXPECT_EQ(names_in(folder_.path()),
              (std::vector<std::string>{".tovrin.update", ".tovrin.update-previous", "tovrin"}));
}

// Root writes into any folder whatever its mode: for as long as it lives, this thread does
// without that power (capabilities are per thread), so a read-only folder refuses it too.
class WithoutOverridingModes {
  public:
    // If reading the capabilities fails, lowered_ stays false and the destructor changes nothing.
    // Both calls act on the calling thread, so the object has to be destroyed on the thread that
    // created it.
    WithoutOverridingModes() {
        if (::syscall(SYS_capget, &header_, data_) != 0) return;
        saved_ = data_[0].effective;
        // Only the effective set loses the bit. It stays in the permitted set, and that is what
        // allows the destructor to raise it again.
        data_[0].effective &= ~(1u << CAP_DAC_OVERRIDE);
        lowered_ = ::syscall(SYS_capset, &header_, data_) == 0;
    }
    ~WithoutOverridingModes() {
        if (!lowered_) return;
        data_[0].effective = saved_;
        ::syscall(SYS_capset, &header_, data_);
    }
    // Any user but root counts as lowered even if the calls failed, as such a user normally lacks
    // this power from the start.
    bool lowered() const { return lowered_ || ::geteuid() != 0; }

  private:
    // Pid 0 means the calling thread.
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    // Version 3 of the interface has 64 capability bits in two structs of 32, and the kernel fills
    // both. CAP_DAC_OVERRIDE is bit 1 and so lies in the first.
    __user_cap_data_struct data_[2]{};
    uint32_t saved_ = 0;
    bool lowered_ = false;
};

// A copy installed by a package: its folder cannot take the new file. The download is verified
// first; then the answer is the system's reason and where, and the program stays as it was.
TEST_F(Install, AFolderThatCannotTakeTheNewFileAnswersWithTheSystemsReason) {
    const auto payload = program_bytes(1000);
    const auto file = serve("new", payload);
    const auto signature = sign(file, "--version 0.4.1");
    const std::string prefix = "Das Update konnte nicht installiert werden: ";

    const fs::path folder = folder_ / "bin";
    fs::create_directories(folder);
    // Has to happen before the folder becomes read-only.
    write_text(folder / "tovrin", "the running program");
    ::chmod(folder_.path().c_str(), 0755);
    ::chmod(folder.c_str(), 0555);
    write_text(folder_ / "a-file", "in the folder's place");

    struct Case {
        const char* what;
        fs::path target;
        std::string text;
    };
    // The two answers name different paths: a folder that refuses the new file is named itself,
    // while a regular file in the folder's place is reported with the whole target path.
    const Case cases[] = {
        {"read-only folder", folder / "tovrin",
         "Permission denied (os error 13) at path " + folder.string()},
        {"a file as the folder", folder_ / "a-file/tovrin",
         "Not a directory (os error 20) at path " + (folder_ / "a-file/tovrin").string()},
    };
    for (const auto& c : cases) {
        auto r = record("/file/" + file, signature);
        r.executable = c.target;
        // Declared outside the block so that the capability is back before the results are
        // examined. A default-made expected holds a value, so a missing assignment would fail the
        // ASSERT_FALSE below.
        std::expected<Installed, UpdateError> result;
        {
            const WithoutOverridingModes unprivileged;
            // With the capability still in force, root could write to the read-only folder and the
            // case would test nothing.
            ASSERT_TRUE(unprivileged.lowered());
            result = install(r);
        }
        ASSERT_FALSE(result) << c.what;
        EXPECT_EQ(result.error().kind, ErrorKind::File) << c.what;
        EXPECT_EQ(install_error_message(result.error()), prefix + c.text) << c.what;
    }
    EXPECT_EQ(read_text(folder / "tovrin"), "the running program");
    // One entry means that no temp file stayed behind. The folder is made writable again
    // afterwards, because an ordinary user could not delete its contents otherwise.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
    ::chmod(folder.c_str(), 0755);
}

// libcurl reads "Content-Length: 12a" as 12 bytes: the total is reported as unknown, and the
// cut file fails its signature.
TEST_F(Install, AMalformedLengthIsNoTotalAndTheCutFileIsRejected) {
    const auto payload = program_bytes(1000);
    const auto file = serve("new", payload);
    std::vector<std::pair<uint64_t, std::optional<uint64_t>>> events;
    auto result = install(record("/badlength/" + file, sign(file, "--version 0.4.1")), &events);
    // Only 12 bytes of at least 1000 arrive. The transfer itself counts as complete, so it takes
    // the signature to reject the file.
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().text, "The signature verification failed");
    ASSERT_FALSE(events.empty());
    for (const auto& e : events) EXPECT_EQ(e.second, std::nullopt);
    expect_untouched("12a");
}

// The command: one update-progress per chunk, the restart after success, none after failure.
TEST_F(Install, TheCommandEmitsProgressAndRestartsOnlyAfterSuccess) {
    const auto payload = program_bytes(300 * 1024);
    const auto file = serve("new", payload);
    kelpmoor_test::FakeProgram p;
    p.program.update = options(base());
    p.program.update.ca_file = (kState / "ca.pem").string();
    p.program.update.executable = target_;  // a folder it may write: it updates itself

    auto none = kelpmoor_lib::commands::install_update(p.program);
    // The answer has two layers: an empty outer optional means that the program restarts and
    // nobody is answered, while a filled one holds success or an error. Here there is an answer,
    // and it is an error.
    ASSERT_TRUE(none && !*none);
    EXPECT_EQ(none->error(), "Es liegt kein Update vor. Bitte zuerst nach Updates suchen.");
    EXPECT_EQ(none->error().size(), 59u);

    p.updates.set_pending_update(record("/status/404", sign(file, "--version 0.4.1")));
    auto refused = kelpmoor_lib::commands::install_update(p.program);
    ASSERT_TRUE(refused && !*refused);
    // A refused download shows no progress and, more important, asks for no restart.
    EXPECT_TRUE(p.host.events().empty());
    EXPECT_TRUE(p.host.exits().empty());

    p.updates.set_pending_update(record("/nolength/" + file, sign(file, "--version 0.4.1")));
    auto installed = kelpmoor_lib::commands::install_update(p.program);
    EXPECT_FALSE(installed.has_value());  // no answer: the program restarts
    EXPECT_EQ(p.host.exits(), std::vector<int>{kelpmoor_lib::platform::kRestartCode});
    const auto events = p.host.events();
    // 300 KiB makes two chunks, 262144 bytes and the rest. /nolength/ gives no size, hence the
    // null totals.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].name, "update-progress");
    EXPECT_EQ(events[0].payload, R"({"downloaded":262144,"total":null})");
    EXPECT_EQ(events[1].payload,
              fmt::format(R"({{"downloaded":{},"total":null}})", payload.size()));
    EXPECT_EQ(read_text(target_), payload);
    EXPECT_EQ(p.updates.available_version(), "0.4.1");  // pending stays
}

// Progress that cannot be shown is only logged: the download goes on and installs.
TEST_F(Install, ProgressThatCannotBeSentIsLoggedAndTheInstallGoesOn) {
    const auto payload = program_bytes(300 * 1024);
    const auto file = serve("new", payload);
    kelpmoor_test::FakeProgram p;
    p.program.update = options(base());
    p.program.update.ca_file = (kState / "ca.pem").string();
    p.program.update.executable = target_;  // a folder it may write: it updates itself
    // Every event the command emits now fails with this text, which must come back in the log
    // lines.
    p.host.fail("emit", "the main loop has ended");
    kelpmoor_test::LogCapture log;
    p.updates.set_pending_update(record("/file/" + file, sign(file, "--version 0.4.1")));
    auto outcome = kelpmoor_lib::commands::install_update(p.program);
    // An empty outcome is the restart, so the install succeeded in spite of the lost events.
    ASSERT_FALSE(outcome.has_value()) << outcome->error();
    EXPECT_EQ(read_text(target_), payload);
    std::vector<std::string> lost;
    for (const auto& r : log.records())
        if (r.message.starts_with("Fortschritt nicht gemeldet: ")) lost.push_back(r.message);
    // One line for each of the two chunks: the first failure does not stop later reports from
    // being tried.
    EXPECT_EQ(lost,
              std::vector<std::string>(2, "Fortschritt nicht gemeldet: the main loop has ended"));
}

// A second install while one downloads waits for it and shares its outcome: one download, one
// restart request, nothing written again while the program restarts.
TEST_F(Install, ASecondInstallMeanwhileGetsTheRunningOnesOutcome) {
    const auto payload = program_bytes(600 * 1024);
    const auto file = serve("new", payload);
    kelpmoor_test::FakeProgram p;
    p.program.update = options(base());
    p.program.update.executable = target_;
    p.updates.set_pending_update(record("/held/" + file, sign(file, "--version 0.4.1")));

    // The outermost optional tells whether the thread has stored a result; the inner one is the
    // command's own answer. Each thread writes only its own variable, and both are read after the
    // joins.
    std::optional<std::optional<kelpmoor_lib::commands::Outcome>> first;
    std::optional<std::optional<kelpmoor_lib::commands::Outcome>> second;
    std::thread running([&] { first = kelpmoor_lib::commands::install_update(p.program); });
    // Waits up to 3000 * 10 ms = 30 s for the first progress event, the sign that the first
    // install is in the middle of its download.
    for (int i = 0; i < 3000 && p.host.events().empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_FALSE(p.host.events().empty()) << "the first download did not begin";
    std::thread meanwhile([&] { second = kelpmoor_lib::commands::install_update(p.program); });
    // Lets the held download finish. The second call may not have begun to wait by then; the
    // checks hold either way, because a call after the restart request installs nothing either.
    write_text(kState / "files" / (file + ".go"), "");
    running.join();
    meanwhile.join();

    EXPECT_FALSE(first->has_value());
    EXPECT_FALSE(second->has_value());
    EXPECT_EQ(p.host.exits(), std::vector<int>{kelpmoor_lib::platform::kRestartCode});
    // The counts must rise strictly up to the payload's size. A second download would start again
    // from its first chunk, and its lower count would break the order.
    uint64_t last = 0;
    for (const auto& event : p.host.events()) {
        const auto downloaded =
            nlohmann::json::parse(event.payload).at("downloaded").get<uint64_t>();
        EXPECT_GT(downloaded, last) << "a second download began";
        last = downloaded;
    }
    EXPECT_EQ(last, payload.size());
    EXPECT_EQ(read_text(target_), payload);
    // Once restarting, a later call installs nothing either.
    EXPECT_FALSE(kelpmoor_lib::commands::install_update(p.program).has_value());
    // Still the one restart request from before: the late call returned without an answer and did
    // not ask again.
    EXPECT_EQ(p.host.exits().size(), 1u);
}

}  // namespace
