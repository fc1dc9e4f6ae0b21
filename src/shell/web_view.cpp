// Web views: every one related to the warm root, hardened against navigation, new windows,
// permission requests and the context menu, and told its window label at document start.
#include <nlohmann/json.hpp>

#include "shell/call.hpp"
#include "shell/core.hpp"

namespace kelpmoor_lib::shell::detail {
namespace {

// A view that has loaded nothing has a null URI, which counts as foreign. Only the start is
// compared, so the query that create_window appends to index.html makes no difference.
bool under_our_origin(const char* uri) {
    return uri && std::string_view(uri).starts_with(kPageOrigin);
}

// Returns TRUE once the decision is used or ignored, which tells WebKit it is settled. Other
// types, such as response decisions, return FALSE and get WebKit's default treatment.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer data) {
    auto* entry = static_cast<WindowEntry*>(data);
    gboolean handled = FALSE;
    guard("navigation policy", [&] {
        // Refused whatever the target: allow_foreign loosens only navigation within the view
        // itself.
        if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
            webkit_policy_decision_ignore(decision);
            handled = TRUE;
        } else if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
            auto* action = webkit_navigation_policy_decision_get_navigation_action(
                WEBKIT_NAVIGATION_POLICY_DECISION(decision));
            const char* uri =
                webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
            // Drops of files and links navigate too; they end here.
            if (under_our_origin(uri) || entry->allow_foreign) {
                webkit_policy_decision_use(decision);
            } else {
                KM_LOG_WARN(kTarget, "navigation of {} to {} refused", entry->label,
                            uri ? uri : "");
                webkit_policy_decision_ignore(decision);
            }
            handled = TRUE;
        }
    });
    return handled;
}

// A null view tells WebKit that no window opens, so a script's window.open gets nothing back.
GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

// TRUE marks the request as answered and stops further handlers from deciding it again.
gboolean on_permission_request(WebKitWebView*, WebKitPermissionRequest* request, gpointer) {
    webkit_permission_request_deny(request);
    return TRUE;
}

gboolean on_context_menu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*,
                         gpointer) {
    return TRUE;  // else Back, Reload and Inspect appear
}

void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                               gpointer data) {
    auto* entry = static_cast<WindowEntry*>(data);
    guard("web process terminated", [&] {
        KM_LOG_WARN(kTarget, "web process of {} ended ({}), reloading", entry->label,
                    static_cast<int>(reason));
        // The reload starts before the handler runs, because the handler may destroy the window
        // and this view with it. When it finishes, page_loaded runs again, which does nothing more
        // unless a show is still pending.
        webkit_web_view_reload(view);
        Core& core = *entry->core;
        if (core.window_handler) {
            const std::string label = entry->label;  // the handler may destroy the window
            WindowEvent event{WindowEvent::Kind::PageRestarted, label};
            core.window_handler(Window(&core, label), event);
        }
    });
}

// Earlier load stages are ignored. At the last one page_loaded marks the entry loaded and carries
// out a show or focus that show_window had put off.
void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    auto* entry = static_cast<WindowEntry*>(data);
    // FINISHED follows a failed load too, so a broken page still shows its window.
    if (event == WEBKIT_LOAD_FINISHED) guard("page loaded", [&] { page_loaded(*entry); });
}

gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, const char* uri, GError* error,
                        gpointer data) {
    auto* entry = static_cast<WindowEntry*>(data);
    guard("load failed", [&] {
        KM_LOG_WARN(kTarget, "page of {} did not load ({}): {}", entry->label, uri ? uri : "",
                    error ? error->message : "");
    });
    // FALSE leaves the failure to WebKit, which then shows its own error page.
    return FALSE;
}

}  // namespace

// Goes by the view's current URI alone, so a foreign page let in by allow_foreign still gives
// false.
bool view_shows_our_page(WebKitWebView* view) {
    return under_our_origin(webkit_web_view_get_uri(view));
}

// The entry needs its core, label and transparent flag set beforehand; entry.view is still unset
// here, as the caller stores the result. The returned view has a floating reference, which the
// container it is added to takes over.
WebKitWebView* create_web_view(Core& core, WindowEntry& entry) {
    // The label as a JSON string literal (ASCII only, so U+2028 cannot end the statement).
    const std::string literal =
        nlohmann::json(entry.label).dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
    // The dump brings its own quotes and escapes: a label a"b yields window.__TOVRIN_LABEL__ =
    // "a\"b"; and invalid UTF-8 is replaced instead of throwing.
    const std::string source = "window.__TOVRIN_LABEL__ = " + literal + ";";
    // Each view needs its own manager, since the script carries that window's label.
    GObjectPtr<WebKitUserContentManager> content(webkit_user_content_manager_new());
    // Runs before the page's own scripts, and again after a reload. The two null lists set no URL
    // filter; subframes don't get the label.
    WebKitUserScript* script =
        webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content.get(), script);
    // The manager keeps its own reference, so ours is dropped.
    webkit_user_script_unref(script);

    // Related to the root: shares its web process, so no new process starts per window.
    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", core.root_view,
                                              "user-content-manager", content.get(), "settings",
                                              core.settings, nullptr));
    // The view's background is opaque by default and would hide the window's transparency.
    if (entry.transparent) {
        const GdkRGBA clear{0, 0, 0, 0};
        webkit_web_view_set_background_color(view, &clear);
    }
    // Connected before create_window starts the load, so the first navigation and its end are seen
    // too. Handlers given &entry keep a bare pointer: the entry must not move, and moving its
    // unique_ptr into core.windows leaves it in place.
    g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), &entry);
    g_signal_connect(view, "create", G_CALLBACK(on_create), nullptr);
    g_signal_connect(view, "permission-request", G_CALLBACK(on_permission_request), nullptr);
    g_signal_connect(view, "context-menu", G_CALLBACK(on_context_menu), nullptr);
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), &entry);
    g_signal_connect(view, "load-failed", G_CALLBACK(on_load_failed), &entry);
    g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), &entry);
    accept_file_drops(entry, view);
    return view;
}

}  // namespace kelpmoor_lib::shell::detail
