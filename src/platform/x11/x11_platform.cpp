/*
 * Builds the X11 services around one shared connection and hands them out by reference. The
 * references point into Parts, so they are valid only as long as the X11Platform lives.
 */
#include "platform/x11/x11_platform.hpp"

#include "platform/x11/x11_connection.hpp"
#include "platform/x11/x11_displays.hpp"
#include "platform/x11/x11_input.hpp"
#include "platform/x11/x11_pointer.hpp"
#include "platform/x11/x11_stills.hpp"
#include "platform/x11/x11_window_stack.hpp"

namespace kelpmoor_lib::platform::x11 {

struct X11Platform::Parts {
    Parts(threads::Bands& bands, std::function<int()> scale_factor, X11Options options)
        : connection(std::make_shared<X11Connection>(options.use_shm)),
          displays(connection, std::move(scale_factor)),
          pointer(connection),
          window_stack(connection),
          stills(connection, bands, options.repaint_wait),
          input(connection) {}

    // Must stay the first member: members are initialized in declaration order, and the services
    // below copy this pointer in their constructors.
    std::shared_ptr<X11Connection> connection;
    X11Displays displays;
    X11Pointer pointer;
    X11WindowStack window_stack;
    X11Stills stills;
    X11Input input;
};

X11Platform::X11Platform(threads::Bands& bands, std::function<int()> scale_factor,
                         X11Options options)
    : parts_(std::make_unique<Parts>(bands, std::move(scale_factor), options)) {}
// Defined here because destroying the unique_ptr needs the complete Parts, which the header only
// declares.
X11Platform::~X11Platform() = default;

Displays& X11Platform::displays() { return parts_->displays; }
Pointer& X11Platform::pointer() { return parts_->pointer; }
WindowStack& X11Platform::window_stack() { return parts_->window_stack; }
Stills& X11Platform::stills() { return parts_->stills; }
Input& X11Platform::input() { return parts_->input; }
// Delegated to the stills, which hold the bands and the connection.
std::expected<void, std::string> X11Platform::warm_up() { return parts_->stills.warm_up(); }

}  // namespace kelpmoor_lib::platform::x11
