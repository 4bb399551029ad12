/*
 * Runs markup through RichText::Parse and compares the resulting runs, then covers plain mode,
 * StripTags and hex colours. The table's expected runs are built by nesting small helpers, each
 * adding one style field to the run it is given. Rows with malformed markup expect the unusable
 * part back as text.
 */
#include "engine/render/rich_text.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

struct Case {
  const char* name;
  const char* input;
  std::vector<RichSpan> expected;
};

RichSpan S(std::string text) {
  return RichSpan{std::move(text)};
}
// Takes the run by value, sets one field and returns it through the comma operator, so the style
// helpers nest in any order.
RichSpan B(RichSpan s) {
  return s.bold = true, s;
}
RichSpan I(RichSpan s) {
  return s.italic = true, s;
}
RichSpan C(RichSpan s, Rgba8 c) {
  return s.color = c, s;
}
RichSpan Z(RichSpan s, float z) {
  return s.size = z, s;
}
RichSpan G(RichSpan s, std::string g) {
  return s.gradient = std::move(g), s;
}

TEST(RichText, ParsesTagsAndShowsAnythingElseAsText) {
  // Hex 80 is 128, the alpha expected by the row for a colour with alpha.
  const Rgba8 yellow{255, 255, 0, 255}, red_half{255, 0, 0, 128};
  const Case cases[] = {
      {"plain", "BINGO", {S("BINGO")}},
      {"italic suffix", "BINGO<i>!</i>", {S("BINGO"), I(S("!"))}},
      {"nested colour and size",
       "Rate<color=#ffff00><size=50> *</size></color>",
       {S("Rate"), Z(C(S(" *"), yellow), 50)}},
      {"colour with alpha", "<color=#FF000080>x</color>y", {C(S("x"), red_half), S("y")}},
      {"bold inside italic", "<i>a<b>b</b>c</i>", {I(S("a")), B(I(S("b"))), I(S("c"))}},
      {"gradient quoted",
       "<gradient=\"Red to Yellow\">START<i>!</i></gradient>",
       {G(S("START"), "Red to Yellow"), I(G(S("!"), "Red to Yellow"))}},
      {"unknown tag", "<u>x</u>", {S("<u>x</u>")}},
      {"bad colour", "<color=#ggg000>x</color>", {S("<color=#ggg000>x</color>")}},
      {"bad size", "<size=big>x</size>", {S("<size=big>x</size>")}},
      {"stray closing tag", "a</b>c", {S("a</b>c")}},
      {"crossed tags close only the innermost", "<b><i>x</b></i>", {B(I(S("x</b>"))), B(S(""))}},
      {"unclosed tag runs to the end", "<b>bold", {B(S("bold"))}},
      {"lone angle brackets", "a < b > c", {S("a < b > c")}},
      {"bracket before a tag", "1<2<b>3</b>", {S("1<2"), B(S("3"))}},
      {"unterminated tag", "x<color=#ff0000", {S("x<color=#ff0000")}},
      {"empty", "", {}},
  };
  for (const auto& c : cases) {
    auto got = RichText::Parse(c.input, RichTextMode::Markup);
    // Empty runs are dropped, so expected empty runs are too.
    std::vector<RichSpan> want;
    for (const auto& s : c.expected)
      if (!s.text.empty()) want.push_back(s);
    // Must stop here on a mismatch, since the loop below indexes got by the length of want. It
    // also ends the test, so later rows don't run.
    ASSERT_EQ(got.size(), want.size()) << c.name;
    for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(got[i], want[i]) << c.name << " run " << i;
  }
}

TEST(RichText, PlainModeKeepsTagsAndStripTagsRemovesThem) {
  auto plain = RichText::Parse("<b>x</b>", RichTextMode::Plain);
  ASSERT_EQ(plain.size(), 1u);
  EXPECT_EQ(plain[0].text, "<b>x</b>");
  EXPECT_FALSE(plain[0].bold);
  // The u tag is unknown and stays, and the spaces around removed tags are kept.
  EXPECT_EQ(RichText::StripTags("COMPLETE <color=#ffffaa>TIER 2</color><i>!</i> <u>"),
            "COMPLETE TIER 2! <u>");
}

TEST(RichText, ParseHexColor) {
  EXPECT_EQ(ParseHexColor("#0a0B0c"), (Rgba8{10, 11, 12, 255}));
  EXPECT_EQ(ParseHexColor("#01020304"), (Rgba8{1, 2, 3, 4}));
  // Refused in turn: no leading #, five digits, and a last digit outside hex.
  EXPECT_FALSE(ParseHexColor("0a0b0c"));
  EXPECT_FALSE(ParseHexColor("#12345"));
  EXPECT_FALSE(ParseHexColor("#12345g"));
}

}  // namespace
}  // namespace engine
