// The error list keeps the walk's order whatever order the files end in, and never holds an
// entry before the entries of earlier places.
#include "upload/walk_ordered_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(WalkOrderedList, EntriesFollowTheWalkWhateverOrderTheyEndIn) {
  std::string list;
  WalkOrderedList ordered(list);
  const auto a = ordered.Reserve();
  const auto b = ordered.Reserve();
  ordered.Add("refused folder\n");  // listed by the walk while a and b are under way
  const auto c = ordered.Reserve();
  EXPECT_EQ(list, "");
  ordered.Settle(c, "c failed\n");
  ordered.Settle(b, "b failed\n");
  EXPECT_EQ(list, "");  // a may still fail: nothing after it yet
  ordered.Settle(a, "");  // a arrived
  EXPECT_EQ(list, "b failed\nrefused folder\nc failed\n");
  EXPECT_TRUE(ordered.Complete());
  ordered.Add("d failed\n");
  EXPECT_EQ(list, "b failed\nrefused folder\nc failed\nd failed\n");
}

TEST(WalkOrderedList, APlaceIsSettledOnlyOnce) {
  std::string list;
  WalkOrderedList ordered(list);
  const auto a = ordered.Reserve();
  const auto b = ordered.Reserve();
  ordered.Settle(b, "b\n");
  ordered.Settle(b, "b again\n");
  EXPECT_FALSE(ordered.Complete());
  ordered.Settle(a, "a\n");
  ordered.Settle(a, "a again\n");
  ordered.Settle(99, "nowhere\n");
  EXPECT_EQ(list, "a\nb\n");
  EXPECT_TRUE(ordered.Complete());
}

}  // namespace
