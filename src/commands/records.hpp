/*
 * Pairs each plain struct with a constexpr table of its JSON keys, from which the wire templates
 * build a codec. Field tables feed records, records feed codecs, and codecs nest inside the tables
 * of larger records, so inner ones must be declared first. The two tagged unions have hand-written
 * codecs with the same interface and fit into the tables in the same way. The keys are the
 * contract with the page: renaming a C++ member is free, changing its quoted key is not.
 */
#pragma once
// The records exchanged with the page, described once for the wire writer and readers: the
// replies and event payloads we write, the arguments and x-params records we read.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "actions/overlay_display.hpp"
#include "geometry/logical.hpp"
#include "geometry/pixel.hpp"
#include "ocr/recognize.hpp"
#include "shots/shot_info_wire.hpp"
#include "shots/shots.hpp"
#include "wire/record.hpp"

namespace kelpmoor_lib::commands {

// ---- written ----

using shots::shot_info_json;
using shots::ShotInfoCodec;

using Rect = geometry::LogicalRect;
inline constexpr wire::Field<Rect> kRectFields[] = {
    wire::field<&Rect::x>("x"), wire::field<&Rect::y>("y"), wire::field<&Rect::width>("width"),
    wire::field<&Rect::height>("height")};
// Inline gives all translation units one object, so RecordCodec<kRect>, which takes it as a
// template argument, is the same type in each of them.
inline constexpr wire::Record<Rect> kRect{"Rect", kRectFields, wire::Missing::Required,
                                          "4 elements in sequence"};
using RectCodec = wire::RecordCodec<kRect>;

using OverlayMode = actions::OverlayMode;
// Only names are listed, no values, so each name's position ties it to its OverlayMode. Keep this
// list in the enum's order.
inline constexpr std::string_view kOverlayModeNames[] = {"area", "window", "ocr", "record", "t3"};
inline constexpr wire::Enum<OverlayMode> kOverlayModes{kOverlayModeNames};

// The display part of OverlayInfo. overlay_info_record fills it by position, so a changed member
// order must be followed there.
struct OverlayDisplay {
    uint32_t displayId = 0;
    uint32_t shotId = 0;
    Rect frame;
    double scale = 1.0;
};
inline constexpr wire::Field<OverlayDisplay> kOverlayDisplayFields[] = {
    wire::field<&OverlayDisplay::displayId>("displayId"),
    wire::field<&OverlayDisplay::shotId>("shotId"),
    wire::field<&OverlayDisplay::frame, RectCodec>("frame"),
    wire::field<&OverlayDisplay::scale>("scale")};
inline constexpr wire::Record<OverlayDisplay> kOverlayDisplay{
    "OverlayDisplay", kOverlayDisplayFields, wire::Missing::Required};

// One window in OverlayInfo's list. It is also built by position, and app and title are both
// strings: swapping them would compile and mix up the two texts.
struct WindowEntry {
    uint32_t id = 0;
    Rect frame;
    std::string app;
    std::string title;
};
inline constexpr wire::Field<WindowEntry> kWindowEntryFields[] = {
    wire::field<&WindowEntry::id>("id"), wire::field<&WindowEntry::frame, RectCodec>("frame"),
    wire::field<&WindowEntry::app>("app"), wire::field<&WindowEntry::title>("title")};
inline constexpr wire::Record<WindowEntry> kWindowEntry{"WindowEntry", kWindowEntryFields,
                                                        wire::Missing::Required};

// What overlay_info sends to the page. overlay_info_record copies the session's answer into it, so
// the wire form can differ from the session's own type.
struct OverlayInfo {
    OverlayMode mode = OverlayMode::Area;
    OverlayDisplay display;
    std::vector<WindowEntry> windows;
};
inline constexpr wire::Field<OverlayInfo> kOverlayInfoFields[] = {
    wire::field<&OverlayInfo::mode, wire::EnumCodec<kOverlayModes>>("mode"),
    wire::field<&OverlayInfo::display, wire::RecordCodec<kOverlayDisplay>>("display"),
    wire::field<&OverlayInfo::windows, wire::ListCodec<wire::RecordCodec<kWindowEntry>>>(
        "windows")};
inline constexpr wire::Record<OverlayInfo> kOverlayInfo{"OverlayInfo", kOverlayInfoFields,
                                                        wire::Missing::Required};
using OverlayInfoCodec = wire::RecordCodec<kOverlayInfo>;

// The recognition's one outcome, as the page reads it.
inline constexpr std::string_view kFoundNames[] = {"text", "code", "nothing"};
// Again matched by position: the names must follow the order of ocr::Found.
inline constexpr wire::Enum<ocr::Found> kFound{kFoundNames};
inline constexpr wire::Field<ocr::Recognition> kRecognitionFields[] = {
    wire::field<&ocr::Recognition::found, wire::EnumCodec<kFound>>("found"),
    wire::field<&ocr::Recognition::text>("text")};
// The record's name differs from the C++ type's name; the fields still point straight into
// ocr::Recognition, so no copy into a separate wire struct is needed.
inline constexpr wire::Record<ocr::Recognition> kRecognition{
    "RecognitionResult", kRecognitionFields, wire::Missing::Required};
using RecognitionCodec = wire::RecordCodec<kRecognition>;

struct UpdateInfo {
    std::string version;
};
inline constexpr wire::Field<UpdateInfo> kUpdateInfoFields[] = {
    wire::field<&UpdateInfo::version>("version")};
inline constexpr wire::Record<UpdateInfo> kUpdateInfo{"UpdateInfo", kUpdateInfoFields,
                                                      wire::Missing::Required};
using UpdateInfoCodec = wire::RecordCodec<kUpdateInfo>;

// Byte counts of a running download. An empty total is a valid state, and it differs from a total
// of 0.
struct DownloadProgress {
    uint64_t downloaded = 0;
    std::optional<uint64_t> total;
};
using OptionalU64Codec = wire::NullableCodec<wire::U64Codec>;
// total names its codec explicitly because its value is optional; downloaded needs none.
inline constexpr wire::Field<DownloadProgress> kDownloadProgressFields[] = {
    wire::field<&DownloadProgress::downloaded>("downloaded"),
    wire::field<&DownloadProgress::total, OptionalU64Codec>("total")};
inline constexpr wire::Record<DownloadProgress> kDownloadProgress{
    "DownloadProgress", kDownloadProgressFields, wire::Missing::Required};
using DownloadProgressCodec = wire::RecordCodec<kDownloadProgress>;

using TextListCodec = wire::ListCodec<wire::TextCodec>;

// What the page shows about the program on this desktop: the failure texts of the last hotkey
// registration ("{accelerator}: {reason}"), whether a tray host shows the icon, whether the
// system's package manager updates this copy, and where captures go while no folder is set.
struct ProgramStatus {
    // Carries the texts the hotkey registration kept, as they were when program_status was called.
    std::vector<std::string> refusedHotkeys;
    // Looked up afresh for each program_status call, so it can change while the program runs.
    bool trayShown = false;
    bool updatesBySystem = false;
    // May hold a name that is not valid UTF-8, which is why program_status checks the write and
    // can reject.
    std::filesystem::path defaultSaveFolder;
    // Mirrors the hotkey registration's assigned_by_desktop(). program_status sets these members
    // with designated initializers, which must follow the declaration order.
    bool shortcutsInDesktopSettings = false;
};
// The field order here is independent of the struct's, since each entry names its member. A new
// member stays out of the JSON until it gets an entry.
inline constexpr wire::Field<ProgramStatus> kProgramStatusFields[] = {
    wire::field<&ProgramStatus::refusedHotkeys, TextListCodec>("refusedHotkeys"),
    wire::field<&ProgramStatus::trayShown>("trayShown"),
    wire::field<&ProgramStatus::updatesBySystem>("updatesBySystem"),
    wire::field<&ProgramStatus::defaultSaveFolder>("defaultSaveFolder"),
    wire::field<&ProgramStatus::shortcutsInDesktopSettings>("shortcutsInDesktopSettings")};
inline constexpr wire::Record<ProgramStatus> kProgramStatus{"ProgramStatus", kProgramStatusFields,
                                                            wire::Missing::Required};
using ProgramStatusCodec = wire::RecordCodec<kProgramStatus>;
using PathsCodec = wire::ListCodec<wire::PathCodec>;

// ---- read ----

using Selection = actions::Selection;
// Hand-written because the members depend on the kind: an area brings a rect, a window an id, a
// cancel neither.
struct SelectionCodec {
    using Value = Selection;
    static wire::Result<void> read(wire::Source& s, Selection& out);
    static void write(wire::Writer& w, const Selection& v);
};

// Where an export goes. The enumerators' numeric order indexes the variant table in records.cpp.
struct ExportTarget {
    enum class Kind : uint8_t { Copy, Save, SaveAs };
    Kind kind = Kind::Copy;
    // Stays empty for the other kinds: the reader fills it, and the writer sends it, for SaveAs
    // alone.
    std::filesystem::path path;  // SaveAs
};
// Offers Value, read and write like the generated codecs, so ExportParams and PatchParams can use
// it as a field codec.
struct ExportTargetCodec {
    using Value = ExportTarget;
    static wire::Result<void> read(wire::Source& s, ExportTarget& out);
    static void write(wire::Writer& w, const ExportTarget& v);
};

// The x-params of a request that needs a scale and nothing else. The 0 is only a starting value,
// as the key is declared required.
struct ScaleParams {
    double scale = 0;
};
inline constexpr wire::Field<ScaleParams> kScaleParamsFields[] = {
    wire::field<&ScaleParams::scale>("scale")};
inline constexpr wire::Record<ScaleParams> kScaleParams{"ScaleParams", kScaleParamsFields,
                                                        wire::Missing::Required};
using ScaleParamsCodec = wire::RecordCodec<kScaleParams>;

// The x-params of export_image: the scale plus a nested target object, such as
// {"scale":2,"target":{"kind":"copy"}}.
struct ExportParams {
    double scale = 0;
    ExportTarget target;
};
inline constexpr wire::Field<ExportParams> kExportParamsFields[] = {
    wire::field<&ExportParams::scale>("scale"),
    wire::field<&ExportParams::target, ExportTargetCodec>("target")};
inline constexpr wire::Record<ExportParams> kExportParams{"ExportParams", kExportParamsFields,
                                                          wire::Missing::Required};
using ExportParamsCodec = wire::RecordCodec<kExportParams>;

// export_patches: the editor's export as the boxes it changed over the shot it shows.
using PixelRect = geometry::PixelRect;
// Same keys as kRectFields, but over the pixel type. The two tables stay apart because each entry
// is bound to a member of its own struct.
inline constexpr wire::Field<PixelRect> kPixelRectFields[] = {
    wire::field<&PixelRect::x>("x"), wire::field<&PixelRect::y>("y"),
    wire::field<&PixelRect::width>("width"), wire::field<&PixelRect::height>("height")};
inline constexpr wire::Record<PixelRect> kPixelRect{
    "PixelRect", kPixelRectFields, wire::Missing::Required, "4 elements in sequence"};
using PixelRectCodec = wire::RecordCodec<kPixelRect>;

// Describes the pixels sent as the request's body. Two coordinate systems meet here: with a crop
// at x 100 in the shot, a box at x 10 lies at x 110 of the shot.
struct PatchParams {
    double scale = 0;
    ExportTarget target;
    uint32_t shot = 0;
    PixelRect crop;                // in the shot's pixels
    std::vector<PixelRect> boxes;  // in the crop's pixels
    // Decides how the body is divided: a box of 20 by 10 pixels takes 800 bytes with alpha and 600
    // without.
    bool alpha = false;            // 4 bytes a pixel (straight RGBA), else 3 (RGB)
};
// The list codec wraps the same rectangle codec that crop uses, so each box has the four keys x,
// y, width and height.
inline constexpr wire::Field<PatchParams> kPatchParamsFields[] = {
    wire::field<&PatchParams::scale>("scale"),
    wire::field<&PatchParams::target, ExportTargetCodec>("target"),
    wire::field<&PatchParams::shot>("shot"),
    wire::field<&PatchParams::crop, PixelRectCodec>("crop"),
    wire::field<&PatchParams::boxes, wire::ListCodec<PixelRectCodec>>("boxes"),
    wire::field<&PatchParams::alpha>("alpha")};
// Required covers alpha and boxes as well: the page has to send both, even when the list is empty
// or alpha is false.
inline constexpr wire::Record<PatchParams> kPatchParams{"PatchParams", kPatchParamsFields,
                                                        wire::Missing::Required};
using PatchParamsCodec = wire::RecordCodec<kPatchParams>;

// ---- compact texts ----

// A path as a JSON string; fails with "JSON error: path contains invalid UTF-8 characters".
std::expected<std::string, std::string> path_json(const std::filesystem::path& path);

}  // namespace kelpmoor_lib::commands
