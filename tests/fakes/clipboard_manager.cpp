// A clipboard manager standing in for the desktop's: it owns CLIPBOARD_MANAGER and, when a
// quitting program asks it to SAVE_TARGETS, fetches those targets from the CLIPBOARD owner,
// holds the data, answers the request and then owns CLIPBOARD itself, serving TARGETS and the
// held targets to any reader. Writes READY_FILE once it owns CLIPBOARD_MANAGER and appends
// one line per step to LOG_FILE. With --silent it takes the request and never answers (a
// manager that hangs). Runs until it is killed.
// Usage: clipboard_manager [--silent] READY_FILE LOG_FILE
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

// One saved target with its value. The data holds items times unit_size(format) bytes, so three
// atoms take 24 bytes where long has 8, not the 12 they take on the wire.
struct Held {
    Atom target = None;
    Atom type = None;
    int format = 8;
    unsigned long items = 0;
    std::vector<unsigned char> data;  // as Xlib hands it over (format 32: longs)
};

// main sets the display, window and log before the event loop, and the helpers below rely on them.
// Everything runs on one thread, so nothing is locked.
Display* display = nullptr;
Window window = None;
std::FILE* log_file = nullptr;
// Filled by save_targets and read by serve; emptied when another client takes CLIPBOARD or a new
// save begins.
std::vector<Held> held;

// False makes the server create a name it does not know yet, so the result can be compared and
// used at once.
Atom atom(const char* name) { return XInternAtom(display, name, False); }

void log_line(const std::string& line) {
    std::fprintf(log_file, "%s\n", line.c_str());
    // The process ends by being killed, which would lose lines still in the buffer.
    std::fflush(log_file);
}

std::string name_of(Atom a) {
    if (a == None) return "None";
    char* name = XGetAtomName(display, a);
    std::string out = name ? name : "?";
    if (name) XFree(name);
    return out;
}

// Bytes per item in memory: 1 for format 8, 2 for 16 and a whole long for 32. Format 0, which Xlib
// reports for a missing property, gives 0, so nothing is copied.
std::size_t unit_size(int format) { return format == 32 ? sizeof(long) : format / 8; }

// Reads and deletes a whole property of our window.
bool take_property(Atom property, Held& out) {
    Atom type;
    int format;
    unsigned long items, after;
    unsigned char* data = nullptr;
    // The length counts 32-bit units and is large enough to take the value in one call. True
    // deletes the property once it is read, and in an incremental transfer that deletion asks the
    // owner for the next chunk.
    if (XGetWindowProperty(display, window, property, 0, 0x1fffffff, True, AnyPropertyType, &type,
                           &format, &items, &after, &data) != Success)
        return false;
    out.type = type;
    out.format = format;
    out.items = items;
    if (data) {
        out.data.assign(data, data + items * unit_size(format));
        XFree(data);
    }
    return true;
}

// Blocks without a time limit and leaves the match in event. Other events read on the way are
// consumed. The second argument is a selection for SelectionNotify and a property for
// PropertyNotify.
void wait_for(int type, Atom atom_or_selection, XEvent& event) {
    while (true) {
        XNextEvent(display, &event);
        if (event.type == type && type == SelectionNotify &&
            event.xselection.selection == atom_or_selection)
            return;
        // Our own deletion of the property also raises PropertyNotify, with state PropertyDelete;
        // counting it would take a chunk that is not there yet.
        if (event.type == type && type == PropertyNotify && event.xproperty.window == window &&
            event.xproperty.atom == atom_or_selection && event.xproperty.state == PropertyNewValue)
            return;
    }
}

// Converts CLIPBOARD to target into our window; none when the owner refused.
bool fetch(Atom target, Time time, Held& out) {
    const Atom into = atom("KM_SAVED");
    XConvertSelection(display, atom("CLIPBOARD"), target, into, window, time);
    XEvent event;
    wait_for(SelectionNotify, atom("CLIPBOARD"), event);
    // The property is None when the owner refuses the target, and also when the selection has no
    // owner.
    if (event.xselection.property == None) return false;
    if (!take_property(into, out)) return false;
    // INCR is only an announcement, and reading it has already deleted it, which starts the
    // transfer. Its own new-value event came before the SelectionNotify and was consumed by that
    // wait, so it is not mistaken for the first chunk.
    if (out.type != atom("INCR")) return true;
    // Large data comes in chunks, each a new value of the property; an empty one ends it.
    std::vector<unsigned char> all;
    Held chunk;
    do {
        wait_for(PropertyNotify, into, event);
        chunk = {};
        if (!take_property(into, chunk)) return false;
        all.insert(all.end(), chunk.data.begin(), chunk.data.end());
    } while (chunk.items > 0);
    // Type and format come from the closing empty chunk; the fallback to 8 keeps the division
    // below from dividing by zero.
    out.type = chunk.type;
    out.format = chunk.format ? chunk.format : 8;
    // Recounted from the joined bytes: 800 bytes in format 32 are 100 items where long has 8
    // bytes.
    out.items = all.size() / unit_size(out.format);
    out.data = std::move(all);
    return true;
}

// Ends a request. The requestor matches the reply by selection, target and time, so these are
// copied back; a property of None tells it that the request was refused.
void answer(const XSelectionRequestEvent& request, Atom property) {
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.requestor = request.requestor;
    reply.xselection.selection = request.selection;
    reply.xselection.target = request.target;
    reply.xselection.property = property;
    reply.xselection.time = request.time;
    // With an empty event mask the event goes to the client that created the requestor window,
    // whatever that client has selected.
    XSendEvent(display, request.requestor, False, NoEventMask, &reply);
    XFlush(display);
}

std::vector<Atom> targets_to_save(const XSelectionRequestEvent& request) {
    std::vector<Atom> targets;
    if (request.property != None) {
        Atom type;
        int format;
        unsigned long items, after;
        unsigned char* data = nullptr;
        // The list lies on the requestor's window and is read without deleting it, since it
        // belongs to the requestor. A property of another type returns no items, which leads to
        // the full list below.
        if (XGetWindowProperty(display, request.requestor, request.property, 0, 0x1fffffff, False,
                               XA_ATOM, &type, &format, &items, &after, &data) == Success &&
            data) {
            const auto* atoms = reinterpret_cast<const Atom*>(data);
            targets.assign(atoms, atoms + items);
        }
        if (data) XFree(data);
    }
    if (!targets.empty()) return targets;
    // No list: every target the owner offers.
    Held list;
    // Format 32 data is an array of longs, the size of an Atom, so it can be read in place; any
    // other format is not a target list.
    if (fetch(atom("TARGETS"), request.time, list) && list.format == 32) {
        const auto* atoms = reinterpret_cast<const Atom*>(list.data.data());
        // The four skipped names ask about the selection or request an operation, so they hold no
        // content to save.
        for (unsigned long i = 0; i < list.items; ++i)
            if (atoms[i] != atom("TARGETS") && atoms[i] != atom("MULTIPLE") &&
                atoms[i] != atom("TIMESTAMP") && atoms[i] != atom("SAVE_TARGETS"))
                targets.push_back(atoms[i]);
    }
    return targets;
}

// The order matters: all data is fetched while the old owner still runs, then the request is
// answered, which lets that program quit, and only then is CLIPBOARD taken. Taking it earlier
// would direct the fetches at this window.
void save_targets(const XSelectionRequestEvent& request) {
    if (XGetSelectionOwner(display, atom("CLIPBOARD")) == window) {
        log_line("holds it already");  // asking ourselves would wait for ever
        return answer(request, request.property == None ? request.target : request.property);
    }
    held.clear();
    for (Atom target : targets_to_save(request)) {
        Held one;
        if (!fetch(target, request.time, one)) {
            // A refused target is left out and the others are still saved.
            log_line("refused " + name_of(target));
            continue;
        }
        one.target = target;
        log_line("saved " + name_of(target) + " " + std::to_string(one.data.size()) + " bytes");
        held.push_back(std::move(one));
    }
    answer(request, request.property == None ? request.target : request.property);
    XSetSelectionOwner(display, atom("CLIPBOARD"), window, CurrentTime);
    // XSetSelectionOwner does not report whether it succeeded, so the owner is asked for.
    log_line(XGetSelectionOwner(display, atom("CLIPBOARD")) == window ? "owns CLIPBOARD"
                                                                      : "CLIPBOARD not taken");
}

void serve(const XSelectionRequestEvent& request) {
    // Older clients may send no property; the convention is then to use the target's name as the
    // property.
    const Atom property = request.property == None ? request.target : request.property;
    if (request.target == atom("TARGETS")) {
        // TARGETS lists itself as well, so two held targets give three atoms.
        std::vector<Atom> atoms{atom("TARGETS")};
        for (const auto& h : held) atoms.push_back(h.target);
        XChangeProperty(display, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(atoms.data()),
                        static_cast<int>(atoms.size()));
        return answer(request, property);
    }
    for (const auto& h : held) {
        if (h.target != request.target) continue;
        // The count is in items, not bytes, and Xlib expects longs for format 32, which is how the
        // data was stored.
        XChangeProperty(display, request.requestor, property, h.type, h.format, PropModeReplace,
                        h.data.data(), static_cast<int>(h.items));
        log_line("served " + name_of(h.target));
        return answer(request, property);
    }
    // A target that was not saved is refused, so the reader is not left waiting.
    answer(request, None);
}

}  // namespace

int main(int argc, char** argv) {
    int first = 1;
    const bool silent = argc > 1 && std::strcmp(argv[1], "--silent") == 0;
    if (silent) first = 2;
    // Two paths must remain after the option: argc is 3 without --silent and 4 with it.
    if (argc - first != 2) {
        std::fprintf(stderr, "usage: clipboard_manager [--silent] READY_FILE LOG_FILE\n");
        return 2;
    }
    display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "clipboard_manager: cannot open the display\n");
        return 1;
    }
    log_file = std::fopen(argv[first + 1], "a");
    if (!log_file) return 1;
    window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    // Without this mask no PropertyNotify would arrive and an incremental fetch would wait for
    // ever. Selection events need no mask.
    XSelectInput(display, window, PropertyChangeMask);
    XSetSelectionOwner(display, atom("CLIPBOARD_MANAGER"), window, CurrentTime);
    if (XGetSelectionOwner(display, atom("CLIPBOARD_MANAGER")) != window) {
        std::fprintf(stderr, "clipboard_manager: CLIPBOARD_MANAGER is taken\n");
        return 1;
    }
    std::ofstream(argv[first]) << "ready\n";

    while (true) {
        XEvent event;
        XNextEvent(display, &event);
        // Sent when another client takes CLIPBOARD; the held data is then out of date.
        if (event.type == SelectionClear && event.xselectionclear.selection == atom("CLIPBOARD")) {
            held.clear();
            log_line("lost CLIPBOARD");
        }
        if (event.type != SelectionRequest) continue;
        const auto& request = event.xselectionrequest;
        if (request.selection == atom("CLIPBOARD_MANAGER") &&
            request.target == atom("SAVE_TARGETS")) {
            log_line(silent ? "asked to save, not answering" : "asked to save");
            if (!silent) save_targets(request);
        } else if (request.selection == atom("CLIPBOARD")) {
            serve(request);
        } else {
            // Covers requests to CLIPBOARD_MANAGER for anything but SAVE_TARGETS.
            answer(request, None);
        }
    }
}
