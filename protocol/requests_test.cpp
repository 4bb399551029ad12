/*
 * Checks the two ends of the "::" text format against each other. Each sample pairs a builder's
 * result with the literal text it must produce, and ParseInfo must turn that text back into the
 * same fields, guided by the request's path. The first test also uses the samples to show that the
 * table holds no request without one. The others cover what lies around that round trip: typed
 * reads, texts that must be refused, the limits of the number parsers and the cut that shortens an
 * operating system name.
 */
#include "protocol/requests.h"

#include <set>

#include <gtest/gtest.h>

namespace protocol::requests {
namespace {

// A builder's result beside its expected wire text. The text is written out as a literal, so a
// changed field order or separator shows up here even if builder and parser change together.
struct Built {
  RequestInfo info;
  std::string text;
};

// A request added to the table needs a sample here too, or the count at the end of the first test
// fails. Requests with a flag, an optional field or a list have a second sample for the other
// case.
std::vector<Built> EveryRequest() {
  const std::vector<int32_t> inbox = {5, 12};
  const std::vector<std::string> friends = {"1001", "1002", "1003"};
  const std::vector<int32_t> pieces = {4, 9};
  EndRoundReport report;
  // The values fill the report by position, and the EndRound sample below expects them in the same
  // order: twelve numbers, the ten powerup counts joined by "|", then 18.
  report = {42, 7, 3, 2, 150, 2300, 61, 1, 2, 1, 1, 400, {0, 1, 0, 0, 2, 0, 0, 1, 0, 1}, 18};
  // Lists come in two styles: gift ids and recipients are joined ("5|12"), while each new piece
  // has a bar in front ("|4|9"). An empty list leaves nothing after its "::", so the number of
  // fields stays the same.
  return {
      {CheckServer("device-1", "com.quenvale.corvella", "1.1.1"),
       "device-1::com.quenvale.corvella::google::1.1.1"},
      {LoginUser("d", "Pixel 7", "Android OS 14 / API-34 ", "en", "app", "1.1.1", "fb1", "tok", "FB", "42"),
       "d::Pixel 7::Android OS 14 / API-34 ::en::app::1.1.1::fb1::tok::FB::42"},
      {LoginUser("d", "m", "os", "ko", "app", "1.1.1", "", "", "GUEST", ""),
       "d::m::os::ko::app::1.1.1::::::GUEST::"},
      {SetToken("d", "push", true), "d::push::google::1"},
      {SetToken("d", "push", false), "d::push::google::0"},
      {GetEvent(42), "42"},
      {GetNews(42), "42"},
      {OpenGift("1001", inbox), "1001::5|12"},
      {OpenGift("1001", {}), "1001::"},
      {SendGift("1000", friends), "1000::1001|1002|1003"},
      {UnlockCard(42, 3, 4), "42::3::4"},
      {StartRound(12, 3, 4), "12::3::4"},
      {AddNewPieces(42, 3, 1, pieces), "42::3::1::|4|9"},
      {AddNewPieces(42, 3, 1, {}), "42::3::1::"},
      {EndRound(report), "42::7::3::2::150::2300::61::1::2::1::1::400::0|1|0|0|2|0|0|1|0|1::18"},
      {GetQuest(42), "42"},
      {ClaimQuestReward(42, 8, 2), "42::8::2"},
      {CollectDailyBonus(42, true), "42::1"},
      {CollectFreeChip(42, 500), "42::500"},
      {SetIAPurchase(42, "corvella.chip_1", "2026-12-22 20:00:00", "GPA.1", "app", "1.1.1", "{\"r\":1}"),
       "42::corvella.chip_1::2026-12-22 20:00:00::GPA.1::google::app::1.1.1"},
      {SetItemPurchase(42, "corvella.", "powerup_1"), "42::corvella.powerup_1"},
      {DeleteUser("abc12xyz9", "d"), "abc12xyz9::d"},
  };
}

TEST(Requests, BuildersWriteTheFieldsInOrderAndTheServerTableReadsThem) {
  // A set, because some requests have two samples and must count once when compared with the size
  // of the table.
  std::set<std::string_view> covered;
  for (const Built& b : EveryRequest()) {
    EXPECT_EQ(b.info.Text(), b.text) << b.info.path;
    std::string error;
    const auto parsed = ParseInfo(b.info.path, b.info.Text(), &error);
    // Has to be an ASSERT, since the next line dereferences parsed; the same goes for the null
    // check on request below.
    ASSERT_TRUE(parsed) << b.info.path << ": " << error;
    EXPECT_EQ(parsed->fields, b.info.fields);
    const Request* request = FindRequest(b.info.path);
    ASSERT_NE(request, nullptr);
    // A receipt travels beside the text and not in it: the JSON given to SetIAPurchase does not
    // appear in its expected text. The table's flag must agree with whether the builder attached
    // one.
    EXPECT_EQ(request->has_receipt, b.info.receipt.has_value()) << b.info.path;
    covered.insert(b.info.path);
  }
  // Every request of the table has a builder above.
  EXPECT_EQ(covered.size(), AllRequests().size());
}

TEST(Requests, TypedReadsOnTheServer) {
  EndRoundReport report;
  report.user_id = 42;
  report.earned_coin = -5;
  // More than a 32-bit integer can hold (2147483647), so this value survives only if chips are
  // written and read with 64 bits. The last powerup count is exactly that 32-bit limit.
  report.earned_chip = 5000000000;
  report.used_powerups = {9, 1, 2, 3, 4, 5, 6, 7, 8, 2147483647};
  const auto end = ParseInfo(END_ROUND, EndRound(report).Text()).value();
  EXPECT_EQ(end.Number(end_round::USER_ID), 42);
  EXPECT_EQ(end.Number(end_round::EARNED_COIN), -5);
  EXPECT_EQ(end.Number(end_round::EARNED_CHIP), 5000000000);
  EXPECT_EQ(end.Numbers(end_round::USED_POWERUPS),
            (std::vector<int32_t>{9, 1, 2, 3, 4, 5, 6, 7, 8, 2147483647}));

  const std::vector<int32_t> pieces = {4, 9};
  const auto add = ParseInfo(ADD_NEW_PIECES, AddNewPieces(1, 2, 3, pieces).Text()).value();
  EXPECT_EQ(add.Numbers(add_new_pieces::PIECES), pieces);
  // An empty list field is valid and reads as no pieces; it does not make the text unreadable.
  EXPECT_TRUE(ParseInfo(ADD_NEW_PIECES, "1::2::3::")->Numbers(add_new_pieces::PIECES).empty());

  const auto guest = ParseInfo(LOGIN_USER, "d::m::os::ko::app::1.1.1::::::GUEST::").value();
  // A guest has no user id yet the field is still present, as the empty text after the last "::".
  // OptionalNumber reports that as no value, where "7" gives 7.
  EXPECT_FALSE(guest.OptionalNumber(login_user::USER_ID));
  EXPECT_EQ(guest.Text(login_user::AUTH_TYPE), "GUEST");
  EXPECT_EQ(
      ParseInfo(LOGIN_USER, "d::m::os::ko::app::1.1.1::a::t::FB::7")->OptionalNumber(login_user::USER_ID), 7);

  const std::vector<std::string> friends = {"1", "2"};
  EXPECT_EQ(ParseInfo(SEND_GIFT, SendGift("0", friends).Text())->Texts(send_gift::RECIPIENTS), friends);
  EXPECT_TRUE(ParseInfo(COLLECT_DAILY_BONUS, "1::1")->Flag(collect_daily_bonus::AD_WATCHED));
  EXPECT_FALSE(ParseInfo(COLLECT_DAILY_BONUS, "1::0")->Flag(collect_daily_bonus::AD_WATCHED));
}

TEST(Requests, TextsThatDoNotFitTheTableAreRefused) {
  struct Case {
    std::string_view path, text;
  };
  // The texts break the format in different ways: an unknown path, too few or too many fields, a
  // number not in its one plain spelling (space, plus sign, leading zero, "-0", fraction), one
  // step beyond the 32-bit or 64-bit range, a flag other than 0 or 1, bars in the wrong place, and
  // nine, eleven or no powerup counts where ten are needed. In "12:::3::4" the third colon ends up
  // in the second field, which is then no number.
  const Case cases[] = {
      {"/nowhere", "1"},
      {START_ROUND, "12::3"},
      {START_ROUND, "12::3::4::5"},
      {START_ROUND, ""},
      {START_ROUND, "12::x::4"},
      {START_ROUND, "12:: 3::4"},
      {START_ROUND, "+12::3::4"},
      {START_ROUND, "012::3::4"},
      {START_ROUND, "-0::3::4"},
      {START_ROUND, "12::3::2147483648"},
      {START_ROUND, "12::3::-2147483649"},
      {END_ROUND, "42::7::3::2::150::9223372036854775808::61::1::2::1::1::400::0|1|0|0|2|0|0|1|0|1::18"},
      {END_ROUND, "42::7::3::2::150::2300::61::2147483648::2::1::1::400::0|1|0|0|2|0|0|1|0|1::18"},
      {START_ROUND, "12::3::4.0"},
      {START_ROUND, "12:::3::4"},
      {GET_QUEST, ""},
      {COLLECT_DAILY_BONUS, "1::2"},
      {COLLECT_DAILY_BONUS, "1::true"},
      {ADD_NEW_PIECES, "1::2::3::4|9"},
      {ADD_NEW_PIECES, "1::2::3::|4||9"},
      {ADD_NEW_PIECES, "1::2::3::|"},
      {OPEN_GIFT, "f::5|"},
      {OPEN_GIFT, "f::|5"},
      {END_ROUND, "42::7::3::2::150::2300::61::1::2::1::1::400::0|1|0|0|2|0|0|1|0::18"},
      {END_ROUND, "42::7::3::2::150::2300::61::1::2::1::1::400::0|1|0|0|2|0|0|1|0|1|0::18"},
      {END_ROUND, "42::7::3::2::150::2300::61::1::2::1::1::400::::18"},
      {LOGIN_USER, "d::m::os::ko::app::1.1.1::a::t::FB::x"},
      {SET_IA_PURCHASE, "x::p::d::t::google::a::v"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(ParseInfo(c.path, c.text, &error)) << c.path << " " << c.text;
    EXPECT_FALSE(error.empty());
  }
  // The lowest values are valid although their digits alone, 2147483648, do not fit the positive
  // range, so a parser must not read the digits first and negate afterwards.
  EXPECT_EQ(ParseNumber("-2147483648"), INT32_MIN);
  EXPECT_EQ(ParseNumber("0"), 0);
  EXPECT_EQ(ParseNumber64("-9223372036854775808"), INT64_MIN);
  EXPECT_FALSE(ParseNumber64("-"));
}

// The space before the parenthesis is kept, which is why the first LoginUser sample carries
// "API-34 " with a trailing blank. Without a parenthesis the whole text is the name.
TEST(Requests, OperatingSystemNameIsTheDescriptionBeforeItsFirstParenthesis) {
  EXPECT_EQ(OperatingSystemName("Android OS 14 / API-34 (UP1A/123)"), "Android OS 14 / API-34 ");
  EXPECT_EQ(OperatingSystemName("Linux"), "Linux");
  EXPECT_EQ(OperatingSystemName("(x)"), "");
}

}  // namespace
}  // namespace protocol::requests
