/*
 * Describes the screencopy and data-control protocols to libwayland and wraps their requests in
 * typed functions. libwayland reads the tables to encode requests and decode events, so the
 * tables, the opcodes further down and the listener structs in the header must agree in order and
 * argument types. A wrapper sends its request on the proxy it is given and adds no checks of its
 * own.
 */
#include "platform/wayland/wl_protocols.hpp"

namespace kelpmoor_lib::platform::wayland::proto {
namespace {

// ---- screencopy ----
const wl_interface* capture_output_types[] = {&screencopy_frame, nullptr, &wl_output_interface};
// One entry per argument of the signature, seven for "nioiiii". Only new objects (n) and objects
// (o) name an interface; plain integers have null.
const wl_interface* capture_region_types[] = {
    &screencopy_frame, nullptr, &wl_output_interface, nullptr, nullptr, nullptr, nullptr};
// A request's place in the table is its opcode, so entries must not be reordered: capture_output
// is 0, destroy is 2.
const wl_message manager_requests[] = {
    {"capture_output", "nio", capture_output_types},
    {"capture_output_region", "nioiiii", capture_region_types},
    {"destroy", "", nullptr},
};
const wl_interface* buffer_types[] = {&wl_buffer_interface};
// Shared by messages without object arguments. Four nulls cover the longest of them, "uuuu"; a
// longer signature would need a longer array.
const wl_interface* no_types[] = {nullptr, nullptr, nullptr, nullptr};
// A leading digit in a signature is the version that introduced the message and no argument: "2o"
// is one object, since version 2.
const wl_message frame_requests[] = {
    {"copy", "o", buffer_types},
    {"destroy", "", nullptr},
    {"copy_with_damage", "2o", buffer_types},
};
// The order must match the members of ScreencopyFrameListener, because libwayland picks the
// handler by the event's opcode.
const wl_message frame_events[] = {
    {"buffer", "uuuu", no_types},  {"flags", "u", no_types},
    {"ready", "uuu", no_types},    {"failed", "", nullptr},
    {"damage", "2uuuu", no_types}, {"linux_dmabuf", "3uuu", no_types},
    {"buffer_done", "3", nullptr},
};

// ---- data control: the same messages under two names; v is the first version that has the
// primary selection ("2" for wlr, "" for ext, whose version 1 has it) ----
#define KM_DATA_CONTROL(prefix, name, version, primary_since)                                     \
    extern const wl_interface prefix##_manager, prefix##_device, prefix##_source, prefix##_offer; \
    const wl_interface* prefix##_create_source_types[] = {&prefix##_source};                      \
    const wl_interface* prefix##_get_device_types[] = {&prefix##_device, &wl_seat_interface};     \
    const wl_message prefix##_manager_requests[] = {                                              \
        {"create_data_source", "n", prefix##_create_source_types},                                \
        {"get_data_device", "no", prefix##_get_device_types},                                     \
        {"destroy", "", nullptr},                                                                 \
    };                                                                                            \
    const wl_interface* prefix##_source_types[] = {&prefix##_source};                             \
    const wl_interface* prefix##_offer_types[] = {&prefix##_offer};                               \
    const wl_message prefix##_device_requests[] = {                                               \
        {"set_selection", "?o", prefix##_source_types},                                           \
        {"destroy", "", nullptr},                                                                 \
        {"set_primary_selection", primary_since "?o", prefix##_source_types},                     \
    };                                                                                            \
    const wl_message prefix##_device_events[] = {                                                 \
        {"data_offer", "n", prefix##_offer_types},                                                \
        {"selection", "?o", prefix##_offer_types},                                                \
        {"finished", "", nullptr},                                                                \
        {"primary_selection", primary_since "?o", prefix##_offer_types},                          \
    };                                                                                            \
    const wl_message prefix##_source_requests[] = {{"offer", "s", no_types},                      \
                                                   {"destroy", "", nullptr}};                     \
    const wl_message prefix##_source_events[] = {{"send", "sh", no_types},                        \
                                                 {"cancelled", "", nullptr}};                     \
    const wl_message prefix##_offer_requests[] = {{"receive", "sh", no_types},                    \
                                                  {"destroy", "", nullptr}};                      \
    const wl_message prefix##_offer_events[] = {{"offer", "s", no_types}};                        \
    const wl_interface prefix##_manager = {name "_manager_v1",        version, 3,                 \
                                           prefix##_manager_requests, 0,       nullptr};          \
    const wl_interface prefix##_device = {                                                        \
        name "_device_v1", version, 3, prefix##_device_requests, 4, prefix##_device_events};      \
    const wl_interface prefix##_source = {                                                        \
        name "_source_v1", version, 2, prefix##_source_requests, 2, prefix##_source_events};      \
    const wl_interface prefix##_offer = {name "_offer_v1",        version, 2,                     \
                                         prefix##_offer_requests, 1,       prefix##_offer_events};

// Adjacent literals join: the manager becomes "zwlr_data_control_manager_v1", and primary_since
// "?o" becomes "2?o" here but plain "?o" for ext. The question mark lets the object be null. The
// macro declares its four interfaces ahead because the type arrays need their addresses before
// they are defined.
KM_DATA_CONTROL(wlr, "zwlr_data_control", 2, "2")
KM_DATA_CONTROL(ext, "ext_data_control", 1, "")
#undef KM_DATA_CONTROL

}  // namespace

// The fields are name, version, request count and table, event count and table. The counts are
// written by hand and must follow the tables: 3 requests and no events here, 3 and 7 for the
// frame.
const wl_interface screencopy_manager = {
    "zwlr_screencopy_manager_v1", 3, 3, manager_requests, 0, nullptr};
const wl_interface screencopy_frame = {
    "zwlr_screencopy_frame_v1", 3, 3, frame_requests, 7, frame_events};
// Both families have the same opcodes, so callers differ only in which of these sets they pass
// along with the manager.
const DataControl wlr_data_control{&wlr_manager, &wlr_device, &wlr_source, &wlr_offer};
const DataControl ext_data_control{&ext_manager, &ext_device, &ext_source, &ext_offer};

namespace {
// Request opcodes, in the order of the tables above.
constexpr uint32_t kCaptureOutput = 0, kFrameCopy = 0, kFrameDestroy = 1;
// Opcodes count from 0 within each interface, which is why several constants share a value.
constexpr uint32_t kCreateSource = 0, kGetDevice = 1;
constexpr uint32_t kSetSelection = 0, kSourceOffer = 0, kSourceDestroy = 1;
constexpr uint32_t kOfferReceive = 0, kOfferDestroy = 1;

// Requests go out with the version of the proxy they are sent on, and an object created by one
// inherits it.
uint32_t version_of(wl_proxy* proxy) { return wl_proxy_get_version(proxy); }
}  // namespace

// The null after the flags holds the place of the new object's id, the "n" in "nio"; libwayland
// fills it in and returns the proxy.
wl_proxy* capture_output(wl_proxy* manager, bool with_cursor, wl_output* output) {
    return wl_proxy_marshal_flags(manager, kCaptureOutput, &screencopy_frame, version_of(manager),
                                  0, nullptr, with_cursor ? 1 : 0, output);
}
// Only queues the request. The outcome comes later as the frame's ready or failed event, so the
// buffer must stay alive until then.
void frame_copy(wl_proxy* frame, wl_buffer* buffer) {
    wl_proxy_marshal_flags(frame, kFrameCopy, nullptr, version_of(frame), 0, buffer);
}
// The flag frees the proxy together with sending the request, so the pointer must not be used
// afterwards.
void frame_destroy(wl_proxy* frame) {
    wl_proxy_marshal_flags(frame, kFrameDestroy, nullptr, version_of(frame),
                           WL_MARSHAL_FLAG_DESTROY);
}

// The family must be the one the manager was bound with, since it decides the interface the new
// proxy gets.
wl_proxy* create_data_source(const DataControl& family, wl_proxy* manager) {
    return wl_proxy_marshal_flags(manager, kCreateSource, family.source, version_of(manager), 0,
                                  nullptr);
}
wl_proxy* get_data_device(const DataControl& family, wl_proxy* manager, wl_seat* seat) {
    return wl_proxy_marshal_flags(manager, kGetDevice, family.device, version_of(manager), 0,
                                  nullptr, seat);
}
// Called once for each type, before the source is set as the selection; the protocol treats a
// later offer as an error.
void source_offer(wl_proxy* source, const char* mime_type) {
    wl_proxy_marshal_flags(source, kSourceOffer, nullptr, version_of(source), 0, mime_type);
}
void source_destroy(wl_proxy* source) {
    wl_proxy_marshal_flags(source, kSourceDestroy, nullptr, version_of(source),
                           WL_MARSHAL_FLAG_DESTROY);
}
// A null source is allowed by the "?o" signature and clears the selection.
void device_set_selection(wl_proxy* device, wl_proxy* source) {
    wl_proxy_marshal_flags(device, kSetSelection, nullptr, version_of(device), 0, source);
}
// libwayland sends a duplicate of fd, so the caller still owns its own and must close it, or the
// reading end never sees the end of the data.
void offer_receive(wl_proxy* offer, const char* mime_type, int32_t fd) {
    wl_proxy_marshal_flags(offer, kOfferReceive, nullptr, version_of(offer), 0, mime_type, fd);
}
// Ends the proxy as well, like the other destroy wrappers.
void offer_destroy(wl_proxy* offer) {
    wl_proxy_marshal_flags(offer, kOfferDestroy, nullptr, version_of(offer),
                           WL_MARSHAL_FLAG_DESTROY);
}

}  // namespace kelpmoor_lib::platform::wayland::proto
