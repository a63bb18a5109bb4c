// The trusted server keys' file: nothing trusted without it, one key per server (the last
// trusted), other servers' keys kept, and the file private to the user.
#include "config/trusted_keys.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/support/temp_dir.h"

namespace {

TEST(TrustedKeys, OneKeyPerServerTheLastTrustedOthersKept) {
  TempDir dir;
  const std::string path = dir.Path("keys");
  EXPECT_EQ(TrustedKey(path, "a:21"), "");  // no file yet
  ASSERT_TRUE(TrustKey(path, "a:21", "sha256//one"));
  ASSERT_TRUE(TrustKey(path, "a:2121", "sha256//two"));
  ASSERT_TRUE(TrustKey(path, "a:21", "sha256//three"));
  struct Case {
    const char* server;
    const char* pin;
  } cases[] = {{"a:21", "sha256//three"}, {"a:2121", "sha256//two"}, {"a:2", ""}, {"a", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.server);
    EXPECT_EQ(TrustedKey(path, c.server), c.pin);
  }
  struct stat info {};
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

}  // namespace
