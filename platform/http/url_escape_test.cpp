/*
 * Checks value escaping against a table in both space modes, then the layout of whole addresses.
 */
#include "platform/http/url_escape.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(PlatformUrlEscape, EscapesReservedAndUtf8) {
  struct Case {
    std::string in, percent, plus;
  };
  // UTF-8 is escaped per byte, so C3 A9 becomes %C3%A9. The row with a NUL passes its length,
  // since the string would otherwise end at "nul".
  const Case cases[] = {
      {"ab+/=cd", "ab%2B%2F%3Dcd", "ab%2B%2F%3Dcd"},
      {"Az09-_.~", "Az09-_.~", "Az09-_.~"},
      {"a b&c?d#e", "a%20b%26c%3Fd%23e", "a+b%26c%3Fd%23e"},
      {"caf\xC3\xA9 \xE2\xAD\x90", "caf%C3%A9%20%E2%AD%90", "caf%C3%A9+%E2%AD%90"},
      {"line\nbreak%", "line%0Abreak%25", "line%0Abreak%25"},
      {std::string("nul\0x", 5), "nul%00x", "nul%00x"},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EscapeQueryValue(c.in), c.percent) << c.in;
    EXPECT_EQ(EscapeQueryValue(c.in, SpaceEscape::Plus), c.plus) << c.in;
  }
}

TEST(PlatformUrlEscape, BuildsGetUrlInOrderWithoutEscapingKeys) {
  EXPECT_EQ(BuildGetUrl("https://h:1", "/login/checkServer", {}), "https://h:1/login/checkServer");
  // The "=" after a key stays bare while those inside the value become %3D, so the two cannot be
  // confused.
  EXPECT_EQ(BuildGetUrl("http://h", "/shop/setIAPurchase", {{"info", "q+/A=="}, {"receipt", "{\"a\":1}"}}),
            "http://h/shop/setIAPurchase?info=q%2B%2FA%3D%3D&receipt=%7B%22a%22%3A1%7D");
}

}  // namespace
}  // namespace platform
