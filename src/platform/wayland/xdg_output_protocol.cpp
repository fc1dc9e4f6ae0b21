// The xdg-output interfaces as wayland-scanner writes them at build time, compiled here so they
// keep the C linkage their header declares.
#include "xdg-output-unstable-v1-client-protocol.h"

// The generated definitions repeat a visibility the header's declarations do not carry.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wattributes"
extern "C" {
#include "xdg-output-unstable-v1-protocol.c"  // NOLINT(bugprone-suspicious-include): on purpose
}
#pragma GCC diagnostic pop
