/*
 * Turns key chords into passive grabs on the X root window and calls a handler when one is
 * pressed. open connects, creates a private window for messages to itself and starts the event
 * thread last. From then on callers add and remove grabs while the event thread matches presses
 * against the same table, both under mutex_. A keyboard mapping change seen by the event thread
 * marks the modifier masks stale, and the next grab re-reads them. Stop and marker messages travel
 * through the server, so they queue behind events generated earlier.
 */
#include "platform/x11/key_grabber_x11.hpp"

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <cstdlib>

#include "logging/log.hpp"
#include "platform/x11/xcb_util.hpp"
#include "threads/runner.hpp"
// xkb.h names a struct member "explicit", a C++ keyword.
#define explicit explicit_  // NOLINT(clang-diagnostic-keyword-macro): only around xkb.h
#include <xcb/xkb.h>
#undef explicit

#include <array>
#include <condition_variable>
#include <map>
#include <mutex>
#include <system_error>
#include <vector>

namespace kelpmoor_lib::platform::x11 {
namespace {

constexpr const char* kTarget = "kelpmoor_lib::hotkeys";

constexpr xcb_keysym_t kNumLock = 0xff7f;
constexpr std::array<xcb_keysym_t, 2> kAltKeys = {0xffe9, 0xffea};    // Alt_L, Alt_R
constexpr std::array<xcb_keysym_t, 2> kSuperKeys = {0xffeb, 0xffec};  // Super_L, Super_R
constexpr int kColumns = 8;  // keysym columns looked at per keycode (groups 1-2, levels 1-4)

// Tags of the client messages the grabber sends to its own window.
constexpr uint32_t kStopMessage = 1;
constexpr uint32_t kMarkerMessage = 2;

struct KeySymbolsDeleter {
    void operator()(xcb_key_symbols_t* s) const noexcept { xcb_key_symbols_free(s); }
};
using KeySymbols = std::unique_ptr<xcb_key_symbols_t, KeySymbolsDeleter>;

struct ConnectionDeleter {
    void operator()(xcb_connection_t* c) const noexcept { xcb_disconnect(c); }
};
using Connection = std::unique_ptr<xcb_connection_t, ConnectionDeleter>;

// Record of one granted hotkey: the event thread matches presses against it, and ungrab repeats
// its exact values to release it.
struct LiveGrab {
    xcb_keycode_t keycode = 0;
    uint16_t modifiers = 0;               // X modifier mask without lock bits
    // Kept per grab because the Num Lock mask may be re-read later, while ungrab must name the
    // bits that were grabbed.
    std::vector<uint16_t> lock_variants;  // lock bits added to each grab of the set
    // Shared, so a press being handled keeps the function alive even if ungrab erases the entry
    // meanwhile.
    std::shared_ptr<const std::function<void()>> on_press;
    bool down = false;  // pressed and not yet released
};

// System masks of the modifiers that vary between keymaps.
struct ModifierMasks {
    // 0 when no Num Lock key was found; then only the Caps Lock variants are grabbed.
    uint16_t num_lock = 0;
    uint16_t alt = XCB_MOD_MASK_1;
    uint16_t super = XCB_MOD_MASK_4;
};

}  // namespace

// State shared between the callers' threads and the event thread. The lookup and mask helpers take
// no lock themselves and expect mutex_ to be held, as grab does.
class X11KeyGrabber::Impl {
  public:
    Connection conn_;
    xcb_window_t root_ = XCB_WINDOW_NONE;
    xcb_window_t wake_window_ = XCB_WINDOW_NONE;  // receives our own stop and marker messages

    std::mutex mutex_;  // guards everything below up to the event thread
    // Declared after conn_, so it is freed while the connection is still open.
    KeySymbols symbols_;
    ModifierMasks masks_;
    // Starts true, so the first grab reads the mapping before it translates modifiers.
    bool masks_stale_ = true;
    std::map<GrabId, LiveGrab> grabs_;
    GrabId next_id_ = 1;

    // Guards the marker fields and lost_. Separate from mutex_, so a thread waiting for a marker
    // does not hold up the key events queued before it.
    std::mutex marker_mutex_;
    std::condition_variable marker_cv_;
    uint32_t sent_marker_ = 0;
    uint32_t handled_marker_ = 0;
    bool lost_ = false;

    threads::JoinedThread thread_;

    // Needs mutex_ held, since the event thread refreshes symbols_ in place.
    bool carries(xcb_keycode_t keycode, xcb_keysym_t keysym) {
        for (int col = 0; col < kColumns; ++col)
            if (xcb_key_symbols_get_keysym(symbols_.get(), keycode, col) == keysym) return true;
        return false;
    }

    bool has_symbols(xcb_keycode_t keycode) {
        for (int col = 0; col < kColumns; ++col)
            if (xcb_key_symbols_get_keysym(symbols_.get(), keycode, col) != XCB_NO_SYMBOL)
                return true;
        return false;
    }

    // The physical key when the keymap has it (a writing-system key may show another symbol
    // in this layout), else any key that produces the symbol.
    std::optional<xcb_keycode_t> resolve(const KeyChord& chord) {
        const xcb_setup_t* setup = xcb_get_setup(conn_.get());
        if (chord.scancode) {
            // Scancode 30 gives keycode 38. The sum stays an int until the range test: 250 + 8 =
            // 258 would wrap to 2 in an 8-bit keycode.
            const int keycode = *chord.scancode + 8;  // evdev keycodes
            if (keycode >= setup->min_keycode && keycode <= setup->max_keycode) {
                const auto kc = static_cast<xcb_keycode_t>(keycode);
                // layout_key accepts the position whatever symbol it shows, but not a key without
                // symbols; otherwise the key must carry the keysym itself.
                if (carries(kc, chord.keysym) || (chord.layout_key && has_symbols(kc))) return kc;
            }
        }
        // The list ends with XCB_NO_SYMBOL; if several keys produce the symbol, the first one is
        // taken.
        std::unique_ptr<xcb_keycode_t, FreeDeleter> list(
            xcb_key_symbols_get_keycode(symbols_.get(), chord.keysym));
        if (list && list.get()[0] != XCB_NO_SYMBOL) return list.get()[0];
        return std::nullopt;
    }

    // Finds which of Mod1 to Mod5 carry Num Lock, Alt and Super. A failed read keeps the previous
    // masks and leaves masks_stale_ set, so the next grab tries again.
    void refresh_masks() {
        if (!masks_stale_) return;
        auto reply = get_reply<xcb_get_modifier_mapping_reply>(
            conn_.get(), xcb_get_modifier_mapping(conn_.get()), "GetModifierMapping");
        if (!reply) {
            KM_LOG_WARN(kTarget, "Tastenbelegung unlesbar: {}", reply.error());
            return;
        }
        // Zeroed instead of taking the defaults, so a modifier that was not found can be told
        // apart below.
        ModifierMasks found{0, 0, 0};
        const int per = (*reply)->keycodes_per_modifier;
        const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(reply->get());
        // Mod1 to Mod5 only: Shift, Lock and Control have fixed meanings.
        for (int mod = 3; mod < 8; ++mod) {
            // The table holds one row of per keycodes for each modifier. With per = 4, row 4
            // (Mod2) starts at index 16 and its bit is 1 << 4 = 0x10.
            const auto bit = static_cast<uint16_t>(1u << mod);
            for (int i = 0; i < per; ++i) {
                const xcb_keycode_t kc = codes[mod * per + i];
                // Unused slots of a row hold 0.
                if (kc == 0) continue;
                if (carries(kc, kNumLock)) found.num_lock |= bit;
                for (xcb_keysym_t s : kAltKeys)
                    if (carries(kc, s)) found.alt |= bit;
                for (xcb_keysym_t s : kSuperKeys)
                    if (carries(kc, s)) found.super |= bit;
            }
        }
        masks_.num_lock = found.num_lock;
        masks_.alt = found.alt != 0 ? found.alt : uint16_t{XCB_MOD_MASK_1};
        masks_.super = found.super != 0 ? found.super : uint16_t{XCB_MOD_MASK_4};
        masks_stale_ = false;
    }

    // Control and Alt, with Alt on Mod1, give 0x04 | 0x08 = 0x0c. Relies on refresh_masks having
    // run first.
    uint16_t x_modifiers(uint8_t modifiers) const {
        uint16_t mask = 0;
        if (modifiers & kModShift) mask |= XCB_MOD_MASK_SHIFT;
        if (modifiers & kModControl) mask |= XCB_MOD_MASK_CONTROL;
        if (modifiers & kModAlt) mask |= masks_.alt;
        if (modifiers & kModSuper) mask |= masks_.super;
        return mask;
    }

    // A passive grab matches the modifier state exactly, so each lock combination needs a grab of
    // its own. Num Lock on Mod2 gives 0, 0x02, 0x10 and 0x12.
    std::vector<uint16_t> lock_variants() const {
        std::vector<uint16_t> variants{0, XCB_MOD_MASK_LOCK};
        if (masks_.num_lock != 0) {
            variants.push_back(masks_.num_lock);
            variants.push_back(static_cast<uint16_t>(masks_.num_lock | XCB_MOD_MASK_LOCK));
        }
        return variants;
    }

    void send_to_self(uint32_t tag, uint32_t value) {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = wake_window_;
        message.type = XCB_ATOM_NONE;
        message.data.data32[0] = tag;
        message.data.data32[1] = value;
        // An empty event mask delivers to the window's creator: this connection.
        xcb_send_event(conn_.get(), 0, wake_window_, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&message));
        // Without the flush the message could stay in the output buffer while the event thread
        // sleeps waiting for it.
        xcb_flush(conn_.get());
    }

    // Picks the handler under mutex_ but calls it after the lock is released, so a handler can
    // itself call grab or ungrab without deadlocking.
    void on_key_press(const xcb_key_press_event_t& event) {
        std::shared_ptr<const std::function<void()>> handler;
        {
            std::lock_guard lock(mutex_);
            const auto locks = static_cast<uint16_t>(XCB_MOD_MASK_LOCK | masks_.num_lock);
            // The bits above 0xff are mouse buttons. State 0x16 (Control, Caps Lock, Num Lock on
            // Mod2) becomes 0x04, the form stored in modifiers.
            const auto state = static_cast<uint16_t>(event.state & 0xff & ~locks);
            for (auto& [id, grab] : grabs_) {
                if (grab.keycode != event.detail || grab.modifiers != state) continue;
                // Auto-repeat sends further presses without a release: fire only once.
                if (!grab.down) handler = grab.on_press;
                grab.down = true;
                // grab refuses a second entry with the same keycode and modifiers, so there is no
                // further match to look for.
                break;
            }
        }
        // Empty both for a press that matches no grab and for the repeat of a held key.
        if (!handler) return;
        // An exception stops here, so a failing handler does not end the event loop.
        try {
            (*handler)();
        } catch (const std::exception& e) {
            KM_LOG_ERROR(kTarget, "Kürzel-Handler fehlgeschlagen: {}", e.what());
        } catch (...) {
            KM_LOG_ERROR(kTarget, "Kürzel-Handler fehlgeschlagen");
        }
    }

    // By keycode alone: the modifiers may already be up when the key is released.
    void on_key_release(const xcb_key_release_event_t& event) {
        std::lock_guard lock(mutex_);
        // Several grabs can share a keycode, such as Control+K and Control+Shift+K, so the loop
        // goes through them all.
        for (auto& [id, grab] : grabs_)
            if (grab.keycode == event.detail) grab.down = false;
    }

    void mark_handled(uint32_t marker) {
        std::lock_guard lock(marker_mutex_);
        // Waiters compare against their own number, so one higher value can release several of
        // them; hence notify_all.
        handled_marker_ = std::max(handled_marker_, marker);
        marker_cv_.notify_all();
    }

    // A stop message returns directly; a lost connection leaves the loop and sets lost_, so
    // waiters need not sit out their timeout.
    void run_events() {
        for (;;) {
            Reply<xcb_generic_event_t> event(xcb_wait_for_event(conn_.get()));
            if (!event) break;  // connection lost
            // The top bit marks events made by SendEvent. Our own client messages arrive as 33 |
            // 0x80 = 161 and match their case only once it is masked off.
            switch (event->response_type & 0x7f) {
                case XCB_KEY_PRESS:
                    on_key_press(*reinterpret_cast<const xcb_key_press_event_t*>(event.get()));
                    break;
                case XCB_KEY_RELEASE:
                    on_key_release(*reinterpret_cast<const xcb_key_release_event_t*>(event.get()));
                    break;
                case XCB_MAPPING_NOTIFY: {
                    // grab reads symbols_ from other threads. The masks are only marked stale
                    // here, which leaves the round trip to the next grab.
                    std::lock_guard lock(mutex_);
                    xcb_refresh_keyboard_mapping(
                        symbols_.get(), reinterpret_cast<xcb_mapping_notify_event_t*>(event.get()));
                    masks_stale_ = true;
                    break;
                }
                case XCB_CLIENT_MESSAGE: {
                    const auto& message =
                        *reinterpret_cast<const xcb_client_message_event_t*>(event.get());
                    if (message.window != wake_window_ || message.format != 32) break;
                    if (message.data.data32[0] == kStopMessage) return;
                    if (message.data.data32[0] == kMarkerMessage)
                        mark_handled(message.data.data32[1]);
                    break;
                }
                default:
                    break;  // errors of unchecked ungrabs, other events
            }
        }
        KM_LOG_WARN(kTarget, "Verbindung zum X-Server für Kürzel verloren");
        std::lock_guard lock(marker_mutex_);
        lost_ = true;
        marker_cv_.notify_all();
    }
};

X11KeyGrabber::X11KeyGrabber(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

std::expected<std::unique_ptr<X11KeyGrabber>, std::string> X11KeyGrabber::open(
    threads::Runner& runner) {
    auto impl = std::make_unique<Impl>();
    int screen_number = 0;
    impl->conn_.reset(xcb_connect(nullptr, &screen_number));
    xcb_connection_t* c = impl->conn_.get();
    // xcb_connect returns an object even when it fails, so the error has to be asked for.
    if (const int code = xcb_connection_has_error(c))
        return std::unexpected(connection_error_text(code));

    // The display name may select a screen other than the first; grabs go on that screen's root.
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screen_number && it.rem > 0; ++i) xcb_screen_next(&it);
    if (it.rem == 0) return std::unexpected(connection_error_text(XCB_CONN_CLOSED_INVALID_SCREEN));
    impl->root_ = it.data->root;

    impl->wake_window_ = xcb_generate_id(c);
    auto created = check(c,
                         xcb_create_window_checked(
                             c, XCB_COPY_FROM_PARENT, impl->wake_window_, impl->root_, 0, 0, 1, 1,
                             0, XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr),
                         "CreateWindow");
    if (!created) return std::unexpected(created.error());

    // Without detectable auto-repeat a held key reads as release and press, again and again.
    auto xkb = get_reply<xcb_xkb_use_extension_reply>(c, xcb_xkb_use_extension(c, 1, 0),
                                                      "XkbUseExtension");
    bool detectable = false;
    if (xkb && (*xkb)->supported) {
        // Passed both as the flag to change and as its new value; the reply's value shows whether
        // the server took it.
        constexpr uint32_t kFlag = XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT;
        auto flags = get_reply<xcb_xkb_per_client_flags_reply>(
            c, xcb_xkb_per_client_flags(c, XCB_XKB_ID_USE_CORE_KBD, kFlag, kFlag, 0, 0, 0),
            "XkbPerClientFlags");
        detectable = flags && ((*flags)->value & kFlag) != 0;
    }
    if (!detectable)
        KM_LOG_WARN(kTarget,
                    "Tastenwiederholung nicht erkennbar: gehaltene Kürzel lösen mehrfach aus");

    impl->symbols_.reset(xcb_key_symbols_alloc(c));
    if (!impl->symbols_)
        return std::unexpected(connection_error_text(XCB_CONN_CLOSED_MEM_INSUFFICIENT));

    // The Impl keeps its heap address when the unique_ptr moves into the grabber, so raw stays
    // valid until the destructor joins the thread. Starting last means the loop finds the window
    // and symbols_ set.
    Impl* raw = impl.get();
    // Only allocation can throw in the loop (logged); the grabber then stops reacting.
    auto started = runner.start_joined("hotkeys", [raw] { raw->run_events(); });
    if (!started) return std::unexpected("Kürzel-Thread nicht startbar: " + started.error());
    impl->thread_ = std::move(*started);
    return std::unique_ptr<X11KeyGrabber>(new X11KeyGrabber(std::move(impl)));
}

// Joins before any member is destroyed, since the loop works on the Impl. Must not run inside a
// handler: the event thread would then join itself.
X11KeyGrabber::~X11KeyGrabber() {
    if (impl_->thread_.joinable()) {
        impl_->send_to_self(kStopMessage, 0);
        impl_->thread_.join();
    }
}

namespace {

// A round trip: once it returns, the server has carried out every earlier request, so a
// released combination is free for other clients at once.
void sync(xcb_connection_t* c) {
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

}  // namespace

// Holds mutex_ throughout, so a press of the new combination that arrives early waits in
// on_key_press until the entry exists.
std::expected<GrabId, std::string> X11KeyGrabber::grab(const KeyChord& chord,
                                                       std::function<void()> on_press) {
    Impl& d = *impl_;
    xcb_connection_t* c = d.conn_.get();
    std::lock_guard lock(d.mutex_);
    if (const int code = xcb_connection_has_error(c))
        return std::unexpected(connection_error_text(code));
    d.refresh_masks();
    const std::optional<xcb_keycode_t> keycode = d.resolve(chord);
    if (!keycode) return std::unexpected(key_not_on_keyboard(chord.key_name));
    const uint16_t modifiers = d.x_modifiers(chord.modifiers);
    // Compares the resolved keycode and mask, so two spellings of the same physical combination
    // collide.
    for (const auto& [id, live] : d.grabs_)
        if (live.keycode == *keycode && live.modifiers == modifiers)
            return std::unexpected(std::string(kKeyTakenHere));

    const std::vector<uint16_t> variants = d.lock_variants();
    // All requests go out before the first is checked, so they share the wait for the server.
    std::vector<xcb_void_cookie_t> cookies;
    cookies.reserve(variants.size());
    for (uint16_t lock_bits : variants)
        cookies.push_back(xcb_grab_key_checked(c, 0, d.root_,
                                               static_cast<uint16_t>(modifiers | lock_bits),
                                               *keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    std::vector<uint16_t> granted;
    std::optional<std::string> failure;
    for (std::size_t i = 0; i < cookies.size(); ++i) {
        Reply<xcb_generic_error_t> error(xcb_request_check(c, cookies[i]));
        if (!error) {
            granted.push_back(variants[i]);
        } else if (!failure) {
            failure = error->error_code == XCB_ACCESS ? std::string(kKeyTakenElsewhere)
                                                      : x_error_text(*error, "GrabKey");
        }
    }
    // On a dead connection xcb_request_check reports no error either, and every variant would look
    // granted.
    if (!failure && xcb_connection_has_error(c))
        failure = connection_error_text(xcb_connection_has_error(c));
    if (failure) {
        // If another client holds only variant 0x10, then 0, 0x02 and 0x12 were granted and are
        // given back here, leaving no half-working hotkey.
        for (uint16_t lock_bits : granted)
            xcb_ungrab_key(c, *keycode, d.root_, static_cast<uint16_t>(modifiers | lock_bits));
        sync(c);
        return std::unexpected(*failure);
    }
    const GrabId id = d.next_id_++;
    d.grabs_.emplace(
        id, LiveGrab{*keycode, modifiers, variants,
                     std::make_shared<const std::function<void()>>(std::move(on_press)), false});
    return id;
}

// An unknown id, or one already released, is ignored.
void X11KeyGrabber::ungrab(GrabId id) {
    Impl& d = *impl_;
    std::lock_guard lock(d.mutex_);
    auto it = d.grabs_.find(id);
    if (it == d.grabs_.end()) return;
    for (uint16_t lock_bits : it->second.lock_variants)
        xcb_ungrab_key(d.conn_.get(), it->second.keycode, d.root_,
                       static_cast<uint16_t>(it->second.modifiers | lock_bits));
    sync(d.conn_.get());
    d.grabs_.erase(it);
}

std::expected<void, std::string> X11KeyGrabber::ungrab_all() {
    Impl& d = *impl_;
    std::lock_guard lock(d.mutex_);
    // The entries go even if the request below fails, so no handler fires from a later press.
    d.grabs_.clear();
    // AnyKey with AnyModifier releases only this client's grabs.
    xcb_connection_t* c = d.conn_.get();
    return check(c, xcb_ungrab_key_checked(c, XCB_GRAB_ANY, d.root_, XCB_MOD_MASK_ANY),
                 "UngrabKey");
}

// Sends a numbered message through the server and waits until the event thread has read it back.
// The lock is held from the lost_ test into the wait, so a notification in between cannot be
// missed.
bool X11KeyGrabber::wait_for_pending_events(std::chrono::milliseconds timeout) {
    Impl& d = *impl_;
    std::unique_lock lock(d.marker_mutex_);
    if (d.lost_) return false;
    const uint32_t marker = ++d.sent_marker_;
    // Through the server, so the marker comes after every event generated before it.
    d.send_to_self(kMarkerMessage, marker);
    // A handled marker of 5 also satisfies callers waiting for 3 or 4. The final lost_ test keeps
    // a wake-up caused by a lost connection from counting as success.
    return d.marker_cv_.wait_for(lock, timeout, [&] {
        return d.lost_ || d.handled_marker_ >= marker;
    }) && !d.lost_;
}

}  // namespace kelpmoor_lib::platform::x11
