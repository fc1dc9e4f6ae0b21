#include "lib/setup.hpp"

namespace kelpmoor_lib {

std::expected<void, std::string> setup_app(const shell::App&) {
    // TODO(tray and hotkeys issue): settings, first start, tray, update checker, hotkeys and
    // the command-line image join here in that order.
    return {};
}

}  // namespace kelpmoor_lib
