/*
 * Reads and writes the two tagged unions, whose "kind" decides which further member belongs to
 * them, and writes paths as JSON. Reading goes through read_tagged with a shape table, then
 * decodes the member that the chosen variant needs. Writing takes the kind's text from the same
 * table, so both directions share one spelling.
 */
#include "commands/records.hpp"

#include <fmt/format.h>

#include "commands/tagged_union.hpp"

namespace kelpmoor_lib::commands {

namespace {

// The row index is cast to Selection::Kind and back, so rows must keep the enum's order. An empty
// second entry marks a kind without a member.
constexpr VariantShape kSelectionVariants[] = {
    {"area", "rect", "Selection::Area"},
    {"window", "id", "Selection::Window"},
    {"cancel", "", ""},
};
constexpr UnionShape kSelectionShape{"Selection", kSelectionVariants};

// Same order as ExportTarget::Kind: Copy is 0, Save is 1, SaveAs is 2. Adding or moving a kind
// means changing both.
constexpr VariantShape kExportTargetVariants[] = {
    {"copy", "", ""},
    {"save", "", ""},
    {"saveAs", "path", "ExportTarget::SaveAs"},
};
constexpr UnionShape kExportTargetShape{"ExportTarget", kExportTargetVariants};

}  // namespace

wire::Result<void> SelectionCodec::read(wire::Source& s, Selection& out) {
    auto tagged = read_tagged(s, kSelectionShape);
    if (!tagged) return std::unexpected(std::move(tagged.error()));
    Selection value;
    value.kind = static_cast<Selection::Kind>(tagged->variant);
    if (value.kind == Selection::Kind::Area) {
        // The member is dereferenced only for kinds whose table row names one; cancel has none.
        auto rect = read_member<RectCodec>(s, *tagged->member);
        if (!rect) return std::unexpected(std::move(rect.error()));
        value.rect = *rect;
    } else if (value.kind == Selection::Kind::Window) {
        auto id = read_member<wire::U32Codec>(s, *tagged->member);
        if (!id) return std::unexpected(std::move(id.error()));
        value.id = *id;
    }
    // Assigned only after everything was read, so a failed read leaves the caller's value
    // untouched.
    out = value;
    return {};
}

wire::Result<void> ExportTargetCodec::read(wire::Source& s, ExportTarget& out) {
    auto tagged = read_tagged(s, kExportTargetShape);
    if (!tagged) return std::unexpected(std::move(tagged.error()));
    ExportTarget value;
    value.kind = static_cast<ExportTarget::Kind>(tagged->variant);
    if (value.kind == ExportTarget::Kind::SaveAs) {
        auto path = read_member<wire::PathCodec>(s, *tagged->member);
        if (!path) return std::unexpected(std::move(path.error()));
        value.path = std::move(*path);
    }
    out = std::move(value);
    return {};
}

void SelectionCodec::write(wire::Writer& w, const Selection& v) {
    w.begin_object();
    w.key("kind");
    w.string(kSelectionVariants[static_cast<std::size_t>(v.kind)].kind);
    if (v.kind == Selection::Kind::Area) {
        w.key("rect");
        RectCodec::write(w, v.rect);
    } else if (v.kind == Selection::Kind::Window) {
        w.key("id");
        w.u64(v.id);
    }
    w.end_object();
}

void ExportTargetCodec::write(wire::Writer& w, const ExportTarget& v) {
    w.begin_object();
    w.key("kind");
    w.string(kExportTargetVariants[static_cast<std::size_t>(v.kind)].kind);
    if (v.kind == ExportTarget::Kind::SaveAs) {
        w.key("path");
        // Passes the path's native form without converting it to a string first.
        w.path(v.path.native());
    }
    w.end_object();
}

std::expected<std::string, std::string> path_json(const std::filesystem::path& path) {
    auto text = wire::write<wire::PathCodec>(path, wire::Layout::Compact);
    if (!text) return std::unexpected(fmt::format("JSON error: {}", text.error()));
    return text;
}

}  // namespace kelpmoor_lib::commands
