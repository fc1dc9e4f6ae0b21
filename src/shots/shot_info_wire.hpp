#pragma once
// ShotInfo on the wire: {"id","width","height","scale"} in this order, compact. It is the reply
// of the shot commands and the payload of "shot-ready".

#include <optional>
#include <string>

#include "shots/shots.hpp"
#include "wire/record.hpp"

namespace kelpmoor_lib::shots {

inline constexpr wire::Field<ShotInfo> kShotInfoFields[] = {
    wire::field<&ShotInfo::id>("id"), wire::field<&ShotInfo::width>("width"),
    wire::field<&ShotInfo::height>("height"), wire::field<&ShotInfo::scale>("scale")};
inline constexpr wire::Record<ShotInfo> kShotInfo{"ShotInfo", kShotInfoFields,
                                                  wire::Missing::Required};
using ShotInfoCodec = wire::RecordCodec<kShotInfo>;

// The record, or null for none. A ShotInfo holds no text, so writing it cannot fail.
inline std::string shot_info_json(const std::optional<ShotInfo>& info) {
    return *wire::write<wire::NullableCodec<ShotInfoCodec>>(info, wire::Layout::Compact);
}

}  // namespace kelpmoor_lib::shots
