// The game server through real HTTP on loopback: every path's success and refusals, the bounds of a
// settlement, exactly-once purchases, timing rules on an injected clock, and hostile input.
#include <atomic>
#include <fstream>
#include <functional>
#include <thread>

#include <nlohmann/json.hpp>

#include "server_harness.h"

namespace server_test {
namespace {

const char* const MEADOW = "3";    // normal room: cost 2, open at 1, 5 cards at level 2
const char* const CARNIVAL = "1";  // special room
const char* const AURORA = "12";   // normal room open at level 30

// What a client reports at the end of a round. The defaults describe an acceptable round in Meadow
// with nothing won: 2 cards at cost 2 make the stake of 4. A test that changes the card count must
// change used_chip with it, as the one-card rounds below do with 2.
struct Report {
  int64_t theme = 3, cards = 2, bingos = 0, chip = 0, coin = 0, exp = 0, key = 0, piece = 0, chest = 0,
          opened = 0, used_chip = 4;
  // Ten counts parted by bars. The settlement refuses a shorter list and a count for a power-up
  // the account does not hold.
  std::string powerups = "0|0|0|0|0|0|0|0|0|0";
  // The fields travel by position, not by name, so this order is the protocol of /play/endRound. A
  // field moved here would be read by the server as another amount.
  std::vector<std::string> Fields(int32_t user) const {
    return {S(user), S(theme), S(cards), S(bingos), S(chip),      S(coin),  S(exp),
            S(key),  S(piece), S(chest), S(opened), S(used_chip), powerups, "0"};
  }
};

// GoogleTest builds a new fixture object for each test, so a test starts with its own server, its
// own clock and no accounts from the test before. The helpers only send and return the parsed
// answer; the caller judges `result`, where 1 is accepted and 0 refused.
class ServerApi : public ::testing::Test {
 protected:
  TestServer server;
  protocol::Packet Start(int32_t user, const char* theme, int cards) {
    return server.Send("/play/startRound", {S(user), theme, S(cards)});
  }
  protocol::Packet End(int32_t user, const Report& r) {
    return server.Send("/play/endRound", r.Fields(user));
  }
  // Signs with the server's own receipt signer. The product and transaction are free to differ
  // from those in the purchase request, which is how the mismatch cases are made.
  std::string Receipt(const std::string& product, const std::string& txn) {
    return server.receipts->Sign({product, txn, "2027-01-10 12:00:00"});
  }
};

TEST_F(ServerApi, CheckServerOffersLoginMethodsAndUpdateOnlyToOlderClients) {
  auto p = server.Send("/login/checkServer", {"device-1", "com.quenvale.corvella", "google", "1.1.1"});
  EXPECT_EQ(p.result, 1);
  EXPECT_EQ(p.message, "FB");
  EXPECT_FALSE(p.update_packet);
  // Not dotted numbers: the client would never take an update as newer, so none is offered.
  EXPECT_FALSE(server.Send("/login/checkServer", {"device-1", "com.quenvale.corvella", "google", "1.a"})
                   .update_packet);
  // 1.0.9 is older than the latest version 1.1.1, so the answer carries the update with its store
  // address; the equal version above got none.
  p = server.Send("/login/checkServer", {"device-1", "com.quenvale.corvella", "google", "1.0.9"});
  ASSERT_TRUE(p.update_packet);
  EXPECT_EQ(p.update_packet->version_latest, "1.1.1");
  EXPECT_TRUE(p.update_packet->store_url);
}

// Uses a stored cipher text rather than one encrypted on the spot. If the cipher changed in the
// same way on both sides, the other tests would still pass and only a fixed vector would show it.
TEST_F(ServerApi, KnownCipherVectorIsAccepted) {
  // The checkServer vector of the shared test vectors, sent as it stands.
  std::ifstream in(RepoDir() + "/protocol/testdata/info-cipher.tsv");
  std::string line, vector;
  while (std::getline(in, line)) {
    // The tabs on both sides make the plain text match a whole column. The cipher text is what
    // follows the last tab of that line.
    if (line.find("\tdevice-1::com.quenvale.corvella::google::1.1.1\t") != std::string::npos)
      vector = line.substr(line.rfind('\t') + 1);
  }
  // Also catches a test data file that could not be opened, since the loop then reads no line.
  ASSERT_FALSE(vector.empty());
  // Encoded for the query string, where a bare plus sign could otherwise arrive as a space.
  auto p = server.Parse(server.Get("/login/checkServer?info=" + httplib::detail::encode_query_param(vector)));
  EXPECT_EQ(p.result, 1);
  EXPECT_EQ(p.message, "FB");
}

TEST_F(ServerApi, GuestLoginMakesOneAccountPerDeviceWithTheCatalogue) {
  auto p = server.Send("/login/loginUser",
                       {"dev-a", "Pixel", "Android", "en", "app", "1.1.1", "", "", "GUEST", ""});
  ASSERT_EQ(p.result, 1);
  ASSERT_TRUE(p.user_packet);
  EXPECT_GT(p.user_packet->user_id, 0);
  EXPECT_EQ(p.user_packet->user_code->size(), 13u);
  EXPECT_EQ(p.user_packet->chip, 100);
  EXPECT_EQ(p.user_packet->facebook_id, "");
  EXPECT_TRUE(p.user_packet->dailybonus_date);
  ASSERT_TRUE(p.theme_packet);
  ASSERT_GE(p.theme_packet->size(), 10u);
  // Type 1 marks a special room, the kind that is open at any level. The first two themes of the
  // list are of that type.
  EXPECT_EQ((*p.theme_packet)[0].type, 1);
  EXPECT_EQ((*p.theme_packet)[1].type, 1);
  // Theme ids run from 1 without gaps in list order, so a theme with id n stands at index n - 1.
  for (size_t i = 0; i < p.theme_packet->size(); ++i) EXPECT_EQ((*p.theme_packet)[i].theme_id, int(i + 1));
  EXPECT_GT(p.round_config_packet->chest_cell, 0);
  EXPECT_EQ(p.product_packet->size(), 18u);
  EXPECT_EQ(p.puzzle_packet->front().size, 3);
  EXPECT_TRUE(p.quest_packet->user_quest);
  EXPECT_TRUE(p.user_card_packet && p.user_card_packet->empty());

  // A second login from the same device must find the account instead of making one: the number
  // and the code stay the same, while another device gets another number.
  auto again = server.Guest("dev-a");
  EXPECT_EQ(again.user_id, p.user_packet->user_id);
  EXPECT_EQ(again.user_code, p.user_packet->user_code);
  EXPECT_NE(server.Guest("dev-b").user_id, again.user_id);
}

// The guest's number travels in the last login field. It alone is not enough to link: the token
// must be valid for the named social id, and the device must be the guest's own. Each condition is
// broken in turn before the login that meets them all.
TEST_F(ServerApi, FacebookLoginIsVerifiedAndLinksOnlyFromTheGuestsDevice) {
  auto guest = server.Guest("dev-fb");
  auto bad = server.Send("/login/loginUser", {"dev-fb", "m", "os", "en", "app", "1.1.1", "1001",
                                              "1001.99999999999.bad", "FB", S(guest.user_id)});
  EXPECT_EQ(bad.result, 0);
  // A token issued to 1002 does not log in 1001.
  auto other = server.Send("/login/loginUser", {"dev-fb", "m", "os", "en", "app", "1.1.1", "1001",
                                                server.SocialToken("1002"), "FB", S(guest.user_id)});
  EXPECT_EQ(other.result, 0);
  // Neither refused login may leave a trace on the guest, which is still unlinked and can be
  // linked below.
  EXPECT_EQ(server.Account(guest.user_id).facebook_id, "");

  // From another device the guest is not taken over: a new account is made for 1001.
  auto elsewhere = server.FacebookLogin("dev-other", "1001", S(guest.user_id));
  ASSERT_EQ(elsewhere.result, 1);
  EXPECT_NE(elsewhere.user_packet->user_id, guest.user_id);
  EXPECT_EQ(elsewhere.user_packet->facebook_id, "1001");
  EXPECT_EQ(elsewhere.user_packet->facebook_name, "Ada Harrow");

  // Same device and a valid token: the guest account keeps its number and gains the social id.
  // 1002 is used because 1001 already belongs to the account made just above.
  auto linked = server.FacebookLogin("dev-fb", "1002", S(guest.user_id));
  ASSERT_EQ(linked.result, 1);
  EXPECT_EQ(linked.user_packet->user_id, guest.user_id);
  EXPECT_EQ(linked.user_packet->facebook_id, "1002");
  // Found again by the social id from any device.
  EXPECT_EQ(server.FacebookLogin("dev-3", "1002").user_packet->user_id, guest.user_id);
}

TEST_F(ServerApi, NormalRoundIsChargedAtStartAndSettledOnce) {
  auto u = server.Guest("dev-r");
  auto start = Start(u.user_id, MEADOW, 2);
  ASSERT_EQ(start.result, 1);
  // 100 starting chips less 4 leave 96. The stake is gone before any result is known, so the
  // settlement only adds to this balance.
  EXPECT_EQ(start.user_packet->chip, 96);  // 2 cards x cost 2
  EXPECT_GT(start.round_config_packet->chest_cell, 0);

  Report r;
  r.bingos = 1, r.chip = 17, r.coin = 240, r.exp = 50, r.key = 3, r.piece = 2, r.chest = 2, r.opened = 1;
  auto end = End(u.user_id, r);
  ASSERT_EQ(end.result, 1) << end.message.value_or("");
  EXPECT_EQ(end.user_packet->chip, 96 + 17);
  EXPECT_EQ(end.user_packet->coin, 5000 + 240);
  // Three keys at the start, three reported as won, and one spent on the opened chest make 5.
  EXPECT_EQ(end.user_packet->key, 3 + 3 - 1);
  EXPECT_EQ(end.user_packet->exp, 50);
  EXPECT_EQ(end.user_packet->play_count, 1);
  EXPECT_EQ(end.user_packet->total_bingo, 1);
  EXPECT_EQ(end.user_packet->total_card, 2);
  ASSERT_TRUE(end.user_puzzle_packet);
  EXPECT_EQ(end.user_puzzle_packet->front().theme_id, 3);
  EXPECT_EQ(end.user_puzzle_packet->front().piece, 2);
  EXPECT_EQ(end.user_puzzle_packet->size(), 1u);
  // 50 experience is below the 100 where level 2 begins, so there is no level-up to announce.
  EXPECT_FALSE(end.reward_packet);

  // A different report with no round open is refused; the resend of this one is the next test's.
  auto before = server.Account(u.user_id);
  // One chip less makes it a different report, so it cannot pass as a resend. With the round
  // already settled it has nothing to settle and must change nothing.
  Report other = r;
  other.chip = 16;
  auto again = End(u.user_id, other);
  EXPECT_EQ(again.result, 0);
  EXPECT_EQ(again.message, "No round to settle.");
  auto after = server.Account(u.user_id);
  EXPECT_EQ(after.chip, before.chip);
  EXPECT_EQ(after.play_count, before.play_count);
}

TEST_F(ServerApi, ResentSettlementIsAnsweredAgainAndCreditedOnce) {
  auto u = server.Guest("dev-resend");
  ASSERT_EQ(Start(u.user_id, MEADOW, 2).result, 1);
  Report r;
  // 108 experience passes the 100 needed for level 2, so the first answer carries a reward that
  // the repeated answers must carry as well.
  r.exp = 108, r.chest = 1, r.opened = 1, r.chip = 5, r.piece = 2;  // levels up to 2
  auto first = End(u.user_id, r);
  ASSERT_EQ(first.result, 1) << first.message.value_or("");
  // The account as stored after the first settlement. The loop compares the answers, and the
  // checks after it compare the database, where a silent second payment would show.
  const auto settled = server.Account(u.user_id);

  // The answer was lost: the identical report gets the same success, the account as it stands and
  // the level-up it announced, and nothing is paid again, however often it comes.
  for (int i = 0; i < 2; ++i) {
    auto again = End(u.user_id, r);
    ASSERT_EQ(again.result, 1) << again.message.value_or("");
    ASSERT_TRUE(again.user_packet);
    EXPECT_EQ(again.user_packet->chip, first.user_packet->chip);
    EXPECT_EQ(again.user_packet->coin, first.user_packet->coin);
    EXPECT_EQ(again.user_packet->key, first.user_packet->key);
    EXPECT_EQ(again.user_packet->level, 2);
    // Still one round played: the resend is answered but not counted.
    EXPECT_EQ(again.user_packet->play_count, 1);
    ASSERT_TRUE(again.reward_packet);
    EXPECT_EQ(again.reward_packet->reason, "levelup");
    EXPECT_EQ(again.reward_packet->chip, first.reward_packet->chip);
    ASSERT_TRUE(again.user_puzzle_packet);
    EXPECT_EQ(again.user_puzzle_packet->front().piece, 2);
  }
  auto after = server.Account(u.user_id);
  EXPECT_EQ(after.chip, settled.chip);
  EXPECT_EQ(after.exp, settled.exp);
  EXPECT_EQ(after.play_count, settled.play_count);

  // Only the last settlement is answered again: once a later round settles, the old report is refused.
  ASSERT_EQ(Start(u.user_id, MEADOW, 2).result, 1);
  // Left at the defaults apart from 3 chips, so this report gains no level and its resend must
  // come without a reward. The level-up of the earlier round must not leak into it.
  Report next;
  next.chip = 3;
  ASSERT_EQ(End(u.user_id, next).result, 1);
  EXPECT_EQ(End(u.user_id, r).result, 0);
  auto resent = End(u.user_id, next);
  EXPECT_EQ(resent.result, 1);
  EXPECT_FALSE(resent.reward_packet);  // that one gained no level
  EXPECT_EQ(server.Account(u.user_id).play_count, 2);
  // The stake of the second round and its 3 chips are each booked once. The first round left 96 +
  // 5 + 14 = 115, and 115 - 4 + 3 = 114, although the second report was sent twice.
  EXPECT_EQ(server.Account(u.user_id).chip, after.chip - 4 + 3);
}

// Eight threads send the identical report at the same time, each through its own client. Success
// answers may be as many as eight, so the count proves little; the balance decides. Paid twice,
// the chips would be 96 + 12 instead of 102.
TEST_F(ServerApi, ConcurrentSettlementsOfOneRoundPayOnce) {
  auto u = server.Guest("dev-race");
  ASSERT_EQ(Start(u.user_id, MEADOW, 2).result, 1);
  Report r;
  r.chip = 6, r.coin = 60;
  // Atomic because the threads raise it at the same time. It is read only after all of them have
  // been joined.
  std::atomic<int> paid{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&] {
      TestServer::Client client(server);
      if (client.Send("/play/endRound", r.Fields(u.user_id)).result == 1) ++paid;
    });
  }
  for (auto& t : threads) t.join();
  // The first to settle pays; the others come after it as resends and get the same answer.
  EXPECT_GE(paid, 1);
  EXPECT_EQ(server.Account(u.user_id).chip, 96 + 6);
  EXPECT_EQ(server.Account(u.user_id).play_count, 1);
}

// Every case takes the largest acceptable report and spoils a single aspect of it, so a refusal
// can be traced to that one bound. A refused report must leave the account as it was and the round
// open.
TEST_F(ServerApi, SettlementBoundsRefuseTheWholeReport) {
  auto u = server.Guest("dev-b");
  // Meadow, 2 cards, 1 bingo, 1 chest opened: the largest honest report.
  Report top;
  top.bingos = 1, top.chip = 17, top.coin = 240, top.exp = 108, top.key = 3, top.piece = 2, top.chest = 2,
  top.opened = 1;
  // `what` names the bound in a failure message; `forge` changes a fresh copy of the top report.
  // In "opened more than earned" the account's 3 starting keys would cover 3 chests, so the
  // refusal has to come from the 2 chests earned. Likewise 3 bingos exceed the 2 cards, and a
  // stake of 2 does not match 2 cards at cost 2.
  struct Case {
    const char* what;
    std::function<void(Report&)> forge;
  } cases[] = {
      {"chips", [](Report& r) { r.chip += 1; }},
      {"coins", [](Report& r) { r.coin += 1; }},
      {"experience", [](Report& r) { r.exp += 1; }},
      {"keys", [](Report& r) { r.key += 1; }},
      {"pieces", [](Report& r) { r.piece += 1; }},
      {"chests", [](Report& r) { r.chest += 1; }},
      {"opened more than earned", [](Report& r) { r.opened = 3, r.chest = 2; }},
      {"bingos beyond one a card", [](Report& r) { r.bingos = 3; }},
      {"stake", [](Report& r) { r.used_chip = 2; }},
      {"card count", [](Report& r) { r.cards = 3; }},
      {"theme", [](Report& r) { r.theme = 4; }},
      {"power-ups not held", [](Report& r) { r.powerups = "0|0|0|0|0|0|0|1|0|0"; }},
      {"power-up list short", [](Report& r) { r.powerups = "0|0|0"; }},
      {"negative amount", [](Report& r) { r.coin = -5; }},
  };
  ASSERT_EQ(Start(u.user_id, MEADOW, 2).result, 1);
  // Taken after the start, so the stake of 4 is already paid and any later difference comes from a
  // settlement.
  auto before = server.Account(u.user_id);
  for (const auto& c : cases) {
    // Copied anew for each case; otherwise the changes would add up and a later case could be
    // refused for an earlier one's reason.
    Report r = top;
    c.forge(r);
    auto p = End(u.user_id, r);
    EXPECT_EQ(p.result, 0) << c.what;
    auto now = server.Account(u.user_id);
    EXPECT_EQ(now.chip, before.chip) << c.what;
    EXPECT_EQ(now.coin, before.coin) << c.what;
    EXPECT_EQ(now.exp, before.exp) << c.what;
    EXPECT_EQ(now.play_count, 0) << c.what;
  }
  // The round is still open, and the honest maximum settles it.
  EXPECT_EQ(End(u.user_id, top).result, 1);
}

TEST_F(ServerApi, SettlementWithoutStartAndStartRefusals) {
  auto u = server.Guest("dev-s");
  EXPECT_EQ(End(u.user_id, Report{}).result, 0);       // nothing opened
  EXPECT_EQ(Start(u.user_id, AURORA, 1).result, 0);    // theme not open at level 1
  EXPECT_EQ(Start(u.user_id, MEADOW, 5).result, 0);    // 5 cards not unlocked
  EXPECT_EQ(Start(u.user_id, MEADOW, 0).result, 0);    // no cards
  EXPECT_EQ(Start(u.user_id, MEADOW, 9).result, 0);    // beyond 8
  EXPECT_EQ(Start(u.user_id, "99", 1).result, 0);      // unknown theme
  EXPECT_EQ(Start(999999, MEADOW, 1).result, 0);       // unknown user
  EXPECT_EQ(Start(u.user_id, CARNIVAL, 5).result, 0);  // special rooms take 1-4
  // None of the refused starts may charge a stake, so the starting 100 chips are still there.
  EXPECT_EQ(server.Account(u.user_id).chip, 100);
  // Chips must cover the cost: spend down to 1 chip and try again.
  {
    // Writes the account directly in the server's storage. The change is committed and the session
    // closed before the next request, so the server reads the new value.
    auto& s = server.Session();
    s.Begin();
    auto a = *s.FindAccount(u.user_id);
    // Two Meadow cards cost 4, so 3 chips are one too few. The refused start must not take the 3
    // either.
    a.chip = 3;
    s.UpdateAccount(a);
    s.Commit();
    server.CloseSession();
  }
  EXPECT_EQ(Start(u.user_id, MEADOW, 2).result, 0);
  EXPECT_EQ(server.Account(u.user_id).chip, 3);
}

// The lobby draws a theme open when it is special or the level reaches its open_level; the start of a
// round must agree for every theme of the catalogue, or an open tile ends in "Network Error".
TEST_F(ServerApi, RoundsStartInExactlyTheThemesTheLobbyShowsOpen) {
  auto login = server.Send("/login/loginUser",
                           {"dev-open", "Pixel", "Android", "en", "app", "1.1.1", "", "", "GUEST", ""});
  ASSERT_EQ(login.result, 1);
  const int32_t user = login.user_packet->user_id;
  // Level 1 is a new account, and 30 is where Aurora opens. The level is written to storage
  // instead of being played for.
  for (int32_t level : {1, 10, 30}) {
    {
      auto& s = server.Session();
      s.Begin();
      auto a = *s.FindAccount(user);
      a.level = level;
      // Enough chips for one card in the rooms tried, so that a refusal comes from the level and
      // not from the balance.
      a.chip = 1000;
      s.UpdateAccount(a);
      s.Commit();
      server.CloseSession();
    }
    for (const auto& t : *login.theme_packet) {
      bool open = t.type == 1 || level >= t.open_level;
      // No round is settled between these starts, so a start must also be accepted while an
      // earlier round is still open.
      EXPECT_EQ(Start(user, S(t.theme_id).c_str(), 1).result, open ? 1 : 0)
          << *t.theme_name << " at level " << level;
    }
  }
}

// The popup's amounts: (level div 10) x 4 + 12, plus 20 % (total div 5) with the video.
TEST_F(ServerApi, DailyBonusFollowsTheLevelAsThePopupShowsIt) {
  struct Case {
    int32_t level;
    const char* video;
    int64_t chips;
  } cases[] = {{1, "0", 12}, {9, "1", 14}, {10, "0", 16}, {19, "1", 19}, {25, "0", 20}, {25, "1", 24}};
  for (const auto& c : cases) {
    // A device name per case gives each case its own account. On a shared one the bonus of the
    // first case would block the others, because it is not due again until 23 hours later.
    auto u = server.Guest("dev-daily-" + S(c.level) + c.video);
    auto& s = server.Session();
    s.Begin();
    auto a = *s.FindAccount(u.user_id);
    a.level = c.level;
    s.UpdateAccount(a);
    s.Commit();
    server.CloseSession();
    auto p = server.Send("/user/collectDailyBonus", {S(u.user_id), c.video});
    ASSERT_EQ(p.result, 1) << c.level;
    // The balance from the login is the base, since nothing else has moved the chips in between.
    EXPECT_EQ(p.user_packet->chip, u.chip + c.chips) << "level " << c.level << " video " << c.video;
  }
}

// In a special room the player's bet becomes known only with the report. The start takes the
// smallest stake, one chip a card, and the settlement charges the rest. The three refused reports
// leave the round open for the last one.
TEST_F(ServerApi, SpecialRoomStakeIsCheckedAndChargedAtSettlement) {
  auto u = server.Guest("dev-sp");
  ASSERT_EQ(Start(u.user_id, CARNIVAL, 2).result, 1);
  EXPECT_EQ(server.Account(u.user_id).chip, 98);  // the bet is not known yet: the smallest stake is paid
  Report r;
  // 62 chips over 2 cards is a bet of 31 a card, which is refused.
  r.theme = 1, r.cards = 2, r.used_chip = 62;  // bet 31
  EXPECT_EQ(End(u.user_id, r).result, 0);
  // 7 does not divide evenly by 2 cards.
  r.used_chip = 7;  // not a whole bet per card
  EXPECT_EQ(End(u.user_id, r).result, 0);
  // The stake is now valid, 10 a card, so only the bingos can be the reason: two cards allow 8,
  // and 9 are reported.
  r.used_chip = 20, r.bingos = 9;  // more than 4 a card
  EXPECT_EQ(End(u.user_id, r).result, 0);
  r.bingos = 2;  // bet 10, two bingos pay 10 x 2
  auto p = End(u.user_id, r);
  ASSERT_EQ(p.result, 1) << p.message.value_or("");
  // 98 chips after the start, 18 more for the rest of the stake of 20, then 20 won: 98 - 18 + 20 =
  // 100. The report's own chip field is still 0, so the server works out the winnings from the
  // bingos and the bet.
  EXPECT_EQ(p.user_packet->chip, 100 - 20 + 20);
}

// Reaching the level only makes the larger card count available. The player has to claim it with
// unlockCard before a round may start with it, and the claim pays a key once.
TEST_F(ServerApi, LevelUpRewardsAndOpensCardCountsToUnlock) {
  auto u = server.Guest("dev-l");
  ASSERT_EQ(Start(u.user_id, MEADOW, 2).result, 1);
  Report r;
  r.exp = 108, r.chest = 1, r.opened = 1;
  auto p = End(u.user_id, r);
  ASSERT_EQ(p.result, 1);
  EXPECT_EQ(p.user_packet->level, 2);
  // The bounds of level 2: the 108 experience gained lies between 100 and 240.
  EXPECT_EQ(p.user_packet->exp_min, 100);
  EXPECT_EQ(p.user_packet->exp_max, 240);
  ASSERT_TRUE(p.reward_packet);
  EXPECT_EQ(p.reward_packet->reason, "levelup");
  EXPECT_EQ(p.reward_packet->chip, 14);
  EXPECT_EQ(p.reward_packet->coin, 300);
  // 96 chips after the stake and 14 from the level-up. The settlement itself reported no chips.
  EXPECT_EQ(p.user_packet->chip, 96 + 14);
  ASSERT_TRUE(p.user_card_packet);
  // This list holds the card counts that can be claimed now, not those already claimed. It is
  // empty again once the claim went through.
  ASSERT_EQ(p.user_card_packet->size(), 1u);  // meadow opens 5 cards at level 2
  EXPECT_EQ(p.user_card_packet->front().theme_id, 3);
  EXPECT_EQ(p.user_card_packet->front().card, 5);

  EXPECT_EQ(Start(u.user_id, MEADOW, 5).result, 0);  // available but not claimed yet
  EXPECT_EQ(server.Send("/user/unlockCard", {S(u.user_id), MEADOW, "6"}).result, 0);  // level 4 needed
  auto unlock = server.Send("/user/unlockCard", {S(u.user_id), MEADOW, "5"});
  ASSERT_EQ(unlock.result, 1);
  EXPECT_EQ(unlock.reward_packet->reason, "unlockcard");
  EXPECT_EQ(unlock.reward_packet->key, 1);
  EXPECT_TRUE(unlock.user_card_packet && unlock.user_card_packet->empty());
  // One key went into the chest of the round and one came back with the unlock, so the account is
  // at 3 again.
  EXPECT_EQ(unlock.user_packet->key, 3 - 1 + 1);
  EXPECT_EQ(server.Send("/user/unlockCard", {S(u.user_id), MEADOW, "5"}).result, 0);  // once
  // The same start that was refused before the claim. The 110 chips cover the 10 that five cards
  // cost, so only the claim made the difference.
  EXPECT_EQ(Start(u.user_id, MEADOW, 5).result, 1);
}

// Follows the count of loose pieces: 10 after the rounds, 8 after two are placed, 1 after the
// board is full. The refused requests in between must not use up any, or the sums further down
// would not come out.
TEST_F(ServerApi, PuzzlePiecesArePlacedOnEmptyCellsAndAFullBoardMovesToTheNextTier) {
  auto u = server.Guest("dev-p");
  // Five rounds with a chest of 2 pieces each hold 10 pieces.
  for (int i = 0; i < 5; ++i) {
    ASSERT_EQ(Start(u.user_id, MEADOW, 1).result, 1);
    Report r;
    r.cards = 1, r.used_chip = 2, r.chest = 1, r.opened = 1, r.piece = 2;
    ASSERT_EQ(End(u.user_id, r).result, 1) << i;
    // Opening a chest takes a key. The account starts with 3 and five chests are opened, so the
    // keys are put back to 3 after each round.
    auto& s = server.Session();  // keys for the next chest
    s.Begin();
    auto a = *s.FindAccount(u.user_id);
    a.key = 3;
    s.UpdateAccount(a);
    s.Commit();
    server.CloseSession();
  }
  // Sends a tier and a list of cells, each cell written with a bar before it. The server takes or
  // refuses the whole list.
  auto add = [&](const std::string& tier, const std::string& list) {
    return server.Send("/puzzle/addNewPieces", {S(u.user_id), MEADOW, tier, list});
  };
  EXPECT_EQ(add("2", "|1").result, 0);   // wrong tier
  // The first board has the cells 1 to 9, so 10 and the 0 below lie just outside it.
  EXPECT_EQ(add("1", "|10").result, 0);  // 3 x 3 board
  EXPECT_EQ(add("1", "|0").result, 0);
  EXPECT_EQ(add("1", "|4|4").result, 0);  // twice
  EXPECT_EQ(add("1", "4").result, 0);     // malformed
  auto p = add("1", "|4|9");
  // The first valid list. Cells 4 and 9 are now taken, and 10 - 2 = 8 pieces are left.
  ASSERT_EQ(p.result, 1);
  EXPECT_EQ(p.user_puzzle_packet->front().collected_piece, "|4|9");
  EXPECT_EQ(p.user_puzzle_packet->front().piece, 8);
  EXPECT_EQ(add("1", "|4").result, 0);  // taken
  EXPECT_EQ(add("1", "").result, 1);    // nothing placed is fine

  // The seven cells still empty. Placing them uses 7 of the 8 pieces and completes the board.
  auto done = add("1", "|1|2|3|5|6|7|8");
  ASSERT_EQ(done.result, 1);
  ASSERT_TRUE(done.reward_packet);
  EXPECT_EQ(done.reward_packet->reason, "completepuzzle");
  EXPECT_EQ(done.reward_packet->dailychip, 2);
  EXPECT_EQ(done.user_puzzle_packet->front().tier, 2);
  EXPECT_EQ(done.user_puzzle_packet->front().size, 4);
  EXPECT_EQ(done.user_puzzle_packet->front().collected_piece, "");
  // The piece left over moves on to the next tier, whose board is larger and starts empty.
  EXPECT_EQ(done.user_puzzle_packet->front().piece, 1);
  ASSERT_EQ(done.puzzle_reward_packet->size(), 1u);
  EXPECT_EQ(done.puzzle_reward_packet->front().reward_type, "dailychip");
  EXPECT_EQ(add("2", "|1|2").result, 0);  // only 1 piece held

  // The "dailychip" reward raises the daily bonus: 12 + 2, and 20 % more with the video.
  auto chips = server.Account(u.user_id).chip;
  auto bonus = server.Send("/user/collectDailyBonus", {S(u.user_id), "1"});
  ASSERT_EQ(bonus.result, 1);
  // The video share is taken from the raised bonus: 14 + 14 / 5 = 16, where the plain 12 would
  // have given 14.
  EXPECT_EQ(bonus.user_packet->chip, chips + 14 + 14 / 5);
}

// The results chain reopens the puzzle popup while the room holds pieces; on the last tier pieces beyond
// its empty cells could never be placed, so the player would never get back to the room.
TEST_F(ServerApi, LastTierHoldsNoMorePiecesThanItsEmptyCells) {
  auto u = server.Guest("dev-last");
  // Builds the text for the cells 1 to n, for example "|1|2|3" for 3.
  auto cells = [](int n) {
    std::string text;
    for (int i = 1; i <= n; ++i) text += "|" + S(i);
    return text;
  };
  // Writes a room's puzzle state straight into storage: theme, tier, loose pieces and filled
  // cells. Playing through the earlier tiers would take many rounds.
  auto put = [&](server::PuzzleState state) {
    auto& s = server.Session();
    s.Begin();
    s.PutPuzzle(u.user_id, state);
    s.Commit();
    server.CloseSession();
  };
  // The catalogue lists one puzzle for each tier, so its length is also the number of the last
  // tier.
  const int32_t last = static_cast<int32_t>(server.catalogue.puzzles.size());
  const int last_cells = server.catalogue.puzzles.back().size * server.catalogue.puzzles.back().size;
  // Tiers count from 1 and the list from 0, so tier last - 1 stands at index last - 2. The
  // catalogue must have at least two tiers for this.
  const int before_cells = server.catalogue.puzzles[last - 2].size * server.catalogue.puzzles[last - 2].size;

  // A chest's 2 pieces with one empty cell left: 1 is kept.
  put({3, last, 0, cells(last_cells - 1)});
  ASSERT_EQ(Start(u.user_id, MEADOW, 1).result, 1);
  Report r;
  r.cards = 1, r.used_chip = 2, r.chest = 1, r.opened = 1, r.piece = 2;
  auto end = End(u.user_id, r);
  ASSERT_EQ(end.result, 1) << end.message.value_or("");
  // The report of 2 pieces is accepted as correct; the piece without a cell is dropped instead of
  // making the settlement fail.
  EXPECT_EQ(end.user_puzzle_packet->front().piece, 1);
  auto done = server.Send("/puzzle/addNewPieces", {S(u.user_id), MEADOW, S(last), "|" + S(last_cells)});
  ASSERT_EQ(done.result, 1);
  EXPECT_EQ(done.reward_packet->reason, "completepuzzle");
  EXPECT_EQ(done.user_puzzle_packet->front().tier, last);  // the last tier stays complete
  EXPECT_EQ(done.user_puzzle_packet->front().piece, 0);

  // Pieces carried over into the last tier stop at its size.
  put({3, last - 1, 100, cells(before_cells - 1)});
  auto next = server.Send("/puzzle/addNewPieces", {S(u.user_id), MEADOW, S(last - 1), "|" + S(before_cells)});
  ASSERT_EQ(next.result, 1);
  EXPECT_EQ(next.user_puzzle_packet->front().tier, last);
  EXPECT_EQ(next.user_puzzle_packet->front().piece, last_cells);
}

TEST_F(ServerApi, DailyBonusIsDueEvery23Hours) {
  auto u = server.Guest("dev-d");
  auto p = server.Send("/user/collectDailyBonus", {S(u.user_id), "0"});
  ASSERT_EQ(p.result, 1);
  EXPECT_EQ(p.user_packet->chip, 100 + 12);
  // The next date is counted from the moment of collection on the injected clock, not from
  // midnight.
  EXPECT_EQ(p.user_packet->dailybonus_date, server::FormatUtc(START_TIME + 23 * 3600));
  EXPECT_EQ(server.Send("/user/collectDailyBonus", {S(u.user_id), "0"}).result, 0);
  // One second before the bonus is due it must still be refused and pay nothing. The single second
  // added below makes it due, so the limit is tested on both sides.
  server.clock.Advance(23 * 3600 - 1);
  EXPECT_EQ(server.Send("/user/collectDailyBonus", {S(u.user_id), "1"}).result, 0);
  EXPECT_EQ(server.Account(u.user_id).chip, 112);
  server.clock.Advance(1);
  p = server.Send("/user/collectDailyBonus", {S(u.user_id), "1"});
  ASSERT_EQ(p.result, 1);
  // 112 + 12 + 2 = 126.
  EXPECT_EQ(p.user_packet->chip, 112 + 12 + 12 / 5);
  EXPECT_EQ(server.Send("/user/collectDailyBonus", {S(u.user_id), "2"}).result, 0);
}

TEST_F(ServerApi, FreeChipsAreThreeAVideoUpToTheDailyCap) {
  auto u = server.Guest("dev-f");
  // The client names the amount itself, and anything other than 3 has to be refused. This attempt
  // must not count against the day's ten.
  EXPECT_EQ(server.Send("/user/collectFreeChip", {S(u.user_id), "4"}).result, 0);
  // Ten videos at 3 chips raise 100 to 130. The eleventh is refused, which the balance confirms.
  for (int i = 0; i < 10; ++i) ASSERT_EQ(server.Send("/user/collectFreeChip", {S(u.user_id), "3"}).result, 1);
  EXPECT_EQ(server.Send("/user/collectFreeChip", {S(u.user_id), "3"}).result, 0);
  EXPECT_EQ(server.Account(u.user_id).chip, 130);
  // Half a day is enough, so the cap follows the calendar day in UTC and not 24 hours from the
  // first video.
  server.clock.Advance(12 * 3600);  // the next UTC day
  EXPECT_EQ(server.Send("/user/collectFreeChip", {S(u.user_id), "3"}).result, 1);
}

TEST_F(ServerApi, QuestsProgressWithRoundsAndPayOnceWhenCompleted) {
  auto u = server.Guest("dev-q");
  auto list = server.Send("/user/getQuest", {S(u.user_id)});
  ASSERT_EQ(list.result, 1);
  ASSERT_TRUE(list.quest_packet->user_quest);
  EXPECT_EQ(list.quest_packet->news, 0);
  EXPECT_EQ(list.quest_packet->daily_reset_date, "2027-01-11 00:00:00");
  // Quest 1 exists from the start but cannot be claimed without progress.
  EXPECT_EQ(server.Send("/user/claimQuestReward", {S(u.user_id), "1", "1"}).result, 0);  // not done
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(Start(u.user_id, MEADOW, 1).result, 1);
    Report r;
    r.cards = 1, r.used_chip = 2;
    auto end = End(u.user_id, r);
    ASSERT_EQ(end.result, 1);
    // `news` counts the quests ready to claim. It stays 0 for two rounds and becomes 1 with the
    // third, which completes a quest.
    EXPECT_EQ(end.quest_packet->news, i == 2 ? 1 : 0);
  }
  // The last field multiplies the reward. A 3 is refused and must not use up the claim, which goes
  // through with 2 just below.
  EXPECT_EQ(server.Send("/user/claimQuestReward", {S(u.user_id), "1", "3"}).result, 0);  // multiplier
  auto chips = server.Account(u.user_id).chip;
  auto claim = server.Send("/user/claimQuestReward", {S(u.user_id), "1", "2"});
  ASSERT_EQ(claim.result, 1);
  EXPECT_EQ(claim.reward_packet->reason, "completequest");
  EXPECT_EQ(claim.reward_packet->chip, 20);
  EXPECT_EQ(claim.user_packet->chip, chips + 20);
  EXPECT_EQ(claim.quest_packet->user_quest->front().received, 1);
  // The quest is already paid, so a smaller multiplier does not open it again. The next line names
  // a quest that does not exist.
  EXPECT_EQ(server.Send("/user/claimQuestReward", {S(u.user_id), "1", "1"}).result, 0);
  EXPECT_EQ(server.Send("/user/claimQuestReward", {S(u.user_id), "77", "1"}).result, 0);
  server.clock.Advance(86400);  // a new day starts the quests again
  // Progress is back at 0 on the new day, although the quest had been completed and paid.
  EXPECT_EQ(server.Send("/user/getQuest", {S(u.user_id)}).quest_packet->user_quest->front().progress, 0);
}

TEST_F(ServerApi, ItemPurchasesCostCoinsAndGrantThePack) {
  auto u = server.Guest("dev-i");
  auto p = server.Send("/shop/setItemPurchase", {S(u.user_id), "com.quenvale.corvella.iap.key1"});
  ASSERT_EQ(p.result, 1);
  EXPECT_EQ(p.user_packet->coin, 5000 - 800);
  EXPECT_EQ(p.user_packet->key, 3 + 3);
  p = server.Send("/shop/setItemPurchase", {S(u.user_id), "com.quenvale.corvella.iap.powerup2"});
  ASSERT_EQ(p.result, 1);
  // The second purchase starts from what the first left: 4200 - 2500 = 1700.
  EXPECT_EQ(p.user_packet->coin, 4200 - 2500);
  EXPECT_EQ(p.user_packet->powerup_single_daub, 1 + 2);
  EXPECT_EQ(p.user_packet->powerup_double_payout, 0 + 1);
  EXPECT_EQ(server.Send("/shop/setItemPurchase", {S(u.user_id), "com.quenvale.corvella.iap.key2"}).result, 0);
  // A chip pack is not for sale for coins; chip packs go through /shop/setIAPurchase with a
  // receipt. The next line shows that the short name without the full product id is refused too.
  EXPECT_EQ(server.Send("/shop/setItemPurchase", {S(u.user_id), "com.quenvale.corvella.iap.chip1"}).result,
            0);
  EXPECT_EQ(server.Send("/shop/setItemPurchase", {S(u.user_id), "key1"}).result, 0);
  // Still 1700, so none of the refused purchases took coins.
  EXPECT_EQ(server.Account(u.user_id).coin, 1700);
}

// Refused receipts come first, under the same transaction T1 that is later used properly. They
// must not mark T1 as used, or the valid purchase would fail.
TEST_F(ServerApi, StorePurchaseIsVerifiedAndCreditedExactlyOnce) {
  auto u = server.Guest("dev-iap");
  const std::string chip3 = "com.quenvale.corvella.iap.chip3";
  // The product and transaction of the request are given apart from the receipt, so each test line
  // can make them disagree.
  auto send = [&](const std::string& product, const std::string& txn, const std::string& receipt) {
    return server.Send(
        "/shop/setIAPurchase",
        {S(u.user_id), product, "2027-01-10 12:00:00", txn, "google", "com.quenvale.corvella", "1.1.1"},
        receipt);
  };
  EXPECT_EQ(send(chip3, "T1", Receipt(chip3, "T1") + "0").result, 0);                        // signature
  EXPECT_EQ(send(chip3, "T1", Receipt("com.quenvale.corvella.iap.chip6", "T1")).result, 0);  // other product
  EXPECT_EQ(send(chip3, "T1", Receipt(chip3, "T2")).result, 0);  // other transaction
  EXPECT_EQ(
      send("com.quenvale.corvella.iap.nothing", "T1", Receipt("com.quenvale.corvella.iap.nothing", "T1"))
          .result,
      0);
  EXPECT_EQ(send(chip3, "T1", "").result, 0);
  EXPECT_EQ(server.Account(u.user_id).chip, 100);

  auto p = send(chip3, "T1", Receipt(chip3, "T1"));
  ASSERT_EQ(p.result, 1);
  EXPECT_EQ(p.user_packet->chip, 100 + 360 * 120 / 100);
  // The replay of a credited purchase is answered as a success, so a client that lost the first
  // answer can finish its purchase. The balance stays at 532.
  auto replay = send(chip3, "T1", Receipt(chip3, "T1"));
  EXPECT_EQ(replay.result, 1);
  EXPECT_EQ(replay.user_packet->chip, 100 + 432);
  auto offer =
      send("com.quenvale.corvella.iap.event0", "T9", Receipt("com.quenvale.corvella.iap.event0", "T9"));
  ASSERT_EQ(offer.result, 1);
  EXPECT_EQ(offer.user_packet->coin, 5000 + 10000);
  // One row for the chip pack and one for the offer. The replay and the refused receipts added
  // none.
  EXPECT_EQ(server.Scalar("SELECT COUNT(*) FROM purchases"), 2);

  // Another account sending the same receipt is refused and credited nothing.
  auto thief = server.Guest("dev-iap-other");
  auto stolen = server.Send(
      "/shop/setIAPurchase",
      {S(thief.user_id), chip3, "2027-01-10 12:00:00", "T1", "google", "com.quenvale.corvella", "1.1.1"},
      Receipt(chip3, "T1"));
  EXPECT_EQ(stolen.result, 0);
  EXPECT_EQ(server.Account(thief.user_id).chip, 100);
  // The offer brought 100 chips besides its coins, hence 632 in all.
  EXPECT_EQ(server.Account(u.user_id).chip, 100 + 432 + 100);  // the pack and the offer
}

// The gift requests name players by their social id, not by account number. Both must have signed
// in first, because a gift can only go to a friend who has an account.
TEST_F(ServerApi, GiftsGoToFriendsOnceADayAndOpenIntoTheBalance) {
  auto ada = server.FacebookLogin("dev-ada", "1001");
  auto bram = server.FacebookLogin("dev-bram", "1002");
  ASSERT_EQ(ada.result, 1);
  ASSERT_EQ(bram.result, 1);
  ASSERT_TRUE(ada.friend_packet);
  EXPECT_EQ(server.Send("/user/sendGift", {"1001", "1004"}).result, 0);  // friend without an account
  EXPECT_EQ(server.Send("/user/sendGift", {"1002", "1004"}).result, 0);  // not a friend
  auto sent = server.Send("/user/sendGift", {"1001", "1002"});
  ASSERT_EQ(sent.result, 1);
  ASSERT_EQ(sent.friend_packet->size(), 1u);
  EXPECT_EQ(sent.friend_packet->front().id, "1002");
  // The answer brings the friend list with the mark for today already set, so the client can show
  // the friend as served without asking again.
  EXPECT_EQ(sent.friend_packet->front().sent_today, 1);
  EXPECT_EQ(server.Send("/user/sendGift", {"1001", "1002"}).result, 0);  // once a day

  // The receiver learns of the gift at the next login, in the inbox of that answer. Its id is what
  // openGift expects.
  auto login = server.FacebookLogin("dev-bram", "1002");
  ASSERT_EQ(login.inbox_packet->size(), 1u);
  auto gift = login.inbox_packet->front();
  EXPECT_EQ(gift.from, "1001");
  // Ada cannot open Bram's gift: it is not in her inbox, so nothing is paid and it stays his.
  auto foreign = server.Send("/user/openGift", {"1001", S(gift.id)});
  EXPECT_EQ(foreign.result, 1);
  EXPECT_FALSE(foreign.reward_packet);
  EXPECT_EQ(server.Account(ada.user_packet->user_id).coin, 5000);
  // A listed id that no longer waits (here one that never existed) does not block the others.
  auto opened = server.Send("/user/openGift", {"1002", S(gift.id) + "|987654"});
  ASSERT_EQ(opened.result, 1);
  EXPECT_EQ(opened.reward_packet->reason, "gift");
  EXPECT_EQ(opened.reward_packet->coin, 500);
  EXPECT_EQ(opened.user_packet->coin, 5000 + 500);
  EXPECT_TRUE(opened.inbox_packet->empty());
  // The same request again, as after a lost answer: no second payment, and the inbox the client must
  // show now, so it stops listing the opened gift.
  auto retry = server.Send("/user/openGift", {"1002", S(gift.id)});
  EXPECT_EQ(retry.result, 1);
  EXPECT_FALSE(retry.reward_packet);
  ASSERT_TRUE(retry.inbox_packet);
  EXPECT_TRUE(retry.inbox_packet->empty());
  EXPECT_EQ(server.Account(bram.user_packet->user_id).coin, 5000 + 500);
  // An empty list is a valid request and not an error: it succeeds and pays nothing.
  auto empty = server.Send("/user/openGift", {"1002", ""});
  EXPECT_EQ(empty.result, 1);
  EXPECT_FALSE(empty.reward_packet);

  server.clock.Advance(12 * 3600);  // past 00:00 UTC
  EXPECT_EQ(server.Send("/user/sendGift", {"1001", "1002"}).result, 1);
  server.clock.Advance(8 * 86400);  // unopened gifts expire after 7 days
  // The gift sent just before was never opened and is now 8 days old, so it is gone from the
  // inbox.
  EXPECT_TRUE(server.FacebookLogin("dev-bram", "1002").inbox_packet->empty());
}

TEST_F(ServerApi, EventAndNewsComeTogetherWithPictureAddresses) {
  auto u = server.Guest("dev-e");
  // Two paths with the same answer: whichever the client asks, it gets both the event and the
  // news.
  for (const char* path : {"/user/getEvent", "/user/getNews"}) {
    auto p = server.Send(path, {S(u.user_id)});
    ASSERT_EQ(p.result, 1) << path;
    ASSERT_TRUE(p.event_packet && p.news_packet) << path;
    // The picture address is built on the server's own base address, so it fits whatever port the
    // test server got.
    EXPECT_EQ(*p.event_packet->url, server.Base() + "/static/event_sale.png");
    EXPECT_EQ(p.event_packet->product_id->front(), "com.quenvale.corvella.iap.event0");
    EXPECT_EQ(p.news_packet->target, 2);
  }
  EXPECT_EQ(server.Send("/user/getEvent", {"424242"}).result, 0);
}

TEST_F(ServerApi, DeletionNeedsTheCodeAndTheDevice) {
  auto u = server.Guest("dev-del");
  // The right code with a foreign device, then an unknown code with the right device. Neither half
  // alone may delete the account.
  EXPECT_EQ(server.Send("/privacy/deleteUser", {*u.user_code, "dev-other"}).result, 0);
  EXPECT_EQ(server.Send("/privacy/deleteUser", {"nonexistent00", "dev-del"}).result, 0);
  // Leaves a round open and bookings in the ledger, so the deletion has rows to remove in those
  // tables as well and not just the user.
  ASSERT_EQ(Start(u.user_id, MEADOW, 1).result, 1);
  EXPECT_EQ(server.Send("/privacy/deleteUser", {*u.user_code, "dev-del"}).result, 1);
  EXPECT_EQ(server.Scalar("SELECT COUNT(*) FROM users"), 0);
  EXPECT_EQ(server.Scalar("SELECT COUNT(*) FROM ledger"), 0);
  EXPECT_EQ(server.Scalar("SELECT COUNT(*) FROM rounds"), 0);
  // The device is free again: its next login makes a new account under a new number instead of
  // reviving the old one.
  EXPECT_NE(server.Guest("dev-del").user_id, u.user_id);
}

TEST_F(ServerApi, SetTokenStoresThePushToken) {
  auto u = server.Guest("dev-t");
  // The account is found by the device id, the first field. An unknown device and a last field of
  // 2 are refused below.
  EXPECT_EQ(server.Send("/user/setToken", {"dev-t", "push-token-1", "google", "1"}).result, 1);
  EXPECT_EQ(server.Account(u.user_id).push_token, "push-token-1");
  EXPECT_EQ(server.Send("/user/setToken", {"dev-none", "x", "google", "1"}).result, 0);
  EXPECT_EQ(server.Send("/user/setToken", {"dev-t", "x", "google", "2"}).result, 0);
}

TEST_F(ServerApi, HostileInputIsRefusedWithoutChange) {
  auto u = server.Guest("dev-h");
  auto chips = server.Account(u.user_id).chip;
  // Sends the query as given, without the encryption that Send adds. Refusal may take two forms:
  // an HTTP status of 400 or above, or status 200 with a packet whose result is 0. No answer at
  // all is a failure. The ASSERTs leave only this lambda.
  auto refused = [&](const std::string& query) {
    auto res = server.Get(query);
    ASSERT_TRUE(res) << query.substr(0, 80);
    if (res->status == 200) {
      auto p = protocol::ParsePacket(res->body);
      ASSERT_TRUE(p);
      EXPECT_EQ(p->result, 0) << query.substr(0, 80);
    } else {
      EXPECT_GE(res->status, 400);
    }
  };
  refused("/play/startRound");
  refused("/play/startRound?info=not-base64!");
  // Properly formed and encrypted, but with a key that differs from the server's in the first
  // character.
  refused("/play/startRound?info=" + httplib::detail::encode_query_param(*protocol::SecurityNetwork::Encrypt(
                                         "1::3::1", "x" + server.key.substr(1))));
  refused("/play/startRound?info=" + std::string(1 << 20, 'A'));                           // 1 MB
  EXPECT_EQ(server.Send("/play/startRound", {S(u.user_id), MEADOW}).result, 0);            // count
  EXPECT_EQ(server.Send("/play/startRound", {S(u.user_id), MEADOW, "1", "1"}).result, 0);  // count
  EXPECT_EQ(server.Send("/play/startRound", {S(u.user_id), MEADOW, "one"}).result, 0);     // number
  // More than a 32-bit integer holds; it must be refused and not cut down to a smaller card count.
  EXPECT_EQ(server.Send("/play/startRound", {S(u.user_id), MEADOW, "99999999999"}).result, 0);
  EXPECT_EQ(server.Send("/user/getQuest", {S(u.user_id) + " OR 1=1"}).result, 0);
  // Quotes, a statement end and a comment mark, sent in every text field of the requests below. If
  // it were pasted into an SQL statement it would change that statement.
  const std::string sql = "x'); DROP TABLE users; --\"";
  EXPECT_EQ(server.Send("/privacy/deleteUser", {sql, sql}).result, 0);
  EXPECT_EQ(server.Send("/user/sendGift", {sql, sql}).result, 0);
  EXPECT_EQ(server.Send("/user/openGift", {sql, sql}).result, 0);
  EXPECT_EQ(server.Send("/shop/setItemPurchase", {S(u.user_id), sql}).result, 0);
  EXPECT_EQ(server.Send("/shop/setIAPurchase", {S(u.user_id), sql, sql, sql, sql, sql, sql}, sql).result, 0);
  EXPECT_EQ(server.Send("/user/setToken", {sql, sql, sql, "1"}).result, 0);
  EXPECT_EQ(server.Send("/puzzle/addNewPieces", {S(u.user_id), MEADOW, "1", "|1' OR '1"}).result, 0);
  // A device id full of SQL is just a device id.
  auto odd = server.Guest(sql);
  EXPECT_GT(odd.user_id, 0);
  // The second login finds the same account, so the odd text was stored and compared unchanged.
  EXPECT_EQ(server.Guest(sql).user_id, odd.user_id);
  auto missing = server.Get("/no/such/path");
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->status, 404);

  EXPECT_EQ(server.Account(u.user_id).chip, chips);
  // The first guest and the one with the odd device id. The refused requests made no account, and
  // the users table still exists.
  EXPECT_EQ(server.Scalar("SELECT COUNT(*) FROM users"), 2);
  // No refused start may have left an open round behind.
  EXPECT_EQ(server.Scalar("SELECT COUNT(*) FROM rounds"), 0);
  EXPECT_EQ(server.Send("/login/checkServer", {"d", "a", "google", "1.1.1"}).result, 1);  // still answering
}

TEST_F(ServerApi, SandboxServicesAnswer) {
  auto token = server.SocialToken("1001");
  auto friends = server.Get("/graph/me/friends?access_token=" + httplib::detail::encode_query_param(token));
  ASSERT_TRUE(friends && friends->status == 200);
  auto data = nlohmann::json::parse(friends->body)["data"];
  // Friendship counts in both directions, so an account that lists Ada appears here although she
  // does not list it.
  EXPECT_EQ(data.size(), 4u);  // 1002, 1003, 1004 listed by Ada, 1005 lists Ada
  EXPECT_EQ(server.Get("/graph/me/friends?access_token=forged")->status, 400);
  auto name = server.Get("/graph/1003?fields=name");
  ASSERT_TRUE(name && name->status == 200);
  EXPECT_EQ(nlohmann::json::parse(name->body)["name"], "Cleo Marsh");
  EXPECT_EQ(server.Get("/graph/9999?fields=name")->status, 404);
  auto picture = server.Get("/graph/1003/picture?type=square");
  ASSERT_TRUE(picture && picture->status == 200);
  // A PNG file starts with one non-text byte followed by the letters PNG, so the comparison begins
  // at the second byte.
  EXPECT_EQ(picture->body.substr(1, 3), "PNG");
  auto cross = server.Get("/cross/?title=quenvale.corvella&platform=android&lang=en");
  ASSERT_TRUE(cross && cross->status == 200);
  // Two parts joined by a bar: the banner's picture address and the page it leads to.
  EXPECT_EQ(cross->body, server.Base() + "/static/banner_cross.png|https://corvella.example/more-games");
  auto banner = server.Get("/static/banner_cross.png");
  ASSERT_TRUE(banner && banner->status == 200);
  EXPECT_EQ(banner->body.substr(1, 3), "PNG");
  // %2F is an encoded slash, so the decoded name would lead out of the static folder. It must be
  // answered like a file that does not exist.
  EXPECT_EQ(server.Get("/static/..%2Fgame.db")->status, 404);
  EXPECT_EQ(server.Get("/privacy?lang=en")->status, 200);
  EXPECT_EQ(server.Get("/info/terms/en")->status, 200);
  EXPECT_EQ(server.Get("/health")->body, "ok");
}

// The sums match the balances only if the starting amounts are booked in the ledger too. Here the
// chips are 100 - 4 + 5 = 101, the coins 5000 + 40 - 800 = 4240 and the keys 3 + 1 + 3 = 7.
TEST_F(ServerApi, LedgerMatchesBalances) {
  auto u = server.Guest("dev-led");
  ASSERT_EQ(Start(u.user_id, MEADOW, 2).result, 1);
  Report r;
  // 80 experience stays below the 100 for level 2, so no level-up reward enters the sums.
  r.chip = 5, r.coin = 40, r.exp = 80, r.key = 1;
  ASSERT_EQ(End(u.user_id, r).result, 1);
  ASSERT_EQ(server.Send("/shop/setItemPurchase", {S(u.user_id), "com.quenvale.corvella.iap.key1"}).result, 1);
  auto a = server.Account(u.user_id);
  EXPECT_EQ(server.Scalar("SELECT SUM(chip) FROM ledger WHERE user_id = " + S(u.user_id)), a.chip);
  EXPECT_EQ(server.Scalar("SELECT SUM(coin) FROM ledger WHERE user_id = " + S(u.user_id)), a.coin);
  EXPECT_EQ(server.Scalar("SELECT SUM(key) FROM ledger WHERE user_id = " + S(u.user_id)), a.key);
}

}  // namespace
}  // namespace server_test

namespace server_test {
namespace {

// The account number is the request's only credential: the log carries a keyed hash of it, the same
// on every line of the account, and never the number.
TEST(ServerAccessLog, OneLinePerRequestWithoutParametersOrAccountNumber) {
  std::string log = TempDir() + "/access.log";
  server::Settings settings = DevSettings();
  settings.access_log_path = log;
  std::string device = "device-that-must-not-be-logged";
  std::string info, number;
  {
    // The server lives only in this block. It is gone before the log is read, so nothing is still
    // being written to the file.
    TestServer server(settings);
    auto u = server.Guest(device);
    EXPECT_EQ(server.Send("/play/startRound", {S(u.user_id), "3", "1"}).result, 1);
    // A request that cannot be decoded belongs to no account, yet it must still get its line in
    // the log.
    auto p = server.Parse(server.Get("/user/getQuest?info=garbage"));
    EXPECT_EQ(p.result, 0);
    number = S(u.user_id);
  }
  std::ifstream in(log);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 3u);
  // Cuts out the value after " user=", which is 6 characters long, up to the next space. A line
  // without the field gives an empty string.
  auto user = [](const std::string& line) {
    size_t at = line.find(" user=");
    return at == std::string::npos ? "" : line.substr(at + 6, line.find(' ', at + 6) - at - 6);
  };
  info = "user=" + user(lines[0]);
  // Twelve lowercase hexadecimal digits, checked on the first line. The second line must carry the
  // same value, since both requests came from one account.
  EXPECT_EQ(user(lines[0]).size(), 12u) << lines[0];
  EXPECT_EQ(user(lines[0]).find_first_not_of("0123456789abcdef"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("/login/loginUser status=200 result=1 " + info + " ms="), std::string::npos)
      << lines[0];
  EXPECT_NE(lines[1].find("/play/startRound status=200 result=1 " + info), std::string::npos) << lines[1];
  // A dash stands in for the account when the request could not be read.
  EXPECT_NE(lines[2].find("/user/getQuest status=200 result=0 user=- "), std::string::npos) << lines[2];
  // Neither the account number, the device id, the parameter's name nor its content may appear on
  // any line, the refused request's included.
  for (const auto& line : lines) {
    EXPECT_EQ(line.find(number), std::string::npos) << line;
    EXPECT_EQ(line.find(device), std::string::npos);
    EXPECT_EQ(line.find("info"), std::string::npos);
    EXPECT_EQ(line.find("garbage"), std::string::npos);
  }
  // Deletes the folder that holds the log, not just the file.
  std::filesystem::remove_all(std::filesystem::path(log).parent_path());
}

}  // namespace
}  // namespace server_test
