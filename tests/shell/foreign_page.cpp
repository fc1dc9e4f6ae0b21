/*
 * Finds a window by its label and works on its web view inside run_on_main, handing the outcome
 * back to the caller.
 */
#include "shell/foreign_page.hpp"

#include "shell/core.hpp"
#include "shell/main_thread.hpp"

namespace kelpmoor_lib::shell::testing {

Result load_foreign_page(const App& app, const std::string& label, const std::string& html,
                         const std::string& base_uri) {
    auto& core = detail::core_of(app);
    auto done = run_on_main([&]() -> Result {
        auto* entry = core.find(label);
        if (!entry) return std::unexpected("window " + label + " not found");
        entry->allow_foreign = true;
        webkit_web_view_load_html(entry->view, html.c_str(), base_uri.c_str());
        return {};
    });
    // Two results are nested: the outer error is run_on_main's own, the inner one an unknown
    // label.
    return done ? *done : std::unexpected(done.error());
}

std::string page_title(const App& app, const std::string& label) {
    auto& core = detail::core_of(app);
    auto title = run_on_main([&]() -> std::string {
        auto* entry = core.find(label);
        // WebKit owns the title, so it is copied into a string before leaving the main loop.
        const char* t = entry ? webkit_web_view_get_title(entry->view) : nullptr;
        return t ? t : "";
    });
    return title ? *title : "";
}

}  // namespace kelpmoor_lib::shell::testing
