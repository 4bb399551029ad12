// The requests of the game server: every path, and the one definition of each request's "info" fields
// (their order and kind). The client builds requests with the functions below; the server checks and
// reads them with ParseInfo against the same table.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace protocol::requests {

inline constexpr std::string_view CHECK_SERVER = "/login/checkServer";
inline constexpr std::string_view LOGIN_USER = "/login/loginUser";
inline constexpr std::string_view SET_TOKEN = "/user/setToken";
inline constexpr std::string_view GET_EVENT = "/user/getEvent";
inline constexpr std::string_view GET_NEWS = "/user/getNews";
inline constexpr std::string_view OPEN_GIFT = "/user/openGift";
inline constexpr std::string_view SEND_GIFT = "/user/sendGift";
inline constexpr std::string_view UNLOCK_CARD = "/user/unlockCard";
inline constexpr std::string_view START_ROUND = "/play/startRound";
inline constexpr std::string_view ADD_NEW_PIECES = "/puzzle/addNewPieces";
inline constexpr std::string_view END_ROUND = "/play/endRound";
inline constexpr std::string_view GET_QUEST = "/user/getQuest";
inline constexpr std::string_view CLAIM_QUEST_REWARD = "/user/claimQuestReward";
inline constexpr std::string_view COLLECT_DAILY_BONUS = "/user/collectDailyBonus";
inline constexpr std::string_view COLLECT_FREE_CHIP = "/user/collectFreeChip";
inline constexpr std::string_view SET_IA_PURCHASE = "/shop/setIAPurchase";
inline constexpr std::string_view SET_ITEM_PURCHASE = "/shop/setItemPurchase";
inline constexpr std::string_view DELETE_USER = "/privacy/deleteUser";

// Query keys, separators and the store name sent in several requests.
inline constexpr std::string_view INFO_KEY = "info";
inline constexpr std::string_view RECEIPT_KEY = "receipt";
inline constexpr std::string_view FIELD_SEPARATOR = "::";
inline constexpr std::string_view LIST_SEPARATOR = "|";
inline constexpr std::string_view STORE = "google";
inline constexpr size_t POWERUP_KINDS = 10;

enum class FieldKind {
  TEXT,             // any text
  NUMBER,           // a decimal int32 ("-" allowed, no "+", no leading zeros)
  NUMBER64,         // a decimal int64, written the same way
  OPTIONAL_NUMBER,  // a decimal int32 or empty
  FLAG,             // "1" or "0"
  NUMBER_LIST,      // decimal int32s joined with "|"; empty for none
  PIECE_LIST,       // decimal int32s each preceded by "|" ("|4|9"); empty for none
  TEXT_LIST,        // texts joined with "|"
};

struct Field {
  std::string_view name;
  FieldKind kind;
  size_t list_length = 0;  // for lists: the exact number of entries, 0 for any
};

struct Request {
  std::string_view path;
  std::span<const Field> fields;
  std::string_view waiting_text;  // the loading overlay's text while the answer is awaited; empty for none
  bool has_receipt = false;       // sends the clear "receipt" key besides "info"
};

// Every request of the game, in the order of the request table.
std::span<const Request> AllRequests();
// The request sent to `path`, or nullptr.
const Request* FindRequest(std::string_view path);

using Fields = std::vector<std::string>;

// One request ready to send: "info" is SecurityNetwork::Encrypt(Text()).
struct RequestInfo {
  std::string_view path;
  Fields fields;
  std::optional<std::string> receipt;  // only for SET_IA_PURCHASE

  // The fields joined with "::".
  std::string Text() const;
};

// Field positions, for reading a ParsedInfo on the server.
namespace check_server {
enum : size_t { DEVICE_ID, APP_ID, STORE_NAME, APP_VERSION };
}
namespace login_user {
enum : size_t {
  DEVICE_ID,
  DEVICE_MODEL,
  OS_NAME,
  LANGUAGE,
  APP_ID,
  APP_VERSION,
  AUTH_ID,
  TOKEN,
  AUTH_TYPE,
  USER_ID
};
}
namespace set_token {
enum : size_t { DEVICE_ID, PUSH_TOKEN, STORE_NAME, IS_NOTIFICATION };
}
namespace user_only {  // GET_EVENT, GET_NEWS, GET_QUEST
enum : size_t { USER_ID };
}
namespace open_gift {
enum : size_t { FACEBOOK_ID, INBOX_IDS };
}
namespace send_gift {
enum : size_t { FACEBOOK_ID, RECIPIENTS };
}
namespace unlock_card {
enum : size_t { USER_ID, THEME_ID, CARD };
}
namespace start_round {
enum : size_t { USER_ID, THEME_ID, CARD };
}
namespace add_new_pieces {
enum : size_t { USER_ID, THEME_ID, TIER, PIECES };
}
namespace end_round {
enum : size_t {
  USER_ID,
  THEME_ID,
  CARD,
  BINGO,
  EARNED_CHIP,
  EARNED_COIN,
  EARNED_EXP,
  EARNED_KEY,
  EARNED_PIECE,
  EARNED_CHEST,
  OPENED_CHEST,
  USED_CHIP,
  USED_POWERUPS,
  PLAY_COUNT
};
}
namespace claim_quest_reward {
enum : size_t { USER_ID, QUEST_ID, MULTIPLIER };
}
namespace collect_daily_bonus {
enum : size_t { USER_ID, AD_WATCHED };
}
namespace collect_free_chip {
enum : size_t { USER_ID, CHIPS };
}
namespace set_ia_purchase {
enum : size_t { USER_ID, STORE_PRODUCT_ID, PURCHASE_DATE, TRANSACTION_ID, STORE_NAME, APP_ID, APP_VERSION };
}
namespace set_item_purchase {
enum : size_t { USER_ID, STORE_PRODUCT_ID };
}
namespace delete_user {
enum : size_t { USER_CODE, DEVICE_ID };
}

// ---- Building (client) ----

// The operating-system name sent at login: the platform's description up to its first "(".
std::string OperatingSystemName(std::string_view os_description);

RequestInfo CheckServer(std::string_view device_id, std::string_view app_id, std::string_view app_version);
// `user_id` is the account number in decimal, or empty when there is no account yet.
RequestInfo LoginUser(std::string_view device_id, std::string_view device_model, std::string_view os_name,
                      std::string_view language, std::string_view app_id, std::string_view app_version,
                      std::string_view auth_id, std::string_view token, std::string_view auth_type,
                      std::string_view user_id);
RequestInfo SetToken(std::string_view device_id, std::string_view push_token, bool is_notification);
RequestInfo GetEvent(int32_t user_id);
RequestInfo GetNews(int32_t user_id);
RequestInfo OpenGift(std::string_view facebook_id, std::span<const int32_t> inbox_ids);
RequestInfo SendGift(std::string_view facebook_id, std::span<const std::string> recipient_ids);
RequestInfo UnlockCard(int32_t user_id, int32_t theme_id, int32_t card);
RequestInfo StartRound(int32_t user_id, int32_t theme_id, int32_t card);
// `pieces`: the newly placed piece numbers, 1-based.
RequestInfo AddNewPieces(int32_t user_id, int32_t theme_id, int32_t tier, std::span<const int32_t> pieces);

// The settlement of one round, in the order the request sends it.
struct EndRoundReport {
  int32_t user_id = 0;
  int32_t theme_id = 0;
  int32_t card = 0;
  int32_t bingo = 0;  // bingos the player won
  int64_t earned_chip = 0;
  int64_t earned_coin = 0;
  int64_t earned_exp = 0;
  int32_t earned_key = 0;
  int32_t earned_piece = 0;
  int32_t earned_chest = 0;
  int32_t opened_chest = 0;
  int64_t used_chip = 0;
  std::array<int32_t, POWERUP_KINDS> used_powerups{};  // POWERUP order
  int32_t play_count = 0;                              // the account's count before the answer
};
RequestInfo EndRound(const EndRoundReport& report);

RequestInfo GetQuest(int32_t user_id);
RequestInfo ClaimQuestReward(int32_t user_id, int32_t quest_id, int32_t multiplier);
RequestInfo CollectDailyBonus(int32_t user_id, bool ad_watched);
RequestInfo CollectFreeChip(int32_t user_id, int32_t chips);
// `purchase_date` has the form "year-month-day hour:minute:second".
RequestInfo SetIAPurchase(int32_t user_id, std::string_view store_product_id, std::string_view purchase_date,
                          std::string_view transaction_id, std::string_view app_id,
                          std::string_view app_version, std::string_view receipt);
// The item's store id is `prefix` + `product_id`.
RequestInfo SetItemPurchase(int32_t user_id, std::string_view prefix, std::string_view product_id);
RequestInfo DeleteUser(std::string_view user_code, std::string_view device_id);

// ---- Reading (server) ----

// Decrypted "info" fields that passed the table's checks, so the typed reads below cannot fail.
struct ParsedInfo {
  const Request* request = nullptr;
  Fields fields;

  const std::string& Text(size_t index) const;
  int64_t Number(size_t index) const;                         // NUMBER, NUMBER64
  std::optional<int32_t> OptionalNumber(size_t index) const;  // OPTIONAL_NUMBER: nullopt when empty
  bool Flag(size_t index) const;                              // FLAG
  std::vector<int32_t> Numbers(size_t index) const;           // NUMBER_LIST, PIECE_LIST
  std::vector<std::string> Texts(size_t index) const;         // TEXT_LIST
};

// Splits `text` on "::" and checks it against the request at `path`: the exact field count and each
// field's kind. Nullopt (reason in `error`) for an unknown path or a text that does not fit.
std::optional<ParsedInfo> ParseInfo(std::string_view path, std::string_view text,
                                    std::string* error = nullptr);

// A decimal int32 (int64) as the client writes it; nullopt for anything else.
std::optional<int32_t> ParseNumber(std::string_view text);
std::optional<int64_t> ParseNumber64(std::string_view text);

}  // namespace protocol::requests
