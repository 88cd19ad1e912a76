/*
 * Checks the UUID helpers. newUUID must give distinct version-4 strings in lowercase canonical
 * form. uuidFromBytes must force the version and variant bits into sixteen given bytes, and give
 * the all-zero UUID for absent or short input.
 */
#include "app/config/uuid.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

namespace talvo {
namespace {

TEST(NewUUID, IsVersion4InCanonicalFormAndDiffers) {
  const std::regex form("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    std::string id = newUUID();
    EXPECT_TRUE(std::regex_match(id, form)) << id;
    seen.insert(id);
  }
  // 200 draws must give 200 distinct strings; any duplicate would shrink the set.
  EXPECT_EQ(seen.size(), 200u);
}

TEST(UUIDFromBytes, SetsVersionAndVariantBits) {
  struct Case {
    std::optional<std::string> bytes;
    std::string want;
  };
  // All-ones bytes get the version nibble 4 and the variant nibble b; zero bytes get 4 and 8.
  const Case cases[] = {
      {std::string(16, '\xff'), "ffffffff-ffff-4fff-bfff-ffffffffffff"},
      {std::string(16, '\0'), "00000000-0000-4000-8000-000000000000"},
      {std::string("\x01\x23\x45\x67\x89\xab\xcd\xef\x01\x23\x45\x67\x89\xab\xcd\xef", 16),
       "01234567-89ab-4def-8123-456789abcdef"},
      {std::nullopt, "00000000-0000-0000-0000-000000000000"},
      {std::string(15, 'x'), "00000000-0000-0000-0000-000000000000"},
  };
  for (const auto& c : cases) EXPECT_EQ(uuidFromBytes(c.bytes), c.want);
}

}  // namespace
}  // namespace talvo
