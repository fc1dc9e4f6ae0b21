#pragma once
// Client sides of the wlroots protocols the layer uses where a compositor offers them: the
// output screencopy and the data-control clipboard (also under its ext- name, which has the same
// messages). Debian 12 ships no description files for them, so their interfaces are spelt out
// here; the request wrappers mirror what a code generator would emit.

#include <wayland-client.h>

#include <cstdint>

namespace kelpmoor_lib::platform::wayland::proto {

extern const wl_interface screencopy_manager;  // zwlr_screencopy_manager_v1, version 3
extern const wl_interface screencopy_frame;    // zwlr_screencopy_frame_v1
// zwp_virtual_keyboard_manager_v1, version 1 (its requests: wl_virtual_keyboard.cpp)
extern const wl_interface virtual_keyboard_manager;

// One family of data-control interfaces: the wlr one (version 2) or the ext one (version 1).
struct DataControl {
    const wl_interface* manager;
    const wl_interface* device;
    const wl_interface* source;
    const wl_interface* offer;
};
extern const DataControl wlr_data_control;
extern const DataControl ext_data_control;

// Events in the protocols' order; the listeners are handed to wl_proxy_add_listener.
struct ScreencopyFrameListener {
    void (*buffer)(void* data, wl_proxy* frame, uint32_t format, uint32_t width, uint32_t height,
                   uint32_t stride);
    void (*flags)(void* data, wl_proxy* frame, uint32_t flags);
    void (*ready)(void* data, wl_proxy* frame, uint32_t sec_hi, uint32_t sec_lo, uint32_t nsec);
    void (*failed)(void* data, wl_proxy* frame);
    void (*damage)(void* data, wl_proxy* frame, uint32_t x, uint32_t y, uint32_t w, uint32_t h);
    void (*linux_dmabuf)(void* data, wl_proxy* frame, uint32_t format, uint32_t w, uint32_t h);
    void (*buffer_done)(void* data, wl_proxy* frame);
};
inline constexpr uint32_t kScreencopyYInvert = 1;  // the flags event's bit

struct DataDeviceListener {
    void (*data_offer)(void* data, wl_proxy* device, wl_proxy* offer);
    void (*selection)(void* data, wl_proxy* device, wl_proxy* offer);
    void (*finished)(void* data, wl_proxy* device);
    void (*primary_selection)(void* data, wl_proxy* device, wl_proxy* offer);
};
struct DataSourceListener {
    void (*send)(void* data, wl_proxy* source, const char* mime_type, int32_t fd);
    void (*cancelled)(void* data, wl_proxy* source);
};
struct DataOfferListener {
    void (*offer)(void* data, wl_proxy* offer, const char* mime_type);
};

// Requests. Each returns the new object where the request makes one.
wl_proxy* capture_output(wl_proxy* manager, bool with_cursor, wl_output* output);
void frame_copy(wl_proxy* frame, wl_buffer* buffer);
void frame_destroy(wl_proxy* frame);

wl_proxy* create_data_source(const DataControl& family, wl_proxy* manager);
wl_proxy* get_data_device(const DataControl& family, wl_proxy* manager, wl_seat* seat);
void source_offer(wl_proxy* source, const char* mime_type);
void source_destroy(wl_proxy* source);
void device_set_selection(wl_proxy* device, wl_proxy* source);
void offer_receive(wl_proxy* offer, const char* mime_type, int32_t fd);
void offer_destroy(wl_proxy* offer);

}  // namespace kelpmoor_lib::platform::wayland::proto
