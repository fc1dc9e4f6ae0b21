/*
 * Fetches the build configuration and the embedded assets on a short-lived thread and returns
 * pointers to both. The lambda writes context and ok through references to the caller's locals;
 * they are read only after the inner block has joined the thread, so no lock is needed.
 */
#include "app/context.hpp"

#include <cstdio>
#include <cstdlib>

#include "threads/threads.hpp"

namespace kelpmoor_lib {
namespace {

constexpr std::size_t kContextStack = 8 * 1024 * 1024;
// Says what the thread does in ps, top and a debugger (at most 15 bytes).
constexpr const char* kContextThreadName = "create-context";

}  // namespace

AppContext create_app_context() {
    AppContext context{};
    bool ok = false;
    {
        auto thread = threads::JoinedThread::start(
            kContextThreadName,
            [&] {
                try {
                    const auto& config = config::build_config();
                    const auto& assets = config::embedded_assets();
                    context = AppContext{&config, &assets};
                    ok = true;
                } catch (...) {
                    // An exception leaving the thread's function would end in std::terminate, so
                    // failure travels out as a flag.
                    ok = false;
                }
            },
            kContextStack);
        if (!thread) {
            std::fputs("unable to create thread with 8MiB stack\n", stderr);
            std::abort();
        }
    }  // joined
    if (!ok) {
        std::fputs("the generated application context failed during creation\n", stderr);
        std::_Exit(101);
    }
    return context;
}

}  // namespace kelpmoor_lib
