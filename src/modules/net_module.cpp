/*
 * Stands in for the updater's HTTP client until a real one is needed. Each call first goes through
 * client(), which has the net module's factory make the libcurl client once, and is then handed on
 * unchanged. When no client can be had, the failure text comes back in the error type of the
 * method called, and the next call tries again.
 */
#include "modules/net_module.hpp"

#include "modules/module_object.hpp"
#include "modules/net_entry.hpp"

namespace kelpmoor_lib::modules {
namespace {

class ModuleHttpClient final : public updater::HttpClient {
  public:
    explicit ModuleHttpClient(std::filesystem::path file)
        : client_(std::move(file), kMakeHttpClient, "HTTP client") {}

    std::expected<void, std::string> ready() const override {
        auto c = client();
        if (!c) return std::unexpected(std::move(c.error()));
        return {};
    }

    std::expected<updater::HttpResponse, updater::HttpFailure> fetch(
        const updater::HttpOptions& options, const updater::ChunkSink& sink,
        bool refuse_status) const override {
        auto c = client();
        if (!c) return std::unexpected(updater::HttpFailure{std::move(c.error())});
        return (*c)->fetch(options, sink, refuse_status);
    }

    std::expected<updater::WebAddress, std::string> parse_web_address(
        std::string_view text) const override {
        auto c = client();
        if (!c) return std::unexpected(std::move(c.error()));
        return (*c)->parse_web_address(text);
    }

  private:
    // The cast must match the signature the module exports, since the loader gives an untyped
    // address. The pointer returned stays owned by client_.
    std::expected<updater::HttpClient*, std::string> client() const {
        return client_.get(
            [](void* factory) { return reinterpret_cast<MakeHttpClient*>(factory)(kModuleBuild); });
    }

    ModuleObject<updater::HttpClient> client_;
};

}  // namespace

std::shared_ptr<const updater::HttpClient> make_module_http_client(std::filesystem::path file) {
    return std::make_shared<ModuleHttpClient>(std::move(file));
}

}  // namespace kelpmoor_lib::modules
