// The game's rules as data: rooms, shop, puzzles, levels, quests, offers. Loaded once from catalogue.json
// (which the art generator also reads for the theme names) and read-only afterwards, so every worker
// thread shares one instance.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "protocol/records.h"

namespace server {

inline constexpr int POWERUP_KINDS = 10;
// The widest puzzle board the client builds (a side beyond it gives no board at all).
inline constexpr int32_t MAX_PUZZLE_SIZE = 16;
using PowerupCounts = std::array<int32_t, POWERUP_KINDS>;
// Indices in POWERUP order.
enum PowerupKind : int {
  CHIP_CELL = 0,
  COIN_CELL = 1,
  CHEST_CELL = 2,
  EXP_CELL = 3,
  SINGLE_DAUB = 4,
  DOUBLE_DAUB = 5,
  TRIPLE_DAUB = 6,
  DOUBLE_EXP = 7,
  DOUBLE_PAYOUT = 8,
  INSTANT_BINGO = 9,
};
// Account field names in POWERUP order ("powerup_" + kind).
const std::array<const char*, POWERUP_KINDS>& PowerupNames();

struct ThemeRule {
  protocol::ThemeData data;  // as sent, without the account's puzzle state
  // Levels opening 5, 6, 7 and 8 cards; 0 (no level given) opens the count from the start, as on
  // the client. An opened count still waits to be claimed through /user/unlockCard.
  std::array<int32_t, 4> card_level;
  bool special() const { return data.type == 1; }
};

struct ProductRule {
  protocol::ProductData data;
  std::string store_id;  // store prefix + product_id
  PowerupCounts powerups{};
};

struct EventProductRule {
  std::string store_id;
  float price = 0;
  int32_t chip = 0;
  int32_t coin = 0;
};

struct LevelRule {
  int32_t level = 0;
  int64_t exp_min = 0;
  int64_t exp_max = 0;
  int32_t reward_chip = 0;
  int32_t reward_coin = 0;
};

struct QuestRule {
  protocol::UserQuestData data;  // id, term, type, texts, reward and step; progress filled per account
};

struct RoomRule {
  int32_t min_cards = 1;
  int32_t max_cards = 8;
  int32_t always_open_cards = 4;
  int32_t bingos_per_card = 1;
  int32_t min_bet = 1;
  int32_t max_bet = 30;
  std::vector<int32_t> bet_rates;
};

struct NewAccountRule {
  int32_t level = 1;
  int64_t chip = 0;
  int64_t coin = 0;
  int32_t key = 0;
  PowerupCounts powerups{};
};

struct GiftRule {
  int32_t coin = 0;
  int32_t chip = 0;
  int32_t powerup = 0;
  int32_t expire_days = 7;
  std::string message;
};

class Catalogue {
 public:
  static std::optional<Catalogue> Load(const std::string& path, std::string* error);
  static std::optional<Catalogue> Parse(const std::string& text, std::string* error);

  std::string store_prefix;
  std::vector<ThemeRule> themes;  // special rooms first; theme_id = position + 1
  RoomRule normal_room;
  RoomRule special_room;
  protocol::RoundConfigData round_config;
  int32_t exp_per_card = 24;
  int32_t double_exp_factor = 2;
  int32_t double_payout_factor = 2;
  std::vector<ProductRule> products;
  std::vector<EventProductRule> event_products;
  std::vector<protocol::PuzzleData> puzzles;  // by tier, tier = position + 1
  std::vector<LevelRule> levels;              // level = position + 1
  std::vector<std::pair<int32_t, protocol::RewardData>> card_unlock_rewards;
  NewAccountRule new_account;
  int32_t daily_period_hours = 23;
  int32_t daily_base_chip = 12;
  int32_t daily_chip_per_ten_levels = 4;
  int32_t daily_video_bonus_percent = 20;
  int32_t free_chip_per_video = 3;
  int32_t free_chip_videos_per_day = 10;
  std::vector<QuestRule> quests;
  GiftRule gift;
  std::optional<protocol::EventData> event;  // `url` relative to the public base when it starts with "/"
  std::optional<protocol::NewsData> news;
  std::string banner_image;
  std::string banner_link;

  const ThemeRule* Theme(int32_t theme_id) const;
  const ProductRule* ProductByStoreId(const std::string& store_id) const;
  const EventProductRule* EventProductByStoreId(const std::string& store_id) const;
  const protocol::PuzzleData* Puzzle(int32_t tier) const;
  const QuestRule* Quest(int32_t id) const;
  // The level for an amount of experience (capped at the last level).
  const LevelRule& LevelFor(int64_t exp) const;
  const LevelRule& Level(int32_t level) const;
  protocol::RewardData CardUnlockReward(int32_t card) const;
};

}  // namespace server
