/*
 * Keeps windows, tray state, events and folder pickers in memory, so that a test can drive window
 * code without a desktop. A changing window call typically counts a wait, takes the mutex, writes
 * a journal line, looks for a failure set by the test, and only then touches the record of the
 * window. A plan runs through those same single calls, so its steps appear in the journal one by
 * one while the plan costs one wait. Test hooks, folder answers and posted work run with the mutex
 * released, so they can call back into the host. Failures and windows set up by the test stay
 * until changed.
 */
#include "fakes/fake_window_host.hpp"

#include <fmt/format.h>

namespace kelpmoor_test {

using kelpmoor_lib::platform::HostResult;
using kelpmoor_lib::platform::WindowPlan;

namespace {
// Set while a plan runs its steps through the single calls: they count as the plan's one wait.
thread_local bool inside_plan = false;
}  // namespace

// Takes no lock itself, so it can be called with or without the mutex held. The flag it reads is
// per thread: a plan on one thread does not hide the waits of calls made meanwhile on another.
void FakeWindowHost::waited() {
    if (!inside_plan) ++waits_;
}

// Needs the mutex held by the caller, as it reads the failures. The line is written before the
// failure is looked up, so the journal shows refused calls too. Size 300 by 200 for a window
// labelled main gives "set_size main 300 200"; an empty label or detail adds no space.
std::optional<std::string> FakeWindowHost::enter(const std::string& operation,
                                                 std::string_view label,
                                                 const std::string& detail) {
    std::string line = operation;
    if (!label.empty()) line += " " + std::string(label);
    if (!detail.empty()) line += " " + detail;
    journal_.add(std::move(line));
    if (auto it = failures_.find(operation); it != failures_.end()) return it->second;
    return std::nullopt;
}

// The common path of the calls that change one window. The change runs under the mutex and must
// not call the host. A failure set by the test wins over a missing window, and both leave the
// record as it was.
HostResult FakeWindowHost::on_window(const std::string& operation, std::string_view label,
                                     const std::function<void(Window&)>& change,
                                     const std::string& detail) {
    waited();
    {
        std::lock_guard lock(mutex_);
        if (auto failure = enter(operation, label, detail)) return std::unexpected(*failure);
        auto it = windows_.find(label);
        if (it == windows_.end()) return std::unexpected(fmt::format("window {} not found", label));
        change(it->second);
    }
    // Reached only on success, and after the inner block has released the mutex, so the hook sees
    // the change made and can query or alter the host.
    if (after) after(operation, std::string(label));
    return {};
}

// Expects the mutex to be held. The attempt is journaled as "create" even when it is refused, and
// a duplicate label is an error that leaves the existing window untouched.
std::optional<std::string> FakeWindowHost::insert_window(const WindowOptions& options) {
    if (auto failure = enter("create", options.label)) return failure;
    if (windows_.contains(options.label))
        return fmt::format("a window with the label `{}` already exists", options.label);
    // A new window starts unfocused even when it is visible; size and position keep their empty
    // values unless the options give them.
    Window w{options, options.visible, false, options.always_on_top, {}, {}, std::nullopt};
    if (options.size) w.size = *options.size;
    if (options.position) w.position = *options.position;
    windows_.emplace(options.label, std::move(w));
    return std::nullopt;
}

HostResult FakeWindowHost::create_window(const WindowOptions& options) {
    waited();
    {
        std::lock_guard lock(mutex_);
        if (auto failure = insert_window(options)) return std::unexpected(*failure);
    }
    if (after) after("create", options.label);
    return {};
}

// Answers true when this call made the window and false when it was already there. Lookup and
// insertion share one lock, so two callers cannot both create it. An existing window returns
// before anything is journaled, and a failure set for "create" is not consulted then.
std::expected<bool, std::string> FakeWindowHost::take_or_create_window(
    const WindowOptions& options) {
    waited();
    {
        std::lock_guard lock(mutex_);
        if (windows_.contains(options.label)) return false;
        if (auto failure = insert_window(options)) return std::unexpected(*failure);
    }
    if (after) after("create", options.label);
    return true;
}

// Answers whether the plan made the window. A step that fails after the creation does not undo it:
// the window stays, with the steps that succeeded applied.
std::expected<bool, std::string> FakeWindowHost::apply(const WindowPlan& plan) {
    // Counted before the flag is set, since afterwards this thread's calls no longer count.
    waited();
    inside_plan = true;
    // Clears the flag on each way out, the early returns included; a flag left set would stop this
    // thread from counting waits.
    struct Leave {
        ~Leave() { inside_plan = false; }
    } leave;
    const std::string& label = plan.options.label;
    bool made = false;
    switch (plan.make) {
        case WindowPlan::Make::New:
            if (auto created = create_window(plan.options); !created)
                return std::unexpected(created.error());
            made = true;
            break;
        case WindowPlan::Make::IfMissing: {
            auto taken = take_or_create_window(plan.options);
            if (!taken) return taken;
            made = *taken;
            break;
        }
        case WindowPlan::Make::Never:
            // The answer is taken before the lookup hook runs, so a window the hook adds does not
            // save this plan.
            if (!has_window(label))
                return std::unexpected(fmt::format("window {} not found", label));
            break;
    }
    HostResult result;
    // Runs a step only while the earlier ones succeeded. If set_size fails, the position, show and
    // focus steps are neither run nor journaled, and the error of set_size is the one returned.
    auto then = [&](auto&& call) {
        if (result) result = call();
    };
    if (plan.always_on_top) then([&] { return set_always_on_top(label, *plan.always_on_top); });
    if (plan.size) then([&] { return set_size(label, plan.size->first, plan.size->second); });
    if (plan.position)
        then([&] { return set_position(label, plan.position->first, plan.position->second); });
    if (plan.physical_position)
        then([&] {
            return set_physical_position(label, plan.physical_position->first,
                                         plan.physical_position->second);
        });
    if (plan.physical_size)
        then([&] {
            return set_physical_size(label, plan.physical_size->first, plan.physical_size->second);
        });
    if (plan.ignore_cursor_events)
        then([&] { return set_ignore_cursor_events(label, *plan.ignore_cursor_events); });
    if (plan.shape)
        then([&] { return set_bounding_shape(label, plan.shape->outer, plan.shape->holes); });
    // Showing and focusing come last, so size, position and shape are in place by the time the
    // window is marked visible.
    if (plan.unminimize) then([&] { return unminimize(label); });
    if (plan.show) then([&] { return show(label); });
    if (plan.focus) then([&] { return focus(label); });
    if (!result) return std::unexpected(result.error());
    return made;
}

// The time limit is ignored and the answer is the test's confirm_hides, whatever happened to the
// single windows. With a visible, b hidden and c unknown, the journal gets "hide a" and then
// "confirm_hidden a"; with nothing to hide it gets a bare "confirm_hidden".
bool FakeWindowHost::hide_and_confirm(const std::vector<std::string>& labels,
                                      std::chrono::milliseconds) {
    waited();
    inside_plan = true;
    std::string hidden;
    for (const auto& label : labels) {
        // A copy taken under its own lock, which is released again before hide takes the mutex.
        auto w = window(label);
        if (!w || !w->visible) continue;
        // A window whose hide fails is left out of the confirmed names, though its "hide" line is
        // in the journal.
        if (hide(label)) hidden += " " + label;
    }
    inside_plan = false;
    journal_.add("confirm_hidden" + hidden);
    return confirm_hides;
}

bool FakeWindowHost::has_window(std::string_view label) {
    waited();
    bool found = false;
    {
        std::lock_guard lock(mutex_);
        found = windows_.contains(label);
    }
    // Whatever lands right after a "no", such as another delivery's window.
    if (!found && after_lookup) after_lookup(std::string(label));
    // Still the answer from before the hook, so a caller can be told "no" about a window that
    // exists by now. This lets a test play out a race between lookup and creation.
    return found;
}

std::vector<std::string> FakeWindowHost::window_labels() {
    waited();
    std::lock_guard lock(mutex_);
    std::vector<std::string> labels;
    for (const auto& [label, w] : windows_) labels.push_back(label);
    return labels;
}

// For a missing window the journal still gets its "backdrop" line, and the second lookup counts
// another wait outside a plan and runs the lookup hook.
HostResult FakeWindowHost::give_backdrop(std::string_view label,
                                         kelpmoor_lib::image::SharedImage backdrop) {
    auto given =
        on_window("backdrop", label, [&](Window& w) { w.options.backdrop = std::move(backdrop); });
    // As the shell: a window closed meanwhile is no error.
    if (!given && !has_window(label) && !failures_.contains("backdrop")) return {};
    // A failure set by the test comes through even when the window is gone.
    return given;
}
HostResult FakeWindowHost::show(std::string_view label) {
    return on_window("show", label, [](Window& w) { w.visible = true; });
}
// Hiding takes the focus away as well, so a hidden window does not go on answering that it is
// focused.
HostResult FakeWindowHost::hide(std::string_view label) {
    return on_window("hide", label, [](Window& w) { w.visible = w.focused = false; });
}
// Focusing also makes the window visible. Only this record changes: another window marked focused
// stays so.
HostResult FakeWindowHost::focus(std::string_view label) {
    return on_window("focus", label, [](Window& w) { w.visible = w.focused = true; });
}
// Changes no state, but still fails for an unknown label; the journal line is what a test can
// check.
HostResult FakeWindowHost::unminimize(std::string_view label) {
    return on_window("unminimize", label, [](Window&) {});
}
HostResult FakeWindowHost::set_always_on_top(std::string_view label, bool on) {
    return on_window(
        "set_always_on_top", label, [on](Window& w) { w.on_top = on; }, on ? "1" : "0");
}
HostResult FakeWindowHost::set_size(std::string_view label, int width, int height) {
    return on_window(
        "set_size", label,
        [=](Window& w) {
            w.size = {width, height};
        },
        fmt::format("{} {}", width, height));
}
HostResult FakeWindowHost::set_position(std::string_view label, int x, int y) {
    return on_window(
        "set_position", label,
        [=](Window& w) {
            w.position = {x, y};
        },
        fmt::format("{} {}", x, y));
}
// The physical size goes to the journal only; the recorded size stays the one from set_size or the
// options.
HostResult FakeWindowHost::set_physical_size(std::string_view label, int width, int height) {
    return on_window(
        "set_physical_size", label, [](Window&) {}, fmt::format("{} {}", width, height));
}
HostResult FakeWindowHost::set_physical_position(std::string_view label, int x, int y) {
    return on_window(
        "set_physical_position", label, [](Window&) {}, fmt::format("{} {}", x, y));
}
HostResult FakeWindowHost::set_ignore_cursor_events(std::string_view label, bool ignore) {
    return on_window(
        "set_ignore_cursor_events", label, [](Window&) {}, ignore ? "1" : "0");
}
// An outer rectangle of 800x600 with a hole of 30x40 at 10,20 is journaled as "800x600 -10,20
// 30x40". The corner of the outer rectangle is not written, and the window record keeps no shape.
HostResult FakeWindowHost::set_bounding_shape(
    std::string_view label, kelpmoor_lib::geometry::LogicalRect outer,
    std::vector<kelpmoor_lib::geometry::LogicalRect> holes) {
    std::string detail = fmt::format("{}x{}", outer.width, outer.height);
    for (const auto& h : holes) detail += fmt::format(" -{},{} {}x{}", h.x, h.y, h.width, h.height);
    return on_window(
        "set_bounding_shape", label, [](Window&) {}, detail);
}
std::expected<bool, std::string> FakeWindowHost::is_visible(std::string_view label) {
    waited();
    std::lock_guard lock(mutex_);
    auto it = windows_.find(label);
    if (it == windows_.end()) return std::unexpected(fmt::format("window {} not found", label));
    return it->second.visible;
}
std::expected<bool, std::string> FakeWindowHost::is_focused(std::string_view label) {
    waited();
    std::lock_guard lock(mutex_);
    auto it = windows_.find(label);
    if (it == windows_.end()) return std::unexpected(fmt::format("window {} not found", label));
    // Checked after the lookup, so an unknown window reports "not found" first.
    if (it->second.focus_query_error) return std::unexpected(*it->second.focus_query_error);
    return it->second.focused;
}
HostResult FakeWindowHost::destroy(std::string_view label) {
    waited();
    std::lock_guard lock(mutex_);
    if (auto failure = enter("destroy", label)) return std::unexpected(*failure);
    if (!windows_.erase(std::string(label)))
        return std::unexpected(fmt::format("window {} not found", label));
    return {};
}
// The record goes at once, as with destroy; only the operation name in the journal and for set
// failures differs.
HostResult FakeWindowHost::destroy_later(std::string_view label) {
    waited();
    std::lock_guard lock(mutex_);
    if (auto failure = enter("destroy_later", label)) return std::unexpected(*failure);
    if (!windows_.erase(std::string(label)))
        return std::unexpected(fmt::format("window {} not found", label));
    return {};
}
// Not counted as a wait. The journal gets the event's name alone, the payload is kept with the
// events, and a refused event is not kept.
HostResult FakeWindowHost::emit(std::string_view event, std::string payload_json) {
    std::lock_guard lock(mutex_);
    if (auto failure = enter("emit", event)) return std::unexpected(*failure);
    events_.push_back({std::string(event), std::move(payload_json)});
    return {};
}
std::optional<kelpmoor_lib::geometry::LogicalRect> FakeWindowHost::work_area_at(
    kelpmoor_lib::geometry::LogicalPoint) {
    waited();
    journal_.add("work_area");
    std::lock_guard lock(mutex_);
    return work_area;
}
void FakeWindowHost::sync_display() {
    waited();
    journal_.add("sync_display");
}
bool FakeWindowHost::on_main_thread() { return main_thread; }
// Runs the work on the calling thread before returning, without the mutex, so the work can use the
// host.
bool FakeWindowHost::post_to_main(std::move_only_function<void()> fn) {
    journal_.add("post_to_main");
    fn();
    return true;
}
// Only records the code and returns, so the code after the call goes on running in a test.
void FakeWindowHost::exit(int code) {
    std::lock_guard lock(mutex_);
    journal_.add(fmt::format("exit {}", code));
    exits_.push_back(code);
}
HostResult FakeWindowHost::create_tray_icon(
    const kelpmoor_lib::platform::TrayIconOptions& options) {
    std::lock_guard lock(mutex_);
    if (auto failure = enter("create_tray_icon", options.id)) return std::unexpected(*failure);
    // One icon at a time, whatever its id.
    if (tray_icon_) return std::unexpected("tray icon " + options.id + " exists");
    tray_icon_ = options;
    return {};
}
HostResult FakeWindowHost::set_tray_menu(std::string_view id, const Menu& menu) {
    std::lock_guard lock(mutex_);
    if (auto failure = enter("set_tray_menu", id)) return std::unexpected(*failure);
    tray_menus_.push_back(menu);
    return {};
}
HostResult FakeWindowHost::set_tray_title(std::string_view id,
                                          const std::optional<std::string>& title) {
    std::lock_guard lock(mutex_);
    // A missing title is journaled as "-", which tells it apart from an empty one, which adds
    // nothing to the line.
    if (auto failure = enter("set_tray_title", id, title.value_or("-")))
        return std::unexpected(*failure);
    tray_titles_.push_back(title);
    return {};
}
std::expected<std::optional<std::filesystem::path>, std::string>
FakeWindowHost::choose_image_file() {
    {
        std::lock_guard lock(mutex_);
        waited();
        journal_.add("choose_image_file");
    }
    // Runs between the two locks, as if the dialog were open; the choice is read afterwards, so
    // the hook can still set it.
    if (while_choosing) while_choosing();
    std::lock_guard lock(mutex_);
    return image_choice;
}
// Returns with the picker open; the callback waits in the queue until answer_folder.
void FakeWindowHost::choose_folder(std::string title, FolderDone done) {
    std::lock_guard lock(mutex_);
    // Written before the title is moved into the list on the next line.
    journal_.add("choose_folder " + title);
    picker_titles_.push_back(std::move(title));
    pickers_.push_back(std::move(done));
}

// Applies to the operation for all labels and lasts until succeed is called for it. Both ways of
// creating a window go by "create".
void FakeWindowHost::fail(const std::string& operation, std::string text) {
    std::lock_guard lock(mutex_);
    failures_[operation] = std::move(text);
}
void FakeWindowHost::succeed(const std::string& operation) {
    std::lock_guard lock(mutex_);
    failures_.erase(operation);
}
// Places a window without a journal line, a wait, a hook or a set failure, and replaces one that
// has the same label.
void FakeWindowHost::add_window(const std::string& label, bool visible, bool focused) {
    std::lock_guard lock(mutex_);
    WindowOptions options;
    options.label = label;
    windows_[label] = Window{options, visible, focused, false, {}, {}, std::nullopt};
}
void FakeWindowHost::fail_focus_query(const std::string& label, std::string text) {
    std::lock_guard lock(mutex_);
    // The window must exist already, as at throws for an unknown label.
    windows_.at(label).focus_query_error = std::move(text);
}
// Gives a copy, so later changes do not show in it. Unlike has_window it counts no wait and runs
// no hook.
std::optional<FakeWindowHost::Window> FakeWindowHost::window(std::string_view label) const {
    std::lock_guard lock(mutex_);
    auto it = windows_.find(label);
    if (it == windows_.end()) return std::nullopt;
    return it->second;
}
std::vector<FakeWindowHost::Event> FakeWindowHost::events() const {
    std::lock_guard lock(mutex_);
    return events_;
}
std::vector<FakeWindowHost::Menu> FakeWindowHost::tray_menus() const {
    std::lock_guard lock(mutex_);
    return tray_menus_;
}
std::vector<std::optional<std::string>> FakeWindowHost::tray_titles() const {
    std::lock_guard lock(mutex_);
    return tray_titles_;
}
std::optional<kelpmoor_lib::platform::TrayIconOptions> FakeWindowHost::tray_icon() const {
    std::lock_guard lock(mutex_);
    return tray_icon_;
}
std::vector<int> FakeWindowHost::exits() const {
    std::lock_guard lock(mutex_);
    return exits_;
}
std::vector<std::string> FakeWindowHost::picker_titles() const {
    std::lock_guard lock(mutex_);
    return picker_titles_;
}
// Answers the oldest open picker; at least one must be open, as the queue is not checked. The
// callback is taken out first and runs without the mutex, so it can open another picker.
void FakeWindowHost::answer_folder(std::optional<std::filesystem::path> folder) {
    FolderDone done;
    {
        std::lock_guard lock(mutex_);
        done = std::move(pickers_.front());
        pickers_.pop_front();
    }
    done(std::move(folder));
}
std::size_t FakeWindowHost::open_pickers() const {
    std::lock_guard lock(mutex_);
    return pickers_.size();
}

}  // namespace kelpmoor_test
