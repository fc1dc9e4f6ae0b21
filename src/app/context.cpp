#include "app/context.hpp"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <exception>

namespace kelpmoor_lib {
namespace {

constexpr std::size_t kContextStack = 8 * 1024 * 1024;
// Says what the thread does in ps, top and a debugger (at most 15 bytes).
constexpr const char* kContextThreadName = "create-context";

struct Job {
    AppContext context{};
    bool ok = false;
};

void* build_app_context_closure(void* arg) {
    auto* job = static_cast<Job*>(arg);
    ::pthread_setname_np(::pthread_self(), kContextThreadName);
    try {
        const auto& config = config::build_config();
        const auto& assets = config::embedded_assets();
        job->context = AppContext{&config, &assets};
        job->ok = true;
    } catch (...) {
        job->ok = false;
    }
    return nullptr;
}

}  // namespace

AppContext create_app_context() {
    Job job;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, kContextStack);
    pthread_t thread;
    int rc = pthread_create(&thread, &attr, build_app_context_closure, &job);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        std::fputs("unable to create thread with 8MiB stack\n", stderr);
        std::abort();
    }
    pthread_join(thread, nullptr);
    if (!job.ok) {
        std::fputs("the generated application context failed during creation\n", stderr);
        std::_Exit(101);
    }
    return job.context;
}

}  // namespace kelpmoor_lib
