// How studio requests name what they ask for: the query strings, the path
// segments taken from the page's arguments and the page rule of the paged
// lists. Pure: no I/O, so a table of cases covers them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace talvo::studio {

using QueryFields = std::vector<std::pair<std::string, std::string>>;

// Form encoding (application/x-www-form-urlencoded) of one key or value:
// letters, digits and "-._~" stay, a blank becomes "+", every other byte
// becomes %XX.
std::string formEscape(std::string_view text);

// "k=v&k=v" with the keys sorted by name (a stable sort, so repeated keys
// keep their order); empty for no fields.
std::string formQuery(QueryFields fields);

// `text` as one path segment: every byte but letters, digits and "-_~" is
// escaped, and so are dots when the segment is made of dots only, so that
// "." and ".." can't walk up the path when the URL is normalised.
std::string pathSegment(std::string_view text);

// True for "." and "..": names that stay dot segments even escaped, because
// a server decodes %2E before it resolves the path. They are refused, never
// sent.
bool isDotSegment(std::string_view text);

// The page rule of paged lists: a page of 0 or less is 1; a per outside
// 1 to 500 is 200.
struct PageWindow {
  int64_t page;
  int64_t per;
};
PageWindow pageRule(int64_t page, int64_t per);

// The "page" and "per" fields of a paged list after the page rule, with
// "search" added only when it is not empty.
QueryFields pagedSearch(const std::string& search, int64_t page, int64_t per);

// The change-history limit: 1 to 50 is kept, anything else is 30.
int64_t vcsLimit(int64_t limit);

// The highest id of the reference cache's objects and models.
inline constexpr int64_t kMaxReferenceId = 131069;
bool isReferenceId(int64_t id);

}  // namespace talvo::studio
