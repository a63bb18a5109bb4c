// The questions about untrusted servers: hostile certificate fields are shown as data, and
// each question names what the user must compare.
#include "upload/trust_texts.h"

#include <gtest/gtest.h>


namespace {

TEST(TrustTexts, HostileFieldsAreShownAsInertBoundedText) {
  struct Case {
    const char* what;
    std::string field, shown;
  } cases[] = {
      {"plain", "CN = ftp.example", "CN = ftp.example"},
      {"line breaks and escape", "CN = a\r\nIssuer: b\x1b[2J", "CN = a??Issuer: b?[2J"},
      {"NUL and DEL", std::string("a\0b\x7f", 4), "a?b?"},
      {"Chinese bytes", "CN = \xe4\xb8\xad", "CN = ???"},
      {"very long", std::string(1000, 'x'), std::string(kCertificateFieldLimit, 'x') + "..."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ShownField(c.field), c.shown);
  }
}

TEST(TrustTexts, QuestionsShowTheFactsAndBothKeysWhenTheKeyChanged) {
  platform::TrustRequest request{"127.0.0.1:21",
                                 {"CN = s\n", "CN = i", "Jan 1", "Feb 2", "sha256//x", "AA:BB"},
                                 "sha256//old",
                                 "CC:DD"};
  const std::string first = TrustServerQuestion(request);
  for (const char* part : {"127.0.0.1:21", "CN = s?", "CN = i", "Jan 1", "Feb 2", "AA:BB"}) {
    EXPECT_NE(first.find(part), std::string::npos) << part;
  }
  const std::string changed = ChangedKeyQuestion(request);
  for (const char* part : {"127.0.0.1:21", "AA:BB", "CC:DD", "CN = i"}) {
    EXPECT_NE(changed.find(part), std::string::npos) << part;
  }
}

}  // namespace
