#pragma once
// The program's name on the session bus. The first start owns it and receives what later starts
// ask; a later start hands its request to that program and ends. Only the session bus of the
// user is asked (it admits no other user), and every request is checked on arrival: its sender
// must be of this user, its content an action id or a readable regular file (request.hpp).

#include <functional>
#include <string>
#include <string_view>
#include <variant>

#include "instance/request.hpp"

namespace kelpmoor_lib::instance {

// The bus name, object path and interface made of the application identifier.
struct BusNames {
    std::string name, path, interface;
};
BusNames bus_names(std::string_view identifier);

// This process owns the name: requests of later starts reach the receiver.
struct First {};
// A running program took the request.
struct Handed {};
// The running program refused the request, or it could not be reached: the text says why.
struct Refused {
    std::string text;
};
// No session bus: this process runs on its own and later starts will too.
struct NoBus {
    std::string text;
};
using Claim = std::variant<First, Handed, Refused, NoBus>;

// Called on the main loop with each checked request of a later start.
using Receiver = std::function<void(Request)>;

// Offers the receiving object, then asks for the name; when another process owns it, hands it
// the request and returns its answer. When two start at once exactly one is First. Blocks
// until the running program answered (it may itself still be starting). Main thread, before
// the main loop runs; the receiver then lives as long as the process.
Claim claim(const BusNames& names, const Request& request, Receiver receive);

}  // namespace kelpmoor_lib::instance
