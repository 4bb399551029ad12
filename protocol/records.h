// The server's records: every answer is one `Packet`. Plain data, copied by value; the JSON mapping keeps
// "not sent" apart from "sent": texts, arrays and nested records that were not sent (or sent as null)
// are empty optionals, numbers stay at their initial value. Where a reader needs the fields of a nested
// record that was not sent, it reads a default one: `packet.quest_packet.value_or(QuestData{})`.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace protocol {

using Text = std::optional<std::string>;
template <class T>
using List = std::optional<std::vector<T>>;

// The account.
struct UserData {
  int32_t user_id = 0;
  Text user_code;
  int32_t level = 0;
  int64_t coin = 0;
  int64_t chip = 0;
  int64_t exp = 0;
  int64_t exp_min = 0;
  int64_t exp_max = 0;
  int32_t key = 0;
  int32_t powerup_chip_cell = 0;
  int32_t powerup_coin_cell = 0;
  int32_t powerup_chest_cell = 0;
  int32_t powerup_exp_cell = 0;
  int32_t powerup_single_daub = 0;
  int32_t powerup_double_daub = 0;
  int32_t powerup_triple_daub = 0;
  int32_t powerup_double_exp = 0;
  int32_t powerup_double_payout = 0;
  int32_t powerup_instant_bingo = 0;
  Text facebook_id;
  Text facebook_name;
  Text facebook_pic;
  Text apple_id;
  Text apple_name;
  Text dailybonus_date;
  Text create_date;
  int32_t play_count = 0;
  int32_t total_bingo = 0;
  int32_t total_card = 0;
  // Client side, never on the wire: the ten power-up counts in POWERUP order, rebuilt by SetPowerups.
  std::vector<int32_t> powerups;

  // The name shown for the account (social-network name, else a guest or other-platform name).
  std::string GetUserName() const;
  // The ten power-up count fields in POWERUP order, so client and server share one order.
  static const std::array<int32_t UserData::*, 10>& PowerupFields();
  void SetPowerups();
  int32_t CountPowerups() const;

  bool operator==(const UserData&) const = default;
};

// A room.
struct ThemeData {
  int32_t theme_id = 0;
  int32_t open_level = 0;
  Text unlock_level;
  Text theme_name;
  int32_t type = 0;
  int32_t cost = 0;
  int32_t addon_chip = 0;
  int32_t addon_coin = 0;
  int32_t addon_exp = 0;
  int32_t addon_chest = 0;
  int32_t addon_key = 0;
  int32_t addon_collection = 0;
  int32_t tier = 0;
  Text collected_piece;
  int32_t piece = 0;
  int32_t puzzle_size = 0;
  int32_t payout_chip = 0;
  int32_t payout_coin = 0;
  // Client side, never on the wire: placed-piece flags and the four card-unlock levels.
  std::vector<int32_t> puzzle;
  std::vector<int32_t> card_level;

  bool operator==(const ThemeData&) const = default;
};

// A shop item.
struct ProductData {
  Text product_id;
  int32_t type = 0;
  Text price;
  int32_t coin = 0;
  int32_t quantity = 0;
  int32_t bonus_rate = 0;
  int32_t open_level = 0;

  bool operator==(const ProductData&) const = default;
};

// Rewards of cells and chests inside a round.
struct RoundConfigData {
  int32_t chip_cell = 0;
  int32_t coin_cell = 0;
  int32_t exp_cell = 0;
  int32_t key_cell = 0;
  int32_t chest_cell = 0;
  int32_t piece_cell = 0;
  int32_t chest_coin_max = 0;
  int32_t chest_coin_min = 0;
  int32_t chest_chip = 0;
  int32_t chest_exp = 0;
  int32_t chest_key = 0;
  int32_t chest_piece = 0;

  bool operator==(const RoundConfigData&) const = default;
};

// One puzzle tier.
struct PuzzleData {
  int32_t tier = 0;
  int32_t size = 0;
  Text reward_type;
  int32_t reward_quantity = 0;

  bool operator==(const PuzzleData&) const = default;
};

// The reward of a completed puzzle.
struct PuzzleRewardData {
  int32_t theme_id = 0;
  int32_t tier = 0;
  int32_t size = 0;
  Text reward_type;
  int32_t reward_quantity = 0;

  bool operator==(const PuzzleRewardData&) const = default;
};

// Puzzle progress of one theme.
struct UserPuzzleData {
  int32_t theme_id = 0;
  int32_t tier = 0;
  int32_t piece = 0;
  Text collected_piece;
  int32_t size = 0;

  bool operator==(const UserPuzzleData&) const = default;
};

// A card count unlocked in a theme.
struct UserCardUnlockData {
  int32_t theme_id = 0;
  int32_t card = 0;

  bool operator==(const UserCardUnlockData&) const = default;
};

// A granted reward. `powerup_signle_daub` is spelled as the server sends it.
struct RewardData {
  Text reason;
  int32_t coin = 0;
  int32_t chip = 0;
  int32_t key = 0;
  int32_t powerup = 0;
  int32_t dailycoin = 0;
  int32_t dailychip = 0;
  int32_t powerup_signle_daub = 0;
  int32_t powerup_double_daub = 0;
  int32_t powerup_triple_daub = 0;
  int32_t powerup_instant_bingo = 0;
  Text data;

  bool operator==(const RewardData&) const = default;
};

// A gift waiting in the inbox.
struct InboxData {
  int32_t id = 0;
  Text from;
  Text to;
  int32_t coin = 0;
  int32_t chip = 0;
  int32_t powerup = 0;
  Text expire_date;
  Text message;

  bool operator==(const InboxData&) const = default;
};

struct FriendData {
  Text id;
  Text name;
  int32_t sent_today = 0;

  bool operator==(const FriendData&) const = default;
};

// One quest.
struct UserQuestData {
  int32_t id = 0;
  int32_t term = 0;
  Text type;
  Text title;
  Text description;
  Text reward_type;
  int32_t reward_quantity = 0;
  int32_t progress = 0;
  int32_t step = 0;
  int32_t completed = 0;
  int32_t received = 0;

  bool operator==(const UserQuestData&) const = default;
};

// Quests and their news count. `news` < 0 and an empty `daily_reset_date` mean "not sent".
struct QuestData {
  int32_t news = -1;
  std::string daily_reset_date;
  List<UserQuestData> user_quest;

  bool operator==(const QuestData&) const = default;
};

// A point in design units (value type: not sent reads as 0, 0).
struct Position {
  float x = 0;
  float y = 0;

  bool operator==(const Position&) const = default;
};

// A sale event; it exists only when `url` was sent (even empty).
struct EventData {
  Text url;
  List<std::string> product_id;
  List<float> product_price;
  List<Position> button_position;
  List<std::string> button_text;
  Text end_date;

  bool operator==(const EventData&) const = default;
};

// A news picture; it exists only when `url` was sent (even empty).
struct NewsData {
  Text url;
  int32_t target = 0;
  Position button_position;
  Text button_text;

  bool operator==(const NewsData&) const = default;
};

// The latest client version; taken only when `store_url` was sent (even empty).
struct VersionData {
  Text version_latest;
  int32_t force_update = 0;
  Text notice;
  Text store_url;

  bool operator==(const VersionData&) const = default;
};

// One answer of the game server.
struct Packet {
  int32_t result = 0;
  Text message;
  std::optional<UserData> user_packet;
  List<ThemeData> theme_packet;
  List<ProductData> product_packet;
  List<PuzzleData> puzzle_packet;
  std::optional<RoundConfigData> round_config_packet;
  List<PuzzleRewardData> puzzle_reward_packet;
  List<UserPuzzleData> user_puzzle_packet;
  List<UserCardUnlockData> user_card_packet;
  std::optional<RewardData> reward_packet;
  List<InboxData> inbox_packet;
  List<FriendData> friend_packet;
  std::optional<QuestData> quest_packet;
  std::optional<EventData> event_packet;
  std::optional<NewsData> news_packet;
  std::optional<VersionData> update_packet;

  bool operator==(const Packet&) const = default;
};

// Limits checked before a document is built, so hostile input cannot exhaust memory or stack: the
// body's size, its nesting and its count of values (objects, arrays and scalars). The largest real
// answer (login with the catalogue) is a few tens of kilobytes and a few thousand values.
inline constexpr size_t MAX_BODY_BYTES = 1024 * 1024;
inline constexpr int MAX_JSON_DEPTH = 64;
inline constexpr size_t MAX_JSON_VALUES = 100000;

// Reads an answer body. Fails (nullopt, with a reason in `error` when given) when the body is not one
// JSON object, exceeds a limit above, or a known member has the wrong type or an out-of-range number.
// Never throws.
std::optional<Packet> ParsePacket(std::string_view body, std::string* error = nullptr);

// Writes a packet as the JSON text that ParsePacket reads back; members not sent are left out. Texts
// that are not UTF-8 are written with replacement characters rather than failing (prefer this to
// ToJson(...).dump(), which throws on them).
std::string WritePacket(const Packet& packet);

// Every record with a JSON mapping, for X(Record) at each place that lists them all.
#define CORVELLA_PROTOCOL_RECORDS(X) \
  X(Packet)                          \
  X(UserData)                        \
  X(ThemeData)                       \
  X(ProductData)                     \
  X(RoundConfigData)                 \
  X(PuzzleData)                      \
  X(PuzzleRewardData)                \
  X(UserPuzzleData)                  \
  X(UserCardUnlockData)              \
  X(RewardData)                      \
  X(InboxData)                       \
  X(FriendData)                      \
  X(UserQuestData)                   \
  X(QuestData)                       \
  X(Position)                        \
  X(EventData)                       \
  X(NewsData)                        \
  X(VersionData)
// The same mapping on parsed documents, for each record. FromJson leaves `out` unspecified on failure.
#define CORVELLA_PROTOCOL_RECORD_JSON(Record)  \
  nlohmann::json ToJson(const Record& record); \
  bool FromJson(const nlohmann::json& json, Record& out, std::string* error = nullptr);
CORVELLA_PROTOCOL_RECORDS(CORVELLA_PROTOCOL_RECORD_JSON)
#undef CORVELLA_PROTOCOL_RECORD_JSON

}  // namespace protocol
