// The two schemes: tovrin:// serves the asset table, ipc:// carries command calls.
#include <fmt/format.h>

#include <algorithm>

#include "shell/asset_server.hpp"
#include "shell/core.hpp"
#include "shell/main_thread.hpp"
#include "wire/percent.hpp"

namespace kelpmoor_lib::shell::detail {
namespace {

constexpr std::string_view kIpcOrigin = "ipc://localhost/";

using Headers = std::vector<std::pair<const char*, std::string>>;

std::string_view text(const char* value) { return value ? value : ""; }

// Content-Type must sit in the SoupMessageHeaders: set_content_type alone leaves the page's
// response.headers without it, and set_http_headers would drop it anyway.
void finish_request(WebKitURISchemeRequest* request, int status, const std::string& content_type,
                    std::vector<uint8_t> body, const Headers& extra) {
    auto* owned = new std::vector<uint8_t>(std::move(body));
    glib::Bytes bytes(g_bytes_new_with_free_func(
        owned->data(), owned->size(),
        [](gpointer p) { delete static_cast<std::vector<uint8_t>*>(p); }, owned));
    const auto size = static_cast<gint64>(g_bytes_get_size(bytes.get()));
    GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes.get()));
    GObjectPtr<WebKitURISchemeResponse> response(
        webkit_uri_scheme_response_new(stream.get(), size));
    webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(status), nullptr);
    webkit_uri_scheme_response_set_content_type(response.get(), content_type.c_str());
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_replace(headers, "Content-Type", content_type.c_str());
    for (const auto& [name, value] : extra)
        soup_message_headers_replace(headers, name, value.c_str());
    webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes ownership
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

void finish_reply(WebKitURISchemeRequest* request, Reply reply) {
    static const Headers kCallHeaders{
        {"Access-Control-Allow-Origin", "tovrin://localhost"},
        {"Access-Control-Expose-Headers", "Content-Type"},
        {"Cache-Control", "no-store"},
    };
    finish_request(request, reply.status, reply.content_type, std::move(reply.body), kCallHeaders);
}

// Holds a request until its reply; the last reference is dropped on the main loop (or leaked
// once the loop has ended, when the process is about to go anyway).
class HeldRequest {
  public:
    explicit HeldRequest(WebKitURISchemeRequest* request)
        : request_(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request))) {}
    HeldRequest(const HeldRequest&) = delete;
    HeldRequest& operator=(const HeldRequest&) = delete;
    ~HeldRequest() {
        auto* request = request_;
        if (is_main_thread())
            g_object_unref(request);
        else
            post_to_main([request] { g_object_unref(request); });
    }
    WebKitURISchemeRequest* get() const { return request_; }

  private:
    WebKitURISchemeRequest* request_;
};

Responder::Sink reply_sink(WebKitURISchemeRequest* request) {
    auto held = std::make_shared<HeldRequest>(request);
    return [held](Reply reply) mutable {
        if (is_main_thread()) {
            finish_reply(held->get(), std::move(reply));
            return;
        }
        post_to_main([held, reply = std::move(reply)]() mutable {
            finish_reply(held->get(), std::move(reply));
        });
    };
}

// Read to the end on the main thread; a zero-length body arrives as no stream at all. The
// stream tells no length (WebKit's form data stream), so the reads go straight into the
// buffer's free tail, which doubles as it fills: a 33 MB export is read in a few dozen large
// reads and moved a few times at most, instead of copied through a small chunk each time.
std::expected<std::vector<uint8_t>, std::string> read_body(WebKitURISchemeRequest* request) {
    std::vector<uint8_t> body;
    GObjectPtr<GInputStream> stream(webkit_uri_scheme_request_get_http_body(request));
    if (!stream) return body;
    constexpr std::size_t kFirstRead = 64 * 1024;
    std::size_t used = 0;
    for (;;) {
        if (body.size() == used) body.resize(std::max(kFirstRead, used * 2));
        GError* error = nullptr;
        const gssize n = g_input_stream_read(stream.get(), body.data() + used, body.size() - used,
                                             nullptr, &error);
        if (n < 0) {
            std::string message = error ? error->message : "unknown error";
            g_clear_error(&error);
            return std::unexpected("request body unreadable: " + message);
        }
        if (n == 0) {
            body.resize(used);
            return body;
        }
        used += static_cast<std::size_t>(n);
    }
}

std::optional<std::string> header(WebKitURISchemeRequest* request, const char* name) {
    SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
    const char* value = headers ? soup_message_headers_get_one(headers, name) : nullptr;
    if (!value) return std::nullopt;
    return std::string(value);
}

void handle_call(Core& core, WebKitURISchemeRequest* request) {
    // Only our own views showing our page may call; the label comes from our registry.
    WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
    WindowEntry* caller = view ? core.find(view) : nullptr;
    if (!caller || !view_shows_our_page(view)) {
        KM_LOG_WARN(kTarget, "call from a foreign page refused: {}",
                    text(webkit_uri_scheme_request_get_uri(request)));
        finish_reply(request, Reply::reject("Calls are accepted from the application's page only"));
        return;
    }
    if (text(webkit_uri_scheme_request_get_http_method(request)) != "POST") {
        auto reply = Reply::reject("Method not allowed");
        reply.status = 405;
        finish_reply(request, std::move(reply));
        return;
    }
    const std::string_view uri = text(webkit_uri_scheme_request_get_uri(request));
    // get_path is still percent-encoded; names are matched on the decoded bytes.
    const std::string_view path = text(webkit_uri_scheme_request_get_path(request));
    auto command = uri.starts_with(kIpcOrigin) && path.starts_with('/')
                       ? wire::decode_command_path(path.substr(1))
                       : std::nullopt;
    if (!command) {
        finish_reply(request, Reply::reject(fmt::format("Invalid command path {}", path)));
        return;
    }
    auto body = read_body(request);
    if (!body) {
        finish_reply(request, Reply::reject(body.error()));
        return;
    }
    Request call{caller->label, *command, std::move(*body),
                 header(request, "Content-Type").value_or(""), header(request, "x-params")};
    Responder responder(*command, reply_sink(request));
    App app(&core);
    try {
        if (call.command.starts_with("plugin:"))
            handle_shell_command(core, *caller, call, responder);
        else if (core.command_handler)
            core.command_handler(app, std::move(call), responder);
        else
            responder.reject(fmt::format("Command {} not found", *command));
    } catch (const std::exception& e) {
        // The call's rejection carries the failure; the loop goes on.
        KM_LOG_ERROR(kTarget, "command {} failed: {}", *command, e.what());
        responder.reject(fmt::format("Command {} failed: {}", *command, e.what()));
    }
}

void on_ipc_request(WebKitURISchemeRequest* request, gpointer data) {
    guard("command call", [&] { handle_call(*static_cast<Core*>(data), request); });
}

void on_asset_request(WebKitURISchemeRequest* request, gpointer data) {
    guard("asset request", [&] {
        auto& core = *static_cast<Core*>(data);
        const std::string_view uri = text(webkit_uri_scheme_request_get_uri(request));
        AssetResponse response{404, "text/plain", {}, std::nullopt};
        if (uri.starts_with(kPageOrigin))
            response = serve_asset(core.assets, core.config.csp,
                                   text(webkit_uri_scheme_request_get_path(request)));
        Headers extra;
        if (response.csp) extra.emplace_back("Content-Security-Policy", *response.csp);
        finish_request(request, response.status, response.content_type, std::move(response.body),
                       extra);
    });
}

}  // namespace

void register_schemes(Core& core) {
    webkit_web_context_register_uri_scheme(core.context, "tovrin", on_asset_request, &core,
                                           nullptr);
    webkit_web_context_register_uri_scheme(core.context, "ipc", on_ipc_request, &core, nullptr);
    // Secure and CORS-enabled: the page calls ipc: cross-scheme. Neither is registered as
    // local: on WebKitGTK 2.50 that made every call of our own page fail (local for tovrin:,
    // ipc: or both). Foreign pages are refused per request instead (handle_call).
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(core.context);
    for (const char* scheme : {"tovrin", "ipc"}) {
        webkit_security_manager_register_uri_scheme_as_secure(security, scheme);
        webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme);
    }
}

}  // namespace kelpmoor_lib::shell::detail
