// The request layer through the real request routine: URLs, outcomes and the distribution of answers.
#include <gtest/gtest.h>

#include "engine/render/image.h"
#include "engine/render/text.h"
#include "game/core/date_time.h"
#include "game/core/game_test_fixture.h"
#include "game/round/statics.h"
#include "game/ui/labeled_image.h"
#include "platform/http/url_escape.h"
#include "protocol/crypto.h"
#include "protocol/requests.h"

namespace game {
namespace {

using testing::TEST_SERVER;

// The server check of the first run stays unanswered: these tests send their own requests.
class RequestTest : public testing::UnansweredStartFixture {};

TEST_F(RequestTest, UrlIsBasePathAndEscapedParametersInOrder) {
  // This is a reference to the transport's own list, so requests sent further down appear in it as
  // new entries and the indexes 1 and 2 below need no new call.
  auto& sent = _transport.SentRequests();
  ASSERT_EQ(sent.size(), 1u);  // the first run's server check
  // Searching backwards from position 0 can only match at the very start, so a result of 0 means
  // the URL begins with this prefix.
  EXPECT_EQ(sent[0].url.rfind(std::string(TEST_SERVER) + "/login/checkServer?info=", 0), 0u);
  // Base64 "+", "/" and "=" never travel unescaped.
  std::string query = sent[0].url.substr(sent[0].url.find('?') + 1);
  // The search starts at index 5 to step over "info=", whose own "=" would otherwise make the
  // padding check fail.
  EXPECT_EQ(query.find_first_of("+/", 5), std::string::npos);
  EXPECT_EQ(query.find('=', 5), std::string::npos);
  EXPECT_EQ(InfoFields(sent[0].url), (std::vector<std::string>{_device->UniqueIdentifier(),
                                                               "com.quenvale.corvella", "google", "1.1.1"}));

  // Empty data: the bare base URL and path.
  _game->GetNode().StartRoutine(_game->HttpRequest("/user/getNews", {}, nullptr));
  // No frame is stepped here: the routine runs as far as its first wait inside StartRoutine, so
  // the request is already recorded when the call returns.
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1].url, std::string(TEST_SERVER) + "/user/getNews");

  // Several keys keep their order; keys are not escaped, values are.
  _game->GetNode().StartRoutine(
      _game->HttpRequest("/shop/setIAPurchase", {{"info", "a+b"}, {"receipt", "x y/z"}}, nullptr));
  // In the values "+" becomes %2B, the space %20 (not "+") and "/" %2F, while the separators "?",
  // "&" and "=" stay literal. The order is that of the list passed in, since RequestData is a
  // sequence and not a sorted map.
  EXPECT_EQ(sent[2].url, std::string(TEST_SERVER) + "/shop/setIAPurchase?info=a%2Bb&receipt=x%20y%2Fz");
}

TEST_F(RequestTest, SendRequestShowsTheTablesWaitingText) {
  ASSERT_TRUE(_game->loadingView);  // the first run shows "Waiting..." for the server check
  EXPECT_EQ(Texts(*_game->loadingView).back(), "Waiting...");
  // The server check is still unanswered, so the overlay is already up. SendRequest looks up the
  // new path's text and calls StartLoading again, which replaces the words on the same overlay.
  _game->SendRequest(protocol::requests::StartRound(7, 3, 2), nullptr);
  EXPECT_EQ(Texts(*_game->loadingView).back(), "Waiting New Round...");
  EXPECT_EQ(InfoFields(_transport.SentRequests().back().url), (std::vector<std::string>{"7", "3", "2"}));
}

TEST_F(RequestTest, EveryRequestShowsItsWaitingTextAndSendsItsKeys) {
  namespace rq = protocol::requests;
  const std::vector<int32_t> ids = {5, 12}, pieces = {4, 9};
  const std::vector<std::string> friends = {"1001"};
  struct Case {
    rq::RequestInfo info;
    const char* waiting;  // nullptr: the overlay stays as it was
  };
  // Each row pairs a request builder with the text FindRequest must yield for its path. A new
  // request needs a row here and an entry in the request table; without a waiting text in that
  // table SendRequest leaves the overlay alone, which is what the nullptr row checks.
  const Case cases[] = {
      {rq::CheckServer("d", "app", "1.1.1"), "Waiting..."},
      {rq::LoginUser("d", "m", "os", "en", "app", "1.1.1", "", "", "GUEST", ""), "Loading..."},
      {rq::SetToken("d", "push", true), nullptr},
      {rq::GetEvent(42), "Waiting..."},
      {rq::GetNews(42), "Waiting..."},
      {rq::OpenGift("1000", ids), "Waiting..."},
      {rq::SendGift("1000", friends), "Waiting..."},
      {rq::UnlockCard(42, 3, 4), "Loading..."},
      {rq::StartRound(42, 3, 4), "Waiting New Round..."},
      {rq::AddNewPieces(42, 3, 1, pieces), "Loading..."},
      {rq::EndRound({}), "Loading..."},
      {rq::GetQuest(42), "Waiting..."},
      {rq::ClaimQuestReward(42, 8, 2), "Reward Claiming.."},
      {rq::CollectDailyBonus(42, false), "Loading..."},
      {rq::CollectFreeChip(42, 3), "Loading..."},
      {rq::SetIAPurchase(42, "p", "2026-12-22 20:00:00", "t", "app", "1.1.1", "{\"a\":\"+/=\"}"),
       "Loading..."},
      {rq::SetItemPurchase(42, "corvella.", "key_1"), "Loading..."},
      {rq::DeleteUser("abcdefghijklm", "d"), "Loading..."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.info.path));
    // Hides the overlay left up by the previous row. No answers arrive between rows, so without
    // this the nullptr row would find it still active and fail.
    _game->EndLoading();
    ASSERT_TRUE(_game->SendRequest(c.info, nullptr));
    const std::string& url = _transport.SentRequests().back().url;
    EXPECT_EQ(url.rfind(std::string(TEST_SERVER) + std::string(c.info.path) + "?info=", 0), 0u);
    EXPECT_EQ(InfoFields(url), c.info.fields);
    EXPECT_EQ(QueryValue(url, "receipt"), c.info.receipt.value_or(""));
    // QueryValue reads the same for a missing receipt and an empty one, so the previous check
    // cannot tell them apart. This one makes sure the key itself is left out when the request has
    // no receipt.
    EXPECT_EQ(url.find("&receipt=") != std::string::npos, c.info.receipt.has_value());
    EXPECT_EQ(_game->loadingView->IsActiveSelf(), c.waiting != nullptr);
    if (c.waiting) {
      EXPECT_EQ(Texts(*_game->loadingView).back(), c.waiting);
    }
  }
}

// The "info" value as the server receives it: ciphertext in whole 32-byte blocks, the marker and a
// fresh 32-byte vector, in Base64.
TEST_F(RequestTest, InfoValueLengthsAndAFreshVectorEachTime) {
  struct Case {
    size_t text_bytes;
    size_t base64_length;
  };
  // The bytes before Base64 are ciphertext + 9 for the marker + 32 for the vector, and Base64
  // makes 4 characters of each started group of 3. No text gives 41 bytes and 56 characters; 1 to
  // 32 bytes give 73 and 100; 33 to 64 give 105 and 140. A text that exactly fills a block gets no
  // extra padding block, hence 100 for 32 bytes.
  for (const Case c : {Case{0, 56}, Case{1, 100}, Case{32, 100}, Case{33, 140}, Case{64, 140}}) {
    SCOPED_TRACE(c.text_bytes);
    // One field of that many bytes; multi-byte characters count in bytes.
    std::string text =
        c.text_bytes >= 3 ? "\u2b50" + std::string(c.text_bytes - 3, 'm') : std::string(c.text_bytes, 'm');
    // A single field keeps separators out of the text, so its length is exactly text_bytes. The
    // star takes three bytes in UTF-8, which is why the filler above is shortened by 3.
    protocol::requests::RequestInfo info{protocol::requests::GET_QUEST, {text}, std::nullopt};
    ASSERT_TRUE(_game->SendRequest(info, nullptr));
    ASSERT_TRUE(_game->SendRequest(info, nullptr));
    const auto& sent = _transport.SentRequests();
    // The same request was sent twice, so these are the last two entries. Equal text under an
    // equal key must still give different values, because each encryption draws its own vector.
    const std::string first = QueryValue(sent[sent.size() - 2].url, "info");
    const std::string second = QueryValue(sent.back().url, "info");
    EXPECT_EQ(first.size(), c.base64_length);
    EXPECT_NE(first, second);
    auto a = protocol::crypto::Base64Decode(first).value(),
         b = protocol::crypto::Base64Decode(second).value();
    ASSERT_EQ(a.size(), b.size());
    // Compares only the vectors, the last 32 bytes. Different values as a whole would not show
    // where the difference comes from.
    EXPECT_NE(std::vector<uint8_t>(a.end() - 32, a.end()), std::vector<uint8_t>(b.end() - 32, b.end()));
    // The nine marker bytes sit directly before the vector, from 41 to 32 bytes before the end,
    // since 9 + 32 = 41.
    EXPECT_EQ(std::string(a.end() - 41, a.end() - 32), "-[--IV-[-");
    EXPECT_EQ(InfoFields(sent.back().url), (std::vector<std::string>{text}));
  }
}

// The cases split on whether a packet could be read. Transport errors, bad statuses and unreadable
// bodies end the routine before the callback and raise the alert; a readable packet with a result
// of 0 or less reaches the callback with its own result and raises no connection alert.
TEST_F(RequestTest, OutcomesOfFailedRequests) {
  struct Case {
    const char* what;
    platform::HttpResponse response;
    bool callback;
    // Compared only when the callback is expected; in the other rows the 0 has no meaning.
    int32_t result;
    bool alert;
  };
  const Case cases[] = {
      {"HTTP 500", platform::HttpResponse::Answer(500, "{\"result\":1}"), false, 0, true},
      {"refused", platform::HttpResponse::Failure(platform::HttpOutcome::ConnectionError, "refused"), false,
       0, true},
      {"not JSON", platform::HttpResponse::Ok("<html>"), false, 0, true},
      {"not a packet", platform::HttpResponse::Ok("{\"result\":\"yes\"}"), false, 0, true},
      {"server failure", platform::HttpResponse::Ok(R"({"result":-3,"message":"Banned. "})"), true, -3,
       false},
      {"result 0", platform::HttpResponse::Ok(R"({"result":0,"user_packet":{"user_id":9}})"), true, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Alerts outlive the request that raised them, so those of the previous row must go at once or
    // AlertShown would report them for this one.
    for (auto* alert : FindAll("Alert")) alert->DestroyImmediate();
    _game->StartLoading("Loading...");
    auto outcome = Request("/user/getQuest", c.response);
    EXPECT_EQ(outcome.called, c.callback);
    if (c.callback) {
      EXPECT_EQ(outcome.result, c.result);
    }
    EXPECT_FALSE(_game->loadingView->IsActiveSelf());  // the overlay never stays up
    EXPECT_EQ(AlertShown("Connection Error"), c.alert);
    // The "result 0" row carries an account with user_id 9, which DistributePacket would accept.
    // That it is not stored shows that only results above 0 are distributed.
    EXPECT_FALSE(_game->_userData.has_value());  // a failure distributes nothing
  }
  // Sent once more to check the text: the message reaches the callback unchanged, with its
  // trailing space.
  auto outcome =
      Request("/user/getQuest", platform::HttpResponse::Ok(R"({"result":-3,"message":"Banned. "})"));
  EXPECT_EQ(outcome.message, "Banned. ");
}

// Event and news are reset by any distributed answer that lacks them, while the version record has
// no such branch. The first answer fills all three, so the second, which carries only a result,
// can show the difference.
TEST_F(RequestTest, BareResultClearsEventAndNewsOnly) {
  auto first = Request("/user/getEvent", R"({"result":1,
      "event_packet":{"url":"http://e/p.png","product_id":["a"]},
      "news_packet":{"url":""},
      "update_packet":{"version_latest":"1.2","store_url":"http://s"}})");
  ASSERT_TRUE(first.called);
  ASSERT_TRUE(_game->_eventData && _game->_newsData && _game->_versionData);
  EXPECT_EQ(*_game->_newsData->url, "");  // an empty url still counts as sent

  auto second = Request("/user/getNews", R"({"result":1})");
  EXPECT_TRUE(second.called);
  EXPECT_EQ(second.result, 1);
  EXPECT_FALSE(_game->_eventData);
  EXPECT_FALSE(_game->_newsData);
  ASSERT_TRUE(_game->_versionData);
  EXPECT_EQ(*_game->_versionData->version_latest, "1.2");
  EXPECT_FALSE(_game->_userData);
  EXPECT_FALSE(_game->_themeData);

  // A version record without a store link does not replace the held one.
  Request("/login/checkServer", R"({"result":1,"update_packet":{"version_latest":"9.9"}})");
  EXPECT_EQ(*_game->_versionData->version_latest, "1.2");
}

TEST_F(RequestTest, AccountRecord) {
  // The underscores come out of "_12_34_" to leave "1234", and SetPowerups gathers the separately
  // named counts into one list of ten, where the double daub count lands at index 5 and the counts
  // not sent are 0.
  Request("/login/loginUser", R"({"result":1,"user_packet":{"user_id":12,"user_code":"abcdefg",
      "facebook_id":"_12_34_","dailybonus_date":"2026-12-23 08:30:00","powerup_double_daub":3,"chip":500}})");
  ASSERT_TRUE(_game->_userData);
  EXPECT_EQ(_game->_userData->user_id, 12);
  EXPECT_EQ(*_game->_userData->facebook_id, "1234");
  EXPECT_EQ(_game->_userData->powerups, (std::vector<int32_t>{0, 0, 0, 0, 0, 3, 0, 0, 0, 0}));
  using namespace std::chrono;
  // The server's text names no zone. The "Z" added before parsing makes it UTC, so the expected
  // value is built from sys_days and does not depend on the machine's time zone.
  auto expected = sys_days(year(2026) / 12 / 23) + hours(8) + minutes(30);
  EXPECT_EQ(_game->dailyBonus_time, expected);

  // user_id 0 leaves the account as it was; an absent or unreadable bonus date keeps the bonus time.
  Request("/user/getQuest", R"({"result":1,"user_packet":{"user_id":0,"chip":1}})");
  EXPECT_EQ(_game->_userData->chip, 500);
  // An accepted account replaces the held one whole; nothing is merged field by field. That is why
  // the facebook_id stored earlier is gone afterwards, and why only the bonus time, kept outside
  // the record, survives the unreadable date.
  Request("/user/getQuest",
          R"({"result":1,"user_packet":{"user_id":12,"chip":600,"dailybonus_date":"soon"}})");
  EXPECT_EQ(_game->_userData->chip, 600);
  EXPECT_EQ(*_game->_userData->facebook_id, "");  // absent counts as empty
  EXPECT_EQ(_game->dailyBonus_time, expected);
}

TEST_F(RequestTest, ThemesPuzzlesAndTheirBoards) {
  // Tiers are stored before themes are read, so one answer can carry both. Theme 1 takes side 2
  // from tier 1, giving 4 cells: in "|1|4|9" the empty part before the first bar is skipped, 1 and
  // 4 set the first and last cell, and 9 exceeds 4. In "3,,7" the empty second place and the
  // missing fourth stay 0.
  Request("/login/loginUser", R"({"result":1,
      "puzzle_packet":[{"tier":1,"size":2},{"tier":2,"size":3},{"tier":2,"size":4}],
      "theme_packet":[
        {"theme_id":1,"tier":1,"puzzle_size":0,"collected_piece":"|1|4|9","unlock_level":"3,,7"},
        {"theme_id":2,"tier":2,"puzzle_size":-1,"collected_piece":"2"},
        {"theme_id":3,"tier":5,"puzzle_size":0,"unlock_level":"1,2,3,4,5"}]})");
  ASSERT_TRUE(_game->_themeData);
  EXPECT_EQ(Statics::ThemeData, _game->_themeData);  // one array, shared
  // This reference holds only until the next answer with themes, which installs a new array. The
  // checks after that go through _themeData again for this reason.
  auto& themes = *_game->_themeData;
  EXPECT_EQ(themes[0].puzzle_size, 2);
  EXPECT_EQ(themes[0].puzzle, (std::vector<int32_t>{1, 0, 0, 1}));  // 9 is off the board
  EXPECT_EQ(themes[0].card_level, (std::vector<int32_t>{3, 0, 7, 0}));
  EXPECT_EQ(themes[1].puzzle_size, 4);  // a tier listed twice keeps its last definition
  EXPECT_EQ(themes[1].puzzle.size(), 16u);
  // Pieces are numbered from 1 and cells from 0, so piece 2 is at index 1.
  EXPECT_EQ(themes[1].puzzle[1], 1);
  EXPECT_EQ(themes[2].puzzle_size, 0);  // no known tier: no board
  EXPECT_TRUE(themes[2].puzzle.empty());
  // Only the first four levels are read; the fifth in the answer is dropped.
  EXPECT_EQ(themes[2].card_level, (std::vector<int32_t>{1, 2, 3, 4}));

  // Themes without a puzzle packet take their size from the tiers received earlier.
  Request("/play/endRound",
          R"({"result":1,"theme_packet":[{"theme_id":1,"tier":2,"collected_piece":"16"}]})");
  // Tier 2 still has the side 4 from the first answer, because tiers are cleared only when a new
  // puzzle packet comes. Piece 16 is then the last of the 16 cells.
  EXPECT_EQ((*_game->_themeData)[0].puzzle_size, 4);
  EXPECT_EQ((*_game->_themeData)[0].puzzle.back(), 1);

  // Progress records go to the first theme with that id; unknown ids are skipped.
  Request("/puzzle/addNewPieces", R"({"result":1,"user_puzzle_packet":[
      {"theme_id":1,"tier":3,"piece":2,"collected_piece":"|1|2","size":2},{"theme_id":99,"size":5}]})");
  // The side comes from the progress record itself and not from the tier table, where tier 3 is
  // unknown. Side 2 with pieces 1 and 2 fills the first two of four cells.
  auto& theme = (*_game->_themeData)[0];
  EXPECT_EQ(theme.tier, 3);
  EXPECT_EQ(theme.piece, 2);
  EXPECT_EQ(theme.puzzle, (std::vector<int32_t>{1, 1, 0, 0}));
}

// Real boards are 3 to 7 wide; a side no board has (a 60-byte answer can ask for 10^8 cells) gives
// the theme no board rather than a huge allocation.
TEST_F(RequestTest, BoardSidesNoBoardHasGiveNoBoard) {
  struct Case {
    const char* answer;
    int32_t puzzle_size;
    size_t cells;
  };
  // The rows with 16 and 17 pin the limit: 16 gives 256 cells, 17 gives none. In the progress rows
  // the theme first gets side 3 from the same answer, then the progress step overrides it, so a
  // bad side there removes the board instead of keeping the earlier one.
  const Case cases[] = {
      {R"({"result":1,"theme_packet":[{"theme_id":1,"puzzle_size":10000}]})", 0, 0},
      {R"({"result":1,"theme_packet":[{"theme_id":1,"puzzle_size":2147483647,"collected_piece":"1"}]})", 0,
       0},
      {R"({"result":1,"puzzle_packet":[{"tier":1,"size":50000}],"theme_packet":[{"theme_id":1,"tier":1}]})",
       0, 0},
      {R"({"result":1,"puzzle_packet":[{"tier":1,"size":16}],"theme_packet":[{"theme_id":1,"tier":1}]})", 16,
       256},
      {R"({"result":1,"theme_packet":[{"theme_id":1,"puzzle_size":17}]})", 0, 0},
      {R"({"result":1,"theme_packet":[{"theme_id":1,"puzzle_size":3}],
          "user_puzzle_packet":[{"theme_id":1,"size":100000,"collected_piece":"|1"}]})",
       0, 0},
      {R"({"result":1,"theme_packet":[{"theme_id":1,"puzzle_size":3}],
          "user_puzzle_packet":[{"theme_id":1,"size":-4}]})",
       0, 0},
      {R"({"result":1,"theme_packet":[{"theme_id":1,"puzzle_size":3}],
          "user_puzzle_packet":[{"theme_id":1,"size":4,"collected_piece":"|16"}]})",
       4, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    // Tiers persist between answers, so those of an earlier row could supply a side to a later
    // one.
    _game->_puzzleData.clear();
    ASSERT_TRUE(Request("/user/getQuest", c.answer).called);
    ASSERT_TRUE(_game->_themeData);
    const auto& theme = (*_game->_themeData)[0];
    EXPECT_EQ(theme.puzzle_size, c.puzzle_size);
    EXPECT_EQ(theme.puzzle.size(), c.cells);
  }
  // Looks at what the last row left behind, side 4 with piece 16, so that row has to stay last in
  // the table.
  EXPECT_EQ((*_game->_themeData)[0].puzzle.back(), 1);
}

// A date the clock cannot hold ("9999-12-31" for "never", or a year 1001) reads as unreadable: the
// last known time stays and no reminder is due.
TEST_F(RequestTest, DatesTheClockCannotHoldKeepTheLastKnownTimes) {
  using namespace std::chrono;
  Request("/login/loginUser",
          R"({"result":1,"user_packet":{"user_id":3,"dailybonus_date":"2026-12-23 08:00:00"},
              "quest_packet":{"daily_reset_date":"2026-12-23 00:00:00"}})");
  const UtcTime bonus = sys_days(year(2026) / 12 / 23) + hours(8);
  const UtcTime reset = sys_days(year(2026) / 12 / 23);
  ASSERT_EQ(_game->dailyBonus_time, bonus);
  ASSERT_EQ(_game->dailyQuest_time, reset);
  // 2262-04-12 lies just past the range of a signed 64-bit count of nanoseconds from 1970, which
  // ends late on the day before; the year 1001 lies before its lower end in 1677.
  for (const char* date : {"9999-12-31 23:59:59", "1001-01-01 00:00:00", "2262-04-12 00:00:00"}) {
    SCOPED_TRACE(date);
    auto outcome =
        Request("/user/getQuest", std::string(R"({"result":1,"user_packet":{"user_id":3,"chip":7,)") +
                                      R"("dailybonus_date":")" + date +
                                      R"("},"quest_packet":{"daily_reset_date":")" + date + R"("}})");
    // An unreadable date does not make the answer a failure, so the callback still runs.
    EXPECT_TRUE(outcome.called);
    EXPECT_EQ(_game->_userData->chip, 7);  // the rest of the record is taken
    EXPECT_EQ(_game->dailyBonus_time, bonus);
    EXPECT_EQ(_game->dailyQuest_time, reset);
  }
}

TEST_F(RequestTest, ThemeIndexIsClampedToTheCatalogue) {
  struct Case {
    int32_t before;
    int count;
    int32_t after;
  };
  // The index is lowered only when it is not below the count, to max(count - 1, 0). With 5 themes
  // 7 and 5 both become 4 and 3 stays; with none, 2 becomes 0, which is then no valid index
  // either, so users of _theme must still check for an empty catalogue.
  for (auto c : {Case{7, 5, 4}, Case{3, 5, 3}, Case{2, 0, 0}, Case{5, 5, 4}}) {
    _game->_theme = c.before;
    std::string themes;
    for (int i = 0; i < c.count; ++i)
      themes += (i ? "," : "") + std::string("{\"theme_id\":") + std::to_string(i + 1) + "}";
    Request("/login/loginUser", R"({"result":1,"theme_packet":[)" + themes + "]}");
    EXPECT_EQ(_game->_theme, c.after) << c.before << " with " << c.count << " themes";
  }
}

TEST_F(RequestTest, RoundConfigNeedsAChestReward) {
  Request("/play/startRound", R"({"result":1,"round_config_packet":{"chest_cell":2,"coin_cell":5}})");
  ASSERT_TRUE(Statics::RoundConfigData);
  EXPECT_EQ(Statics::RoundConfigData->coin_cell, 5);
  // A chest_cell of 0 rejects the whole record, so its coin_cell of 9 must not show up.
  Request("/play/startRound", R"({"result":1,"round_config_packet":{"chest_cell":0,"coin_cell":9}})");
  EXPECT_EQ(Statics::RoundConfigData->coin_cell, 5);
}

TEST_F(RequestTest, SocialIdsLoseEveryUnderscore) {
  Request("/user/openGift", R"({"result":1,
      "inbox_packet":[{"id":1,"from":"_a_b","to":"c__d_"},{"id":2}],
      "friend_packet":[{"id":"__x_y__","name":"n_ame"}],
      "reward_packet":{"reason":"gift","coin":5}})");
  ASSERT_EQ(_game->_inboxData.size(), 2u);
  EXPECT_EQ(*_game->_inboxData[0].from, "ab");
  EXPECT_EQ(*_game->_inboxData[0].to, "cd");
  // A missing sender stays missing, unlike the account's facebook_id, which becomes an empty
  // string.
  EXPECT_FALSE(_game->_inboxData[1].from);
  EXPECT_EQ(*_game->_friendData[0].id, "xy");
  EXPECT_EQ(*_game->_friendData[0].name, "n_ame");  // names keep theirs
  ASSERT_EQ(_game->_rewardData.size(), 1u);
  // Rewards are appended, whereas inbox and friends are replaced by each answer that carries them.
  Request("/user/openGift", R"({"result":1,"reward_packet":{"reason":"gift","chip":1}})");
  EXPECT_EQ(_game->_rewardData.size(), 2u);  // rewards collect
}

TEST_F(RequestTest, QuestNewsAndLists) {
  // Set by hand to a value no answer here sends. A count that is not sent reads as negative, and
  // only 0 or more is taken over, so 4 must remain.
  _game->_questNews = 4;
  Request("/user/getQuest", R"({"result":1,"quest_packet":{"user_quest":[{"id":3}]}})");
  EXPECT_EQ(_game->_questNews, 4);  // news not sent
  ASSERT_EQ(_game->_questData.size(), 1u);
  Request("/user/getQuest",
          R"({"result":1,"quest_packet":{"news":0,"daily_reset_date":"2026-12-23 00:00:00"}})");
  EXPECT_EQ(_game->_questNews, 0);
  EXPECT_EQ(_game->_questData.size(), 1u);  // no list sent: kept
  using namespace std::chrono;
  EXPECT_EQ(_game->dailyQuest_time, sys_days(year(2026) / 12 / 23));
  Request("/user/getQuest", R"({"result":1,"quest_packet":{"news":2,"daily_reset_date":"garbage"}})");
  // Count and reset date are handled independently: the bad date leaves the old time but does not
  // hold back the new count.
  EXPECT_EQ(_game->_questNews, 2);
  EXPECT_EQ(_game->dailyQuest_time, sys_days(year(2026) / 12 / 23));
}

// The quest reminder is due at the reset, counted in whole seconds from now; none for a past reset.
TEST_F(RequestTest, QuestResetSchedulesTheReminder) {
  using namespace std::chrono;
  struct Case {
    const char* reset;
    bool scheduled;
  };
  // The rows take the test clock to stand at 20:00:00 on 22 December or a moment later. Five
  // seconds ahead is scheduled; a reset at that very second leaves no whole second and, like a
  // past one, schedules nothing.
  const Case cases[] = {
      {"2026-12-23 00:00:00", true},
      {"2026-12-22 20:00:05", true},
      {"2026-12-22 19:59:59", false},
      {"2026-12-22 20:00:00", false},
      {"", false},
      {"whenever", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reset);
    // The quest reminder uses id 2. One left over from an earlier row would make a row that
    // expects none fail.
    if (_notifications) _notifications->Cancel(2);
    Request("/user/getQuest",
            std::string(R"({"result":1,"quest_packet":{"daily_reset_date":")") + c.reset + R"("}})");
    auto reminder = Scheduled(2);
    if (!c.scheduled) {
      EXPECT_FALSE(reminder);
      continue;
    }
    ASSERT_TRUE(reminder);
    // Whole seconds from when the answer came to the reset.
    const auto reset = *ParseDateTime(std::string(c.reset) + "Z");
    // The wait is cut down to whole seconds, so the reminder can come up to a second early but not
    // late: with 4.98 seconds left it is set for 4.
    EXPECT_LE(reset - reminder->fire, seconds(1));
    EXPECT_GE(reset - reminder->fire, seconds(0));
    EXPECT_EQ(reminder->title, "⭐Daily Quest is renewed!!");
    EXPECT_EQ(reminder->text, "▶️Come back to Corvella⭐ & Challenge new quests!");
  }
}

TEST_F(RequestTest, QuestNewsShowsOrHidesTheLobbyBadge) {
  // The lobby's badge: an image with its count label.
  engine::Node& badge = _engine->GetScene().CreateNode("Quest News");
  badge.AddComponent<engine::Image>();
  engine::Node& label = _engine->GetScene().CreateNode("Count", &badge);
  auto& text = label.AddComponent<engine::Text>();
  _game->questNews =
      engine::Ref<LabeledImage>(badge.AddComponent<LabeledImage>().Init(engine::Ref<engine::Text>(text)));
  _game->_questNews = 0;
  struct Case {
    const char* quest_packet;
    int32_t news;
    bool shown;
    const char* label;
  };
  // The order matters: rows that send no usable count expect what the row before left. A count of
  // 0 hides the badge but still writes "0" to its label.
  const Case cases[] = {
      {R"({"news":3})", 3, true, "3"},         {R"({})", 3, true, "3"},  // no count sent: as it was
      {R"({"news":-1})", 3, true, "3"},        {R"({"news":0})", 0, false, "0"},
      {R"({"user_quest":[]})", 0, false, "0"}, {R"({"news":12})", 12, true, "12"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.quest_packet);
    Request("/user/getQuest", std::string(R"({"result":1,"quest_packet":)") + c.quest_packet + "}");
    EXPECT_EQ(_game->_questNews, c.news);
    EXPECT_EQ(badge.IsActiveSelf(), c.shown);
    EXPECT_EQ(text.GetText(), c.label);
  }
}

TEST_F(RequestTest, CardUnlocksRebuildTheRoom) {
  // currentView is not pointed at this node, so the room counts as not on screen: it is destroyed
  // and the reference cleared, but OpenTheme is not called to build a new one.
  _game->themeView = engine::Ref<engine::Node>(_engine->GetScene().CreateNode("ThemeView"));
  Request("/user/unlockCard",
          R"({"result":1,"user_card_packet":[{"theme_id":2,"card":5},{"theme_id":2,"card":6},
      {"theme_id":4,"card":5}]})");
  EXPECT_EQ(_game->_userCardUnlockData[2], (std::vector<int32_t>{5, 6}));
  EXPECT_EQ(_game->_userCardUnlockData[4], (std::vector<int32_t>{5}));
  EXPECT_FALSE(_game->themeView);
  EXPECT_TRUE(FindAll("ThemeView").empty());  // destroyed at once
}

TEST_F(RequestTest, AnswersAreHandledInCompletionOrder) {
  std::vector<std::string> order;
  // The name is copied into the callback, which runs long after track has returned; order is held
  // by reference and must outlive both requests.
  auto track = [&order](std::string name) {
    return [&order, name](int32_t, const std::string&) { order.push_back(name); };
  };
  AnswerNext("/user/getEvent", R"({"result":1,"user_packet":{"user_id":5,"chip":1}})", 0.5);
  AnswerNext("/user/getNews", R"({"result":1,"user_packet":{"user_id":5,"chip":2}})", 0.1);
  _game->GetNode().StartRoutine(_game->HttpRequest("/user/getEvent", {{"info", "e"}}, track("event")));
  _game->GetNode().StartRoutine(_game->HttpRequest("/user/getNews", {{"info", "n"}}, track("news")));
  // Four frames of 0.05 s make 0.2 s, past the news answer at 0.1 s and short of the event answer
  // at 0.5 s. The twelve further frames bring the total to 0.8 s.
  StepFrames(4, 0.05f);
  EXPECT_EQ(order, (std::vector<std::string>{"news"}));
  EXPECT_EQ(_game->_userData->chip, 2);
  StepFrames(12, 0.05f);
  EXPECT_EQ(order, (std::vector<std::string>{"news", "event"}));
  EXPECT_EQ(_game->_userData->chip, 1);  // the later answer overwrites
}

// A Game that cannot send: without a transport the failure hides the overlay the request put up and
// alerts; with a key the cipher refuses, nothing is sent and no overlay or alert appears.
class RequestThatCannotBeSentTest : public testing::GameFixture {
 protected:
  // The services hold plain pointers to the transport and device, so the fixture that owns them
  // has to outlive the Game. The transport may be null and the key may be one the cipher rejects.
  void CreateWith(platform::Transport* transport, std::string key) {
    GameServices services;
    services.settings.server_url = testing::TEST_SERVER;
    services.settings.cipher_key = std::move(key);
    services.transport = transport;
    services.device = _device.get();
    engine::Node& node = _engine->GetScene().CreateNode("Game");
    _game = &node.AddComponent<Game>(std::move(services));
    Step();  // the first run sends the server check
  }
};

TEST_F(RequestThatCannotBeSentTest, WithoutTransportTheOverlayDoesNotStayUp) {
  CreateWith(nullptr, testing::TEST_KEY);
  // That the overlay exists shows it was raised first; HttpRequest then found no transport and
  // NetworkError hid it before the routine ended.
  ASSERT_TRUE(_game->loadingView);
  EXPECT_FALSE(_game->loadingView->IsActiveSelf());
  EXPECT_TRUE(AlertShown("Connection Error"));
  EXPECT_TRUE(_transport.SentRequests().empty());
}

TEST_F(RequestThatCannotBeSentTest, ACipherFailureSendsNothing) {
  CreateWith(&_transport, "not a 32-character key");
  EXPECT_TRUE(_transport.SentRequests().empty());
  // SendRequest encrypts before it touches the overlay or starts the routine, so a refused key of
  // 22 characters makes it return false with nothing to undo. The callback is not run in that
  // case, and callers have only the return value to go by.
  EXPECT_FALSE(_game->SendRequest(protocol::requests::GetQuest(1), nullptr));
  EXPECT_TRUE(_transport.SentRequests().empty());
  // The overlay may not have been created at all here, so its existence is tested before its
  // state.
  EXPECT_FALSE(_game->loadingView && _game->loadingView->IsActiveSelf());
  EXPECT_FALSE(AlertShown("Connection Error"));
}

}  // namespace
}  // namespace game
