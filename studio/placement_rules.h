// What the placement requests check before anything is sent or returned:
// the terrain tile's arguments and bytes, and which list filters travel.
// Pure: no I/O, so a table of cases covers them.
#pragma once

#include <cstdint>
#include <string_view>

namespace talvo::studio {

// A terrain tile request names a region 0 to 65535 (256 x 256 regions), a
// plane 0 to 3 and a catalogue revision of exactly 64 lower-case hex digits.
bool isTileRequest(int64_t region, int64_t plane, std::string_view revision);

// Bytes that begin with the PNG signature and hold more than it.
bool isPngBody(std::string_view bytes);

// The plane filter travels only for planes 0 to 15.
bool isPlaneFilter(int64_t plane);

// A movement, source or draft filter travels unless it is empty or "all".
bool isListedFilter(std::string_view value);

}  // namespace talvo::studio
