// The clipboard taken from a focused window of ours, on GNOME's headless shell (a seat with a
// keyboard, the overview left): the write answers only once that window is gone again, since
// keys typed right after it (the paste into another program) go to whichever window is in
// front.

#include "shell/focused_clipboard.hpp"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <atomic>
#include <functional>

#include "fakes/worker_with_loop.hpp"
#include "shell/main_thread.hpp"

namespace {

namespace km = kelpmoor_lib;
using kelpmoor_test::on_worker_with_loop;

// Takes the clipboard in memory, on the main loop, and notes when the window shown to take it
// (the only one of the test's) is destroyed.
class WatchingClipboard final : public km::clipboard::Clipboard {
  public:
    km::clipboard::Result set_png(std::vector<uint8_t>, uint32_t, uint32_t) override {
        watch_focused();
        return {};
    }
    km::clipboard::Result set_text(std::string) override {
        watch_focused();
        return {};
    }
    std::optional<std::vector<uint8_t>> read_image() override { return std::nullopt; }

    std::atomic<int> focused_windows{0};
    std::atomic<bool> focused_window_gone{false};

  private:
    static void on_gone(gpointer self) {
        static_cast<WatchingClipboard*>(self)->focused_window_gone = true;
    }
    void watch_focused() {
        GList* windows = gtk_window_list_toplevels();
        for (GList* l = windows; l; l = l->next) {
            // The focus is being given to it; its "is-active" follows after this.
            if (!gtk_widget_get_mapped(GTK_WIDGET(l->data))) continue;
            ++focused_windows;
            g_signal_connect_swapped(l->data, "destroy", G_CALLBACK(on_gone), this);
        }
        g_list_free(windows);
    }
};

// Each write, with no window of ours in front: it is taken from the one shown for it, and that
// window is gone when the write answers.
TEST(FocusedClipboard, AWriteAnswersOnlyOnceTheWindowThatTookItIsGone) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "needs a display";
    km::shell::detail::start_main_queue();
    using Write = std::function<km::clipboard::Result(km::shell::FocusedClipboard&)>;
    const std::vector<std::pair<const char*, Write>> writes{
        {"png",
         [](auto& c) {
             return c.set_png({1, 2, 3}, 1, 1);
         }},
        {"text", [](auto& c) { return c.set_text("Grüße"); }},
    };
    for (const auto& [name, write] : writes) {
        WatchingClipboard inner;
        km::shell::FocusedClipboard clipboard(inner);
        km::clipboard::Result result;
        bool gone_at_answer = false;
        on_worker_with_loop([&] {
            result = write(clipboard);
            gone_at_answer = inner.focused_window_gone;
        });
        ASSERT_TRUE(result) << name << ": " << result.error();
        EXPECT_EQ(inner.focused_windows, 1) << name;
        EXPECT_TRUE(gone_at_answer) << name;
    }
}

}  // namespace
