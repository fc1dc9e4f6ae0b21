#pragma once
// The application context: the build configuration and the embedded page, assembled on a
// thread of its own with an 8 MiB stack before the application is built.

#include "config/assets.hpp"
#include "config/build_config.hpp"

namespace kelpmoor_lib {

struct AppContext {
    const config::BuildConfig* config;
    const config::AssetTable* assets;
};

// Builds the context on the 8 MiB thread and waits for it. A thread that cannot be started
// stops the program; a failing creation writes one line to standard error and exits with 101.
AppContext create_app_context();

}  // namespace kelpmoor_lib
