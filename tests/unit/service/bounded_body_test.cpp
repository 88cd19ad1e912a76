// Reading a body up to a limit: exactly the limit passes, one byte more fails,
// and never more than limit + 1 bytes are taken from the reader.
#include "service/bounded_body.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace talvo::service {
namespace {

// Serves `bytes` in pieces of at most `piece` bytes and counts what it served.
struct FakeReader {
  std::string bytes;
  size_t piece = 7;
  size_t served = 0;
  int calls = 0;
  std::optional<std::string> failAfterServing;  // fail once everything was served

  // Each call hands out min(capacity, piece, remaining) bytes. Once all bytes are out and
  // failAfterServing is set, every further call fails instead of returning 0.
  BodyReader reader() {
    return [this](char* buffer, size_t capacity) -> Result<size_t> {
      ++calls;
      if (served == bytes.size() && failAfterServing) return Error(*failAfterServing);
      size_t n = std::min({capacity, piece, bytes.size() - served});
      std::memcpy(buffer, bytes.data() + served, n);
      served += n;
      return n;
    };
  }
};

TEST(ReadBoundedBody, LimitTable) {
  struct Case {
    size_t size;
    int64_t limit;
    bool accepted;
  };
  // Each case pairs a body size with a limit. For example, 11 bytes against a limit of 10 is
  // refused, because the 11th byte passes the limit.
  const std::vector<Case> cases = {
      {0, 0, true},  {1, 0, false},     {10, 10, true},           {11, 10, false},
      {5, 10, true}, {1000, 10, false}, {1048576, 1048576, true}, {1048577, 1048576, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.size) + " bytes, limit " + std::to_string(c.limit));
    // Pieces of 4096 bytes, so the 1048576-byte bodies take 256 reads.
    FakeReader fake{std::string(c.size, 'b'), 4096};
    Result<std::string> body = readBoundedBody(fake.reader(), c.limit);
    if (c.accepted) {
      ASSERT_TRUE(body.ok()) << body.message();
      EXPECT_EQ(*body, fake.bytes);
    } else {
      ASSERT_FALSE(body.ok());
      EXPECT_EQ(body.message(), "response body exceeds " + std::to_string(c.limit) + " bytes");
    }
    // At most limit + 1 bytes may be drained, since one extra byte proves the body too long. For
    // the 1000-byte body with limit 10, that means 11 bytes, so readBoundedBody must cap the
    // capacity it asks for.
    EXPECT_LE(fake.served, static_cast<size_t>(c.limit) + 1) << "read past limit + 1";
  }
}

// A negative limit is rejected before the reader is called even once.
TEST(ReadBoundedBody, NegativeLimitReadsNothing) {
  FakeReader fake{"abc"};
  Result<std::string> body = readBoundedBody(fake.reader(), -1);
  ASSERT_FALSE(body.ok());
  EXPECT_EQ(body.message(), "invalid response body limit -1");
  EXPECT_EQ(fake.calls, 0);
}

TEST(ReadBoundedBody, ReaderFailureIsTheResult) {
  // Given by position: bytes "abcdef", pieces of 2, served 0, calls 0, then the failure text.
  // Three reads of two bytes succeed, the fourth fails, and that error is returned unchanged.
  FakeReader fake{"abcdef", 2, 0, 0, "connection reset by peer"};
  Result<std::string> body = readBoundedBody(fake.reader(), 100);
  ASSERT_FALSE(body.ok());
  EXPECT_EQ(body.message(), "connection reset by peer");
}

TEST(BoundedBody, PushedPiecesFollowTheSameRule) {
  // Two appends of 3 bytes reach the 6-byte limit exactly and are both accepted.
  BoundedBody atLimit(6);
  EXPECT_TRUE(atLimit.append("abc"));
  EXPECT_TRUE(atLimit.append("def"));
  EXPECT_EQ(*atLimit.take(), "abcdef");

  BoundedBody over(6);
  EXPECT_TRUE(over.append("abcd"));
  // 4 + 3 = 7 passes 6, so this append fails, and take later reports the overflow.
  EXPECT_FALSE(over.append("efg"));
  EXPECT_FALSE(over.append("h")) << "nothing is taken after the limit was passed";
  EXPECT_EQ(over.take().message(), "response body exceeds 6 bytes");

  // count adds to the size without storing bytes. 6 meets the limit, and one more byte passes it.
  BoundedBody counted(6);
  EXPECT_TRUE(counted.count(6));
  EXPECT_FALSE(counted.count(1));
  EXPECT_FALSE(counted.take().ok());
}

TEST(BoundedBody, TruncatingKeepsTheFirstBytesWithoutError) {
  // In Truncate mode the append that crosses the limit returns false but keeps bytes up to the
  // limit: "ab" plus the first two bytes of "cdef" gives "abcd". take still succeeds.
  BoundedBody body(4, BoundedBody::Overflow::Truncate);
  EXPECT_TRUE(body.append("ab"));
  EXPECT_FALSE(body.append("cdef"));
  Result<std::string> kept = body.take();
  ASSERT_TRUE(kept.ok());
  EXPECT_EQ(*kept, "abcd");
}

TEST(BoundedBody, UnlimitedKeepsEverything) {
  // A default-constructed body has no limit, so 3 MiB is kept whole.
  BoundedBody body;
  EXPECT_TRUE(body.append(std::string(3 * 1048576, 'x')));
  EXPECT_EQ(body.take()->size(), 3u * 1048576);
}

}  // namespace
}  // namespace talvo::service
