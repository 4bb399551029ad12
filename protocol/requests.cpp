/*
 * Keeps one table that ties each request path to its ordered, typed fields, and uses it for
 * writing and reading the "info" text. The builder functions turn typed arguments into strings in
 * table order, and RequestInfo::Text joins them with "::". ParseInfo goes the other way: it finds
 * the request by path, splits the text, checks the field count and each field's kind, and copies
 * the parts into a ParsedInfo. The ParsedInfo readers then convert single fields on demand with
 * the same number and list parsers the checks used. Builders don't consult the table, so their
 * argument order has to be kept in step with it by hand.
 */
#include "protocol/requests.h"

#include <charconv>
#include <cstdint>

namespace protocol::requests {

namespace {

using K = FieldKind;

constexpr Field CHECK_SERVER_FIELDS[] = {
    {"device id", K::TEXT}, {"app id", K::TEXT}, {"store", K::TEXT}, {"app version", K::TEXT}};
// The last field is OPTIONAL_NUMBER so that an empty user id passes the check when there is no
// account yet.
constexpr Field LOGIN_USER_FIELDS[] = {
    {"device id", K::TEXT}, {"device model", K::TEXT},      {"os name", K::TEXT}, {"language", K::TEXT},
    {"app id", K::TEXT},    {"app version", K::TEXT},       {"auth id", K::TEXT}, {"token", K::TEXT},
    {"auth type", K::TEXT}, {"user id", K::OPTIONAL_NUMBER}};
constexpr Field SET_TOKEN_FIELDS[] = {
    {"device id", K::TEXT}, {"push token", K::TEXT}, {"store", K::TEXT}, {"isNotification", K::FLAG}};
// Shared by GET_EVENT, GET_NEWS and GET_QUEST, so a field added here changes all three.
constexpr Field USER_ONLY_FIELDS[] = {{"user_id", K::NUMBER}};
constexpr Field OPEN_GIFT_FIELDS[] = {{"facebook_id", K::TEXT}, {"inbox ids", K::NUMBER_LIST}};
constexpr Field SEND_GIFT_FIELDS[] = {{"facebook_id", K::TEXT}, {"recipients", K::TEXT_LIST}};
// Shared by UNLOCK_CARD and START_ROUND; one of them needs its own table before their fields can
// differ.
constexpr Field THEME_CARD_FIELDS[] = {{"user_id", K::NUMBER}, {"theme id", K::NUMBER}, {"card", K::NUMBER}};
constexpr Field ADD_NEW_PIECES_FIELDS[] = {
    {"user_id", K::NUMBER}, {"theme id", K::NUMBER}, {"tier", K::NUMBER}, {"pieces", K::PIECE_LIST}};
// The order must match both the end_round enum and the list in EndRound. Neighbouring fields often
// share a kind, so two swapped ones would still pass FieldFits. "used_powerups" must hold exactly
// POWERUP_KINDS entries, which also makes an empty list invalid here.
constexpr Field END_ROUND_FIELDS[] = {{"user_id", K::NUMBER},
                                      {"theme id", K::NUMBER},
                                      {"card", K::NUMBER},
                                      {"bingo", K::NUMBER},
                                      {"earned_chip", K::NUMBER64},
                                      {"earned_coin", K::NUMBER64},
                                      {"earned_exp", K::NUMBER64},
                                      {"earned_key", K::NUMBER},
                                      {"earned_piece", K::NUMBER},
                                      {"earned_chest", K::NUMBER},
                                      {"opened_chest", K::NUMBER},
                                      {"used_chip", K::NUMBER64},
                                      {"used_powerups", K::NUMBER_LIST, POWERUP_KINDS},
                                      {"play_count", K::NUMBER}};
constexpr Field CLAIM_QUEST_REWARD_FIELDS[] = {
    {"user_id", K::NUMBER}, {"quest id", K::NUMBER}, {"multiplier", K::NUMBER}};
constexpr Field COLLECT_DAILY_BONUS_FIELDS[] = {{"user_id", K::NUMBER}, {"ad watched", K::FLAG}};
constexpr Field COLLECT_FREE_CHIP_FIELDS[] = {{"user_id", K::NUMBER}, {"chips", K::NUMBER}};
constexpr Field SET_IA_PURCHASE_FIELDS[] = {{"user_id", K::NUMBER},     {"store product id", K::TEXT},
                                            {"purchase date", K::TEXT}, {"transaction id", K::TEXT},
                                            {"store", K::TEXT},         {"app id", K::TEXT},
                                            {"app version", K::TEXT}};
constexpr Field SET_ITEM_PURCHASE_FIELDS[] = {{"user_id", K::NUMBER}, {"store product id", K::TEXT}};
constexpr Field DELETE_USER_FIELDS[] = {{"user_code", K::TEXT}, {"device id", K::TEXT}};

// The index enums of the header must match these tables.
static_assert(std::size(CHECK_SERVER_FIELDS) == check_server::APP_VERSION + 1);
// Compares the table size with the last enumerator plus one: USER_ID is 9, so the table needs 10
// entries. This catches an added or removed field, but not two fields in a different order.
static_assert(std::size(LOGIN_USER_FIELDS) == login_user::USER_ID + 1);
static_assert(std::size(SET_TOKEN_FIELDS) == set_token::IS_NOTIFICATION + 1);
static_assert(std::size(ADD_NEW_PIECES_FIELDS) == add_new_pieces::PIECES + 1);
static_assert(std::size(END_ROUND_FIELDS) == end_round::PLAY_COUNT + 1);
static_assert(std::size(SET_IA_PURCHASE_FIELDS) == set_ia_purchase::APP_VERSION + 1);

// Columns are path, fields, overlay text and has_receipt, which SET_IA_PURCHASE alone sets. Paths
// must stay unique, because FindRequest returns the first match.
constexpr Request REQUESTS[] = {
    {CHECK_SERVER, CHECK_SERVER_FIELDS, "Waiting..."},
    {LOGIN_USER, LOGIN_USER_FIELDS, "Loading..."},
    {SET_TOKEN, SET_TOKEN_FIELDS, ""},
    {GET_EVENT, USER_ONLY_FIELDS, "Waiting..."},
    {GET_NEWS, USER_ONLY_FIELDS, "Waiting..."},
    {OPEN_GIFT, OPEN_GIFT_FIELDS, "Waiting..."},
    {SEND_GIFT, SEND_GIFT_FIELDS, "Waiting..."},
    {UNLOCK_CARD, THEME_CARD_FIELDS, "Loading..."},
    {START_ROUND, THEME_CARD_FIELDS, "Waiting New Round..."},
    {ADD_NEW_PIECES, ADD_NEW_PIECES_FIELDS, "Loading..."},
    {END_ROUND, END_ROUND_FIELDS, "Loading..."},
    {GET_QUEST, USER_ONLY_FIELDS, "Waiting..."},
    {CLAIM_QUEST_REWARD, CLAIM_QUEST_REWARD_FIELDS, "Reward Claiming.."},
    {COLLECT_DAILY_BONUS, COLLECT_DAILY_BONUS_FIELDS, "Loading..."},
    {COLLECT_FREE_CHIP, COLLECT_FREE_CHIP_FIELDS, "Loading..."},
    {SET_IA_PURCHASE, SET_IA_PURCHASE_FIELDS, "Loading...", true},
    {SET_ITEM_PURCHASE, SET_ITEM_PURCHASE_FIELDS, "Loading..."},
    {DELETE_USER, DELETE_USER_FIELDS, "Loading..."},
};

// Takes int64_t so that 32-bit and 64-bit values share one function. The output has no "+" and no
// leading zeros, which is the form ParseNumber64 accepts.
std::string Decimal(int64_t value) {
  return std::to_string(value);
}

std::string Flag(bool value) {
  return value ? "1" : "0";
}

// Puts the separator between items only: {4, 9} gives "4|9", one item gives no separator, and an
// empty span gives "".
template <class T, class Format>
std::string JoinList(std::span<const T> items, Format format) {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i) out += LIST_SEPARATOR;
    out += format(items[i]);
  }
  return out;
}

// N separators always give N + 1 parts, and empty parts are kept: "a::::b" gives "a", "" and "b",
// while an empty text gives one empty part. The parts are views into `text` and must not outlive
// it. `separator` must not be empty, or `start` would never advance.
std::vector<std::string_view> Split(std::string_view text, std::string_view separator) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (true) {
    const size_t at = text.find(separator, start);
    if (at == std::string_view::npos) {
      parts.push_back(text.substr(start));
      return parts;
    }
    parts.push_back(text.substr(start, at - start));
    start = at + separator.size();
  }
}

std::optional<std::vector<int32_t>> ParseNumbers(std::string_view text, FieldKind kind) {
  std::vector<int32_t> numbers;
  // Must come before Split, which would return one empty part for an empty list, and ParseNumber
  // refuses that.
  if (text.empty()) return numbers;
  if (kind == FieldKind::PIECE_LIST) {
    // Drops the leading "|" so that both list kinds share the loop below: "|4|9" becomes "4|9" and
    // yields 4 and 9. A piece list written "4|9" is refused, and so is a lone "|", which leaves
    // one empty part.
    if (!text.starts_with(LIST_SEPARATOR)) return std::nullopt;
    text.remove_prefix(LIST_SEPARATOR.size());
  }
  for (std::string_view part : Split(text, LIST_SEPARATOR)) {
    const auto number = ParseNumber(part);
    if (!number) return std::nullopt;
    numbers.push_back(*number);
  }
  return numbers;
}

// Checks one field's text against its table entry. It relies on the same parsers as the ParsedInfo
// readers, so a text accepted here converts there without falling back to a default.
bool FieldFits(const Field& field, std::string_view text) {
  switch (field.kind) {
    case FieldKind::TEXT:
      return true;
    case FieldKind::NUMBER:
      return ParseNumber(text).has_value();
    case FieldKind::NUMBER64:
      return ParseNumber64(text).has_value();
    case FieldKind::OPTIONAL_NUMBER:
      return text.empty() || ParseNumber(text).has_value();
    case FieldKind::FLAG:
      return text == "0" || text == "1";
    case FieldKind::NUMBER_LIST:
    case FieldKind::PIECE_LIST: {
      const auto numbers = ParseNumbers(text, field.kind);
      // A malformed list fails whatever its length. With list_length 10, "0|0|0" parses but is
      // refused because it has 3 entries.
      return numbers && (field.list_length == 0 || numbers->size() == field.list_length);
    }
    case FieldKind::TEXT_LIST:
      return field.list_length == 0 || Split(text, LIST_SEPARATOR).size() == field.list_length;
  }
  // Every enumerator returns above; this covers a kind value outside the enum.
  return false;
}

// RequestInfo stores `path` as a view, so it must refer to text that outlives the result; the
// builders pass the constants from the header.
RequestInfo Make(std::string_view path, Fields fields) {
  return RequestInfo{path, std::move(fields), std::nullopt};
}

}  // namespace

std::span<const Request> AllRequests() {
  return REQUESTS;
}

// The match is exact and case-sensitive. The pointer refers to the static table, so a ParsedInfo
// can hold it for as long as it likes.
const Request* FindRequest(std::string_view path) {
  for (const Request& request : REQUESTS) {
    if (request.path == path) return &request;
  }
  return nullptr;
}

// {"7", "3", "1"} becomes "7::3::1". Empty fields keep their place: a login without a user id ends
// in "::", which Split reads back as a final empty part. Fields are joined unescaped, so a text
// must not contain "::" or the count changes for the reader.
std::string RequestInfo::Text() const {
  std::string out;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i) out += FIELD_SEPARATOR;
    out += fields[i];
  }
  return out;
}

std::optional<int64_t> ParseNumber64(std::string_view text) {
  const bool negative = text.starts_with('-');
  const std::string_view digits = negative ? text.substr(1) : text;
  // Leaves a single spelling per value: "", "-", "007", "-07" and "-0" are refused, while "0" and
  // "-7" pass.
  if (digits.empty() || (digits.size() > 1 && digits[0] == '0') || (negative && digits == "0")) {
    return std::nullopt;
  }
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  int64_t value = 0;
  // Parses the whole text, sign included, so the lowest int64 value works. The digits are already
  // checked, so what can still fail is the range: 9223372036854775808 sets `error`.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Parses as 64-bit first and then narrows, so 2147483648 is refused instead of wrapping to a
// negative number.
std::optional<int32_t> ParseNumber(std::string_view text) {
  const auto value = ParseNumber64(text);
  if (!value || *value < INT32_MIN || *value > INT32_MAX) return std::nullopt;
  return static_cast<int32_t>(*value);
}

// ---- Building ----

std::string OperatingSystemName(std::string_view os_description) {
  // Without a "(", find returns npos and substr keeps the whole text. Nothing is trimmed: "Name 1
  // (x)" gives "Name 1 " with its trailing space.
  return std::string(os_description.substr(0, os_description.find('(')));
}

RequestInfo CheckServer(std::string_view device_id, std::string_view app_id, std::string_view app_version) {
  return Make(CHECK_SERVER,
              {std::string(device_id), std::string(app_id), std::string(STORE), std::string(app_version)});
}

// `user_id` stays text here so that an empty one can be sent; anything else must be a plain
// decimal int32 or ParseInfo refuses the request.
RequestInfo LoginUser(std::string_view device_id, std::string_view device_model, std::string_view os_name,
                      std::string_view language, std::string_view app_id, std::string_view app_version,
                      std::string_view auth_id, std::string_view token, std::string_view auth_type,
                      std::string_view user_id) {
  return Make(LOGIN_USER,
              {std::string(device_id), std::string(device_model), std::string(os_name), std::string(language),
               std::string(app_id), std::string(app_version), std::string(auth_id), std::string(token),
               std::string(auth_type), std::string(user_id)});
}

RequestInfo SetToken(std::string_view device_id, std::string_view push_token, bool is_notification) {
  return Make(SET_TOKEN,
              {std::string(device_id), std::string(push_token), std::string(STORE), Flag(is_notification)});
}

RequestInfo GetEvent(int32_t user_id) {
  return Make(GET_EVENT, {Decimal(user_id)});
}

RequestInfo GetNews(int32_t user_id) {
  return Make(GET_NEWS, {Decimal(user_id)});
}

RequestInfo OpenGift(std::string_view facebook_id, std::span<const int32_t> inbox_ids) {
  return Make(OPEN_GIFT, {std::string(facebook_id), JoinList(inbox_ids, Decimal)});
}

// The ids are already text, so the formatter passed to JoinList returns them unchanged.
RequestInfo SendGift(std::string_view facebook_id, std::span<const std::string> recipient_ids) {
  return Make(SEND_GIFT,
              {std::string(facebook_id), JoinList(recipient_ids, [](const std::string& id) { return id; })});
}

RequestInfo UnlockCard(int32_t user_id, int32_t theme_id, int32_t card) {
  return Make(UNLOCK_CARD, {Decimal(user_id), Decimal(theme_id), Decimal(card)});
}

RequestInfo StartRound(int32_t user_id, int32_t theme_id, int32_t card) {
  return Make(START_ROUND, {Decimal(user_id), Decimal(theme_id), Decimal(card)});
}

RequestInfo AddNewPieces(int32_t user_id, int32_t theme_id, int32_t tier, std::span<const int32_t> pieces) {
  std::string list;
  // Writes the separator before every piece, so {4, 9} gives "|4|9". JoinList would give "4|9",
  // which ParseNumbers refuses for a PIECE_LIST.
  for (int32_t piece : pieces) list += std::string(LIST_SEPARATOR) + Decimal(piece);
  return Make(ADD_NEW_PIECES, {Decimal(user_id), Decimal(theme_id), Decimal(tier), list});
}

// Lists the values in the order of END_ROUND_FIELDS. The powerup array is converted to a span
// explicitly because JoinList can't deduce its item type from a std::array. All ten counts are
// sent, zeros included, which satisfies the fixed list length.
RequestInfo EndRound(const EndRoundReport& r) {
  return Make(
      END_ROUND,
      {Decimal(r.user_id), Decimal(r.theme_id), Decimal(r.card), Decimal(r.bingo), Decimal(r.earned_chip),
       Decimal(r.earned_coin), Decimal(r.earned_exp), Decimal(r.earned_key), Decimal(r.earned_piece),
       Decimal(r.earned_chest), Decimal(r.opened_chest), Decimal(r.used_chip),
       JoinList(std::span<const int32_t>(r.used_powerups), Decimal), Decimal(r.play_count)});
}

RequestInfo GetQuest(int32_t user_id) {
  return Make(GET_QUEST, {Decimal(user_id)});
}

RequestInfo ClaimQuestReward(int32_t user_id, int32_t quest_id, int32_t multiplier) {
  return Make(CLAIM_QUEST_REWARD, {Decimal(user_id), Decimal(quest_id), Decimal(multiplier)});
}

RequestInfo CollectDailyBonus(int32_t user_id, bool ad_watched) {
  return Make(COLLECT_DAILY_BONUS, {Decimal(user_id), Flag(ad_watched)});
}

RequestInfo CollectFreeChip(int32_t user_id, int32_t chips) {
  return Make(COLLECT_FREE_CHIP, {Decimal(user_id), Decimal(chips)});
}

RequestInfo SetIAPurchase(int32_t user_id, std::string_view store_product_id, std::string_view purchase_date,
                          std::string_view transaction_id, std::string_view app_id,
                          std::string_view app_version, std::string_view receipt) {
  RequestInfo info =
      Make(SET_IA_PURCHASE,
           {Decimal(user_id), std::string(store_product_id), std::string(purchase_date),
            std::string(transaction_id), std::string(STORE), std::string(app_id), std::string(app_version)});
  // Kept out of `fields`, so Text() doesn't contain it and the field count ParseInfo checks is
  // unaffected.
  info.receipt = std::string(receipt);
  return info;
}

// Prefix and id are joined with nothing between them and travel as one field, so the reader gets
// the complete store product id.
RequestInfo SetItemPurchase(int32_t user_id, std::string_view prefix, std::string_view product_id) {
  return Make(SET_ITEM_PURCHASE, {Decimal(user_id), std::string(prefix) + std::string(product_id)});
}

RequestInfo DeleteUser(std::string_view user_code, std::string_view device_id) {
  return Make(DELETE_USER, {std::string(user_code), std::string(device_id)});
}

// ---- Reading ----

std::optional<ParsedInfo> ParseInfo(std::string_view path, std::string_view text, std::string* error) {
  // Lets each check below store its reason and return in one statement; `error` may be null when
  // the caller doesn't want the reason.
  auto fail = [&](std::string reason) -> std::optional<ParsedInfo> {
    if (error) *error = std::move(reason);
    return std::nullopt;
  };
  const Request* request = FindRequest(path);
  if (!request) return fail("unknown request " + std::string(path));
  const auto parts = Split(text, FIELD_SEPARATOR);
  // An empty text still counts as one part, so for a one-field request it gets past this check and
  // is refused by the NUMBER check instead.
  if (parts.size() != request->fields.size()) {
    return fail(std::string(path) + " takes " + std::to_string(request->fields.size()) + " fields, got " +
                std::to_string(parts.size()));
  }
  ParsedInfo info{request, {}};
  for (size_t i = 0; i < parts.size(); ++i) {
    if (!FieldFits(request->fields[i], parts[i])) {
      // The position is counted from 1, unlike the enums: "abc" sent to GET_EVENT reports field 1
      // (user_id).
      return fail(std::string(path) + ": field " + std::to_string(i + 1) + " (" +
                  std::string(request->fields[i].name) + ") is malformed");
    }
    // Copies the part, because `parts` holds views into the caller's text and the result may
    // outlive it.
    info.fields.emplace_back(parts[i]);
  }
  return info;
}

const std::string& ParsedInfo::Text(size_t index) const {
  // Static because the function returns a reference, which must stay valid for an index past the
  // end as well. References to real fields last as long as this ParsedInfo's `fields` stay
  // unchanged.
  static const std::string EMPTY;
  return index < fields.size() ? fields[index] : EMPTY;
}

int64_t ParsedInfo::Number(size_t index) const {
  // The 0 stands in for an index past the end or a field that isn't a number, so a caller can't
  // tell those from a sent 0.
  return ParseNumber64(Text(index)).value_or(0);
}

std::optional<int32_t> ParsedInfo::OptionalNumber(size_t index) const {
  return ParseNumber(Text(index));
}

bool ParsedInfo::Flag(size_t index) const {
  return Text(index) == "1";
}

std::vector<int32_t> ParsedInfo::Numbers(size_t index) const {
  // The kind decides whether a leading "|" is expected, so it comes from the table. A ParsedInfo
  // without a request, or an index past its fields, is read as a plain NUMBER_LIST.
  const FieldKind kind =
      request && index < request->fields.size() ? request->fields[index].kind : FieldKind::NUMBER_LIST;
  return ParseNumbers(Text(index), kind).value_or(std::vector<int32_t>{});
}

std::vector<std::string> ParsedInfo::Texts(size_t index) const {
  std::vector<std::string> out;
  // Split would turn an empty text into one empty entry; returning early makes it an empty list.
  // Empty entries inside a longer text are kept: "a||b" gives three.
  if (Text(index).empty()) return out;
  for (std::string_view part : Split(Text(index), LIST_SEPARATOR)) out.emplace_back(part);
  return out;
}

}  // namespace protocol::requests
