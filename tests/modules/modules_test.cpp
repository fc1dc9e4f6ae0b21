// The modules opened as the program opens them: the OpenMP runtime comes only with the text
// module and then runs under the program's thread limit, the engine reads text and the QR
// reader codes before it, and a missing module file gives failures instead of engines, sinks
// and requests, and is tried again later. (Requests through the net module:
// tests/updater/updater_https_test.cpp.)

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "fakes/temp_folder.hpp"
#include "fakes/test_bands.hpp"
#include "modules/module_file.hpp"
#include "modules/net_module.hpp"
#include "modules/recording_module.hpp"
#include "modules/text_module.hpp"
#include "ocr/ocr_fixtures.hpp"
#include "ocr/recognize.hpp"
#include "ocr/thread_limit.hpp"
#include "threads/runner.hpp"
#include "updater/facility.hpp"
#include "updater/update_error.hpp"

namespace {

namespace modules = kelpmoor_lib::modules;
namespace ocr = kelpmoor_lib::ocr;
namespace updater = kelpmoor_lib::updater;

const std::filesystem::path kDir = KM_MODULE_DIR;
// The engines' loads and pools run on threads as in the program; it outlives every engine.
kelpmoor_lib::threads::SystemRunner& runner = *new kelpmoor_lib::threads::SystemRunner();

void* loaded_omp_runtime() { return dlopen("libgomp.so.1", RTLD_LAZY | RTLD_NOLOAD); }

TEST(Modules, TheTextModuleBringsTheOpenMpRuntimeUnderTheThreadLimit) {
    // As a user's start: no limit in the environment, and nothing of OpenMP loaded yet.
    unsetenv("OMP_THREAD_LIMIT");
    ASSERT_EQ(loaded_omp_runtime(), nullptr);
    ocr::set_omp_thread_limit();

    auto codes = modules::make_module_qr_reader(kDir / modules::kTextModule);
    auto engine = modules::make_module_text_engine(runner, kDir / modules::kTextModule,
                                                   [] { return std::string("deu+eng"); });
    auto image = kelpmoor_test::render_text("Einstellungen speichern", {});
    ASSERT_TRUE(image) << "pango-view missing";
    auto found = ocr::recognize(**image, *codes, *engine, kelpmoor_test::inline_bands(), false);
    ASSERT_TRUE(found) << ocr::display_text(found.error());
    EXPECT_EQ(found->text, "Einstellungen speichern");

    void* runtime = loaded_omp_runtime();
    ASSERT_NE(runtime, nullptr);
    auto* thread_limit = reinterpret_cast<int (*)()>(dlsym(runtime, "omp_get_thread_limit"));
    ASSERT_NE(thread_limit, nullptr);
    EXPECT_EQ(thread_limit(), 1);
}

// The module's ZXing reads both polarities, and a code found skips the text engine.
TEST(Modules, TheTextModuleReadsQrCodesBeforeText) {
    auto codes = modules::make_module_qr_reader(kDir / modules::kTextModule);
    auto engine = modules::make_module_text_engine(runner, kDir / modules::kTextModule,
                                                   [] { return std::string("deu+eng"); });
    const std::pair<bool, const char*> cases[] = {{false, "dunkel auf hell"},
                                                  {true, "hell auf dunkel"}};
    for (const auto& [light_on_dark, text] : cases) {
        auto found = ocr::recognize(*kelpmoor_test::render_qr(text, 4, light_on_dark), *codes,
                                    *engine, kelpmoor_test::inline_bands(), false);
        ASSERT_TRUE(found) << text << ": " << ocr::display_text(found.error());
        EXPECT_EQ(found->found, ocr::Found::Code) << text;
        EXPECT_EQ(found->text, text);
    }
}

TEST(Modules, AMissingModuleFileMakesNothing) {
    const auto missing = std::filesystem::path(KM_MODULE_DIR) / "missing";
    auto codes = modules::make_module_qr_reader(missing / modules::kTextModule);
    auto engine = modules::make_module_text_engine(runner, missing / modules::kTextModule,
                                                   [] { return "eng"; });
    engine->warm_up();
    const auto ready = engine->ready();
    ASSERT_FALSE(ready);
    EXPECT_NE(ready.error().message.find(modules::kTextModule), std::string::npos);
    auto image = kelpmoor_test::render_text("Einstellungen speichern", {});
    ASSERT_TRUE(image) << "pango-view missing";
    // A QR code is no way round it: the reader is in the same module.
    for (const auto& region : {*image, kelpmoor_test::render_qr("trotzdem", 4, false)}) {
        auto found = ocr::recognize(*region, *codes, *engine, kelpmoor_test::inline_bands(), false);
        ASSERT_FALSE(found);
        EXPECT_TRUE(ocr::display_text(found.error()).starts_with("Texterkennung fehlgeschlagen: "));
        EXPECT_NE(found.error().message.find(modules::kTextModule), std::string::npos);
    }

    auto sink = modules::module_h264_sink_maker(missing / modules::kRecordingModule);
    EXPECT_EQ(sink(kelpmoor_lib::files::UniqueFd()), nullptr);
}

// Whatever asks the client first, the user is told which part of the program is missing: the
// check's and the installation's texts say so, and neither speaks of the network.
TEST(Modules, WithoutTheNetModuleEveryRequestSaysWhatIsMissing) {
    const auto file = kDir / "missing" / modules::kNetModule;
    auto http = modules::make_module_http_client(file);
    const std::string missing = "Programmteil tovrin-net.so konnte nicht geladen werden";
    const auto loader = http->ready();
    ASSERT_FALSE(loader);
    EXPECT_EQ(loader.error(), missing);

    updater::FacilityOptions options;
    options.endpoints = {"https://127.0.0.1:1/latest.json"};
    options.pubkey = "key";
    options.executable = "/opt/tovrin/tovrin";
    options.http = http;
    updater::UpdateRecord record;
    record.download_url.text = "https://127.0.0.1:1/tovrin";
    record.executable = options.executable;

    auto checked = updater::Checker::obtain(options)->check();
    ASSERT_FALSE(checked);
    EXPECT_EQ(updater::update_error_message(checked.error()),
              "Die Update-Suche ist fehlgeschlagen: " + missing);
    auto installed = updater::download_and_install(record, options, [](auto, auto) {});
    ASSERT_FALSE(installed);
    EXPECT_EQ(updater::install_error_message(installed.error()),
              "Das Update konnte nicht installiert werden: " + missing);
    EXPECT_EQ(http->fetch({}, {}, true).error().text, missing);
    EXPECT_EQ(http->parse_web_address("https://h/x").error(), missing);
}

// A module that could not be opened once (its file missing, no descriptor free) is tried again
// by the next call that needs it.
TEST(Modules, AModuleThatFailedToOpenIsTriedAgain) {
    kelpmoor_test::TempFolder folder;
    auto http = modules::make_module_http_client(folder / modules::kNetModule);
    ASSERT_FALSE(http->ready());
    std::filesystem::copy_file(kDir / modules::kNetModule, folder / modules::kNetModule);
    const auto again = http->ready();
    EXPECT_TRUE(again) << again.error();
    EXPECT_TRUE(http->parse_web_address("https://h/x"));
}

TEST(Modules, TheRecordingModuleMakesASink) {
    auto sink = modules::module_h264_sink_maker(kDir / modules::kRecordingModule);
    EXPECT_NE(sink(kelpmoor_lib::files::UniqueFd()), nullptr);
}

}  // namespace
