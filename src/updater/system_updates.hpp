#pragma once
// Whether this copy updates itself or leaves that to the system's package manager: a copy
// built without an update key, or installed where it cannot replace its own file (a package's
// file in a system folder), never checks and never installs.

#include <filesystem>
#include <string_view>

#include "updater/facility.hpp"

namespace kelpmoor_lib::updater {

// What the Updates tab and a refused check or installation say in that case.
inline constexpr std::string_view kUpdatesBySystem =
    "Tovrin wird über die Paketverwaltung des Systems aktualisiert.";

// True without a public key, or when the executable (a known path) lies in a folder of the
// distribution's packages (/usr, /bin, /sbin, /lib, but not /usr/local) or in one this user
// cannot write. An unknown path is left to the checker, which names that failure. Any thread.
bool updates_by_system(const FacilityOptions& options);

// The folder test alone, for one executable path.
bool replaceable_by_itself(const std::filesystem::path& executable);

}  // namespace kelpmoor_lib::updater
