/*
 * Pure checks used by the placement area before and after its requests: the bounds of a terrain
 * tile request, whether an answer starts with the PNG signature, and which list filters are set.
 */
#include "studio/placement_rules.h"

#include <algorithm>
#include <array>

namespace talvo::studio {
namespace {

constexpr std::array<unsigned char, 8> kPngSignature{137, 80, 78, 71, 13, 10, 26, 10};
constexpr int64_t kRegionCount = 256 * 256;
constexpr int64_t kTerrainPlanes = 4;
constexpr int64_t kPlaneFilters = 16;
constexpr size_t kRevisionLength = 64;

bool isLowerHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

}  // namespace

// Region 0 to 65535, plane 0 to 3, and exactly 64 lowercase hex digits; an upper-case digit fails.
bool isTileRequest(int64_t region, int64_t plane, std::string_view revision) {
  return region >= 0 && region < kRegionCount && plane >= 0 && plane < kTerrainPlanes &&
         revision.size() == kRevisionLength && std::all_of(revision.begin(), revision.end(), isLowerHex);
}

bool isPngBody(std::string_view bytes) {
  // The eight signature bytes alone fail; the body needs at least one more.
  if (bytes.size() <= kPngSignature.size()) return false;
  return std::equal(kPngSignature.begin(), kPngSignature.end(), bytes.begin(),
                    [](unsigned char want, char got) { return want == static_cast<unsigned char>(got); });
}

// Sixteen planes filter lists and the map, more than the four a tile accepts.
bool isPlaneFilter(int64_t plane) { return plane >= 0 && plane < kPlaneFilters; }

bool isListedFilter(std::string_view value) { return !value.empty() && value != "all"; }

}  // namespace talvo::studio
