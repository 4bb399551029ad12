// AnswerJudge: what one answer through the real request routine may and may not do to the Game. Copy
// the state before the request (Snapshot), run it, then Judge: it re-reads the body on its own and
// names the first rule the outcome broke. Shared by the answer fuzzer and the corpus test.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/core/date_time.h"
#include "protocol/records.h"

namespace game {
class Game;
}

namespace game::fuzz {

// Everything the distribution of an answer may write, by value (themes copied, not shared).
struct DistributedState {
  std::optional<protocol::UserData> user;
  std::shared_ptr<std::vector<protocol::ThemeData>> themes_array;  // which array Game holds
  std::optional<std::vector<protocol::ThemeData>> themes;
  bool statics_share_themes = true;
  int32_t theme = 0;
  std::vector<protocol::ProductData> products;
  std::map<int32_t, protocol::PuzzleData> puzzles;
  std::vector<protocol::PuzzleRewardData> puzzle_rewards;
  std::map<int32_t, std::vector<int32_t>> card_unlocks;
  std::vector<protocol::InboxData> inbox;
  std::vector<protocol::FriendData> friends;
  std::vector<protocol::UserQuestData> quests;
  std::optional<protocol::EventData> event;
  std::optional<protocol::NewsData> news;
  std::optional<protocol::VersionData> version;
  std::vector<protocol::RewardData> rewards;
  std::optional<protocol::RoundConfigData> round_config;
  int32_t quest_news = 0;
  UtcTime daily_quest_time{}, daily_bonus_time{};
  bool theme_view = false;

  static DistributedState Of(const Game& game);
  bool operator==(const DistributedState&) const = default;
};

// What the sender and the player saw of one request.
struct AnswerOutcome {
  bool finished = false;  // the routine handled the answer within the frames given
  bool called = false;
  int32_t result = 0;
  std::string message;
  bool connection_alert = false;  // a "Connection Error" alert appeared
  bool loading_shown = false;     // the waiting overlay (shown before sending) is still up
};

// The first broken rule for an HTTP 200 answer `body`, or an empty text when all hold.
std::string Judge(const std::string& body, const DistributedState& before, const Game& after,
                  const AnswerOutcome& outcome);

}  // namespace game::fuzz
