/*
 * Turns JSON answers into typed records and back, and holds the few computations on UserData. One
 * Fields overload per record names its members, and the reader, the tree writer and the text
 * writer all pass visitors through that list, so a member added there reaches all three.
 * ParsePacket applies size, depth and count limits before it builds a document and fills a Packet
 * from it. WritePacket goes straight from record to text, while ToJson builds a tree whose dump
 * must match that text.
 */
#include "protocol/records.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <type_traits>

#include <nlohmann/json.hpp>

namespace protocol {

using nlohmann::json;

// ---- UserData operations ----

namespace {

// An absent code gives an empty string, and one of five bytes or fewer is kept whole: "ab12cde"
// becomes "12CDE", "x7" becomes "X7".
std::string LastFiveUpper(const Text& code) {
  std::string_view text = code ? std::string_view(*code) : std::string_view();
  if (text.size() > 5) text.remove_prefix(text.size() - 5);
  std::string out(text);
  // The detour through unsigned char matters because toupper is undefined for negative values,
  // which a plain char above 0x7f can be.
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

bool IsEmpty(const Text& text) {
  return !text || text->empty();
}

}  // namespace

// The order of the tests sets the precedence. A Facebook id wins even when its name is absent, and
// the result is then empty rather than a guest name. With neither id, code "ab12cde" gives
// "GUEST_12CDE"; with an Apple id but no Apple name it gives "A_12CDE".
std::string UserData::GetUserName() const {
  if (!IsEmpty(facebook_id)) return facebook_name.value_or("");
  if (IsEmpty(apple_id)) return "GUEST_" + LastFiveUpper(user_code);
  if (!IsEmpty(apple_name)) return *apple_name;
  return "A_" + LastFiveUpper(user_code);
}

// The order here is the order of the `powerups` list that SetPowerups builds, so moving an entry
// changes what each index of that list means.
const std::array<int32_t UserData::*, 10>& UserData::PowerupFields() {
  static const std::array<int32_t UserData::*, 10> fields = {
      &UserData::powerup_chip_cell,    &UserData::powerup_coin_cell,   &UserData::powerup_chest_cell,
      &UserData::powerup_exp_cell,     &UserData::powerup_single_daub, &UserData::powerup_double_daub,
      &UserData::powerup_triple_daub,  &UserData::powerup_double_exp,  &UserData::powerup_double_payout,
      &UserData::powerup_instant_bingo};
  return fields;
}

// Copies the separate counters into the list, clearing it first so that a second call replaces the
// entries instead of doubling them. It has to run again after a counter changes.
void UserData::SetPowerups() {
  powerups.clear();
  for (auto field : PowerupFields()) powerups.push_back(this->*field);
}

// Sums the `powerups` list, not the counters themselves, so the result is only as fresh as the
// last SetPowerups call. The sum is kept in 64 bits so that two counts of 2147483647 add up
// correctly before the clamp.
int32_t UserData::CountPowerups() const {
  int64_t sum = 0;
  for (int32_t count : powerups) sum += count;
  // Counts come from the server; clamp rather than overflow on absurd values.
  if (sum > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (sum < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(sum);
}

// ---- The field lists: one per record, shared by reading and writing ----

namespace {

// The visitor gets the member name used in the JSON and a reference to the field. Call order does
// not affect the output, which is sorted by name, but it decides which bad member is reported
// first. `powerups` is left out, so it is neither read nor written and must be rebuilt with
// SetPowerups after reading.
template <class V>
void Fields(UserData& r, V& v) {
  v("user_id", r.user_id);
  v("user_code", r.user_code);
  v("level", r.level);
  v("coin", r.coin);
  v("chip", r.chip);
  v("exp", r.exp);
  v("exp_min", r.exp_min);
  v("exp_max", r.exp_max);
  v("key", r.key);
  v("powerup_chip_cell", r.powerup_chip_cell);
  v("powerup_coin_cell", r.powerup_coin_cell);
  v("powerup_chest_cell", r.powerup_chest_cell);
  v("powerup_exp_cell", r.powerup_exp_cell);
  v("powerup_single_daub", r.powerup_single_daub);
  v("powerup_double_daub", r.powerup_double_daub);
  v("powerup_triple_daub", r.powerup_triple_daub);
  v("powerup_double_exp", r.powerup_double_exp);
  v("powerup_double_payout", r.powerup_double_payout);
  v("powerup_instant_bingo", r.powerup_instant_bingo);
  v("facebook_id", r.facebook_id);
  v("facebook_name", r.facebook_name);
  v("facebook_pic", r.facebook_pic);
  v("apple_id", r.apple_id);
  v("apple_name", r.apple_name);
  v("dailybonus_date", r.dailybonus_date);
  v("create_date", r.create_date);
  v("play_count", r.play_count);
  v("total_bingo", r.total_bingo);
  v("total_card", r.total_card);
}

template <class V>
void Fields(ThemeData& r, V& v) {
  v("theme_id", r.theme_id);
  v("open_level", r.open_level);
  v("unlock_level", r.unlock_level);
  v("theme_name", r.theme_name);
  v("type", r.type);
  v("cost", r.cost);
  v("addon_chip", r.addon_chip);
  v("addon_coin", r.addon_coin);
  v("addon_exp", r.addon_exp);
  v("addon_chest", r.addon_chest);
  v("addon_key", r.addon_key);
  v("addon_collection", r.addon_collection);
  v("tier", r.tier);
  v("collected_piece", r.collected_piece);
  v("piece", r.piece);
  v("puzzle_size", r.puzzle_size);
  v("payout_chip", r.payout_chip);
  v("payout_coin", r.payout_coin);
}

template <class V>
void Fields(ProductData& r, V& v) {
  v("product_id", r.product_id);
  v("type", r.type);
  v("price", r.price);
  v("coin", r.coin);
  v("quantity", r.quantity);
  v("bonus_rate", r.bonus_rate);
  v("open_level", r.open_level);
}

template <class V>
void Fields(RoundConfigData& r, V& v) {
  v("chip_cell", r.chip_cell);
  v("coin_cell", r.coin_cell);
  v("exp_cell", r.exp_cell);
  v("key_cell", r.key_cell);
  v("chest_cell", r.chest_cell);
  v("piece_cell", r.piece_cell);
  v("chest_coin_max", r.chest_coin_max);
  v("chest_coin_min", r.chest_coin_min);
  v("chest_chip", r.chest_chip);
  v("chest_exp", r.chest_exp);
  v("chest_key", r.chest_key);
  v("chest_piece", r.chest_piece);
}

template <class V>
void Fields(PuzzleData& r, V& v) {
  v("tier", r.tier);
  v("size", r.size);
  v("reward_type", r.reward_type);
  v("reward_quantity", r.reward_quantity);
}

template <class V>
void Fields(PuzzleRewardData& r, V& v) {
  v("theme_id", r.theme_id);
  v("tier", r.tier);
  v("size", r.size);
  v("reward_type", r.reward_type);
  v("reward_quantity", r.reward_quantity);
}

template <class V>
void Fields(UserPuzzleData& r, V& v) {
  v("theme_id", r.theme_id);
  v("tier", r.tier);
  v("piece", r.piece);
  v("collected_piece", r.collected_piece);
  v("size", r.size);
}

template <class V>
void Fields(UserCardUnlockData& r, V& v) {
  v("theme_id", r.theme_id);
  v("card", r.card);
}

template <class V>
void Fields(RewardData& r, V& v) {
  v("reason", r.reason);
  v("coin", r.coin);
  v("chip", r.chip);
  v("key", r.key);
  v("powerup", r.powerup);
  v("dailycoin", r.dailycoin);
  v("dailychip", r.dailychip);
  // The string is the member name in the JSON, spelled exactly like this. The reader passes over
  // names it does not find, so a changed spelling would silently leave the field at its initial
  // value.
  v("powerup_signle_daub", r.powerup_signle_daub);
  v("powerup_double_daub", r.powerup_double_daub);
  v("powerup_triple_daub", r.powerup_triple_daub);
  v("powerup_instant_bingo", r.powerup_instant_bingo);
  v("data", r.data);
}

template <class V>
void Fields(InboxData& r, V& v) {
  v("id", r.id);
  v("from", r.from);
  v("to", r.to);
  v("coin", r.coin);
  v("chip", r.chip);
  v("powerup", r.powerup);
  v("expire_date", r.expire_date);
  v("message", r.message);
}

template <class V>
void Fields(FriendData& r, V& v) {
  v("id", r.id);
  v("name", r.name);
  v("sent_today", r.sent_today);
}

template <class V>
void Fields(UserQuestData& r, V& v) {
  v("id", r.id);
  v("term", r.term);
  v("type", r.type);
  v("title", r.title);
  v("description", r.description);
  v("reward_type", r.reward_type);
  v("reward_quantity", r.reward_quantity);
  v("progress", r.progress);
  v("step", r.step);
  v("completed", r.completed);
  v("received", r.received);
}

template <class V>
void Fields(QuestData& r, V& v) {
  v("news", r.news);
  v("daily_reset_date", r.daily_reset_date);
  v("user_quest", r.user_quest);
}

template <class V>
void Fields(Position& r, V& v) {
  v("x", r.x);
  v("y", r.y);
}

template <class V>
void Fields(EventData& r, V& v) {
  v("url", r.url);
  v("product_id", r.product_id);
  v("product_price", r.product_price);
  v("button_position", r.button_position);
  v("button_text", r.button_text);
  v("end_date", r.end_date);
}

template <class V>
void Fields(NewsData& r, V& v) {
  v("url", r.url);
  v("target", r.target);
  v("button_position", r.button_position);
  v("button_text", r.button_text);
}

template <class V>
void Fields(VersionData& r, V& v) {
  v("version_latest", r.version_latest);
  v("force_update", r.force_update);
  v("notice", r.notice);
  v("store_url", r.store_url);
}

// The top level of an answer. Fields that are records themselves, or lists of them, are handled by
// recursion through their own overloads.
template <class V>
void Fields(Packet& r, V& v) {
  v("result", r.result);
  v("message", r.message);
  v("user_packet", r.user_packet);
  v("theme_packet", r.theme_packet);
  v("product_packet", r.product_packet);
  v("puzzle_packet", r.puzzle_packet);
  v("round_config_packet", r.round_config_packet);
  v("puzzle_reward_packet", r.puzzle_reward_packet);
  v("user_puzzle_packet", r.user_puzzle_packet);
  v("user_card_packet", r.user_card_packet);
  v("reward_packet", r.reward_packet);
  v("inbox_packet", r.inbox_packet);
  v("friend_packet", r.friend_packet);
  v("quest_packet", r.quest_packet);
  v("event_packet", r.event_packet);
  v("news_packet", r.news_packet);
  v("update_packet", r.update_packet);
}

// Accepts a field of whatever type and does nothing. It exists so that the Record concept has a
// visitor to name.
struct NoVisitor {
  template <class T>
  void operator()(const char*, T&) {}
};

// Satisfied when a Fields overload takes the type. The readers and writers assert it in their last
// branch, so an unsupported field type stops the build with a clear cause.
template <class T>
concept Record = requires(T& record, NoVisitor& visitor) {
  Fields(record, visitor);
};

// These traits let the `if constexpr` chains below tell wrappers and lists from records.
template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {};

// ---- Reading ----

// On failure `error` holds the reason; callers prepend the member path on the way out.
template <class T>
bool ReadValue(const json& j, T& out, std::string& error);

// The parser stores a number in one of three forms: unsigned for non-negative integers, signed for
// negative ones, and double for text with a fraction or exponent or beyond 64 bits. Each form
// needs its own range test before the cast.
template <class Int>
bool ReadInteger(const json& j, Int& out, std::string& error) {
  constexpr auto lo = std::numeric_limits<Int>::min();
  constexpr auto hi = std::numeric_limits<Int>::max();
  // Must come before the signed test, because is_number_integer is also true for unsigned values,
  // and reading a huge one as int64_t would turn it negative.
  if (j.is_number_unsigned()) {
    const uint64_t value = j.get<uint64_t>();
    // The comma expression stores the reason and then returns false. For int32_t, 2147483647
    // passes and 2147483648 is refused.
    if (value > static_cast<uint64_t>(hi)) return error = ": number out of range", false;
    out = static_cast<Int>(value);
    return true;
  }
  if (j.is_number_integer()) {
    const int64_t value = j.get<int64_t>();
    if (value < lo || value > hi) return error = ": number out of range", false;
    out = static_cast<Int>(value);
    return true;
  }
  if (j.is_number_float()) {
    // A whole number written with a fraction or exponent ("3.0", "1e2") is still that number.
    const double value = j.get<double>();
    if (!std::isfinite(value) || value != std::trunc(value))
      return error = ": expected a whole number", false;
    // -lo is 2^31 or 2^63, exact as a double; comparing below it keeps the cast from overflowing.
    if (!(value >= static_cast<double>(lo) && value < -static_cast<double>(lo))) {
      // Integers too large even for uint64_t end here: 18446744073709551616 arrives as the double
      // 2^64, which is not below 2^63.
      return error = ": number out of range", false;
    }
    out = static_cast<Int>(value);
    return true;
  }
  // Booleans and quoted digits such as "5" are not converted.
  return error = ": expected a number", false;
}

// Picks the reader from the field's type at compile time and recurses through optionals, lists and
// records. The error path grows from the inside out: a bad `tier` in the third element of a list
// first reads ".tier: expected a number", then "[2].tier: expected a number", then gains the
// list's own name in front. After false, `out` may be partly filled and should not be used.
template <class T>
bool ReadValue(const json& j, T& out, std::string& error) {
  if constexpr (std::is_same_v<T, int32_t> || std::is_same_v<T, int64_t>) {
    return ReadInteger(j, out, error);
  } else if constexpr (std::is_same_v<T, float>) {
    if (!j.is_number()) return error = ": expected a number", false;
    const double value = j.get<double>();
    // Checked while still a double, since narrowing a value beyond float's range is undefined.
    if (!std::isfinite(value) || std::fabs(value) > FLT_MAX) return error = ": number out of range", false;
    out = static_cast<float>(value);
    return true;
  } else if constexpr (std::is_same_v<T, std::string>) {
    if (!j.is_string()) return error = ": expected a text", false;
    out = j.get_ref<const std::string&>();
    return true;
  } else if constexpr (IsOptional<T>::value) {
    // The optional is engaged before its content is read. A JSON null does not get this far from a
    // record member, because the record branch skips it and leaves the optional empty.
    out.emplace();
    return ReadValue(j, *out, error);
  } else if constexpr (IsVector<T>::value) {
    if (!j.is_array()) return error = ": expected an array", false;
    out.clear();
    out.reserve(j.size());
    for (size_t i = 0; i < j.size(); ++i) {
      // A null element would leave a hole the game cannot use; refuse the answer instead.
      if (j[i].is_null() || !ReadValue(j[i], out.emplace_back(), error)) {
        // The null test short-circuits ReadValue, so no reason has been set yet in that case.
        // Either way the index is then put in front.
        if (j[i].is_null()) error = ": null element";
        error = "[" + std::to_string(i) + "]" + error;
        return false;
      }
    }
    return true;
  } else {
    static_assert(Record<T>);
    if (!j.is_object()) return error = ": expected an object", false;
    bool ok = true;
    // Only names in the record's list are looked up, so unknown members in the JSON are ignored
    // and an older reader can accept an answer with additions.
    auto reader = [&](const char* name, auto& field) {
      // Fields has no way to stop early. After a failure the remaining calls do nothing, which
      // keeps the first error intact.
      if (!ok) return;
      const auto it = j.find(name);
      if (it == j.end() || it->is_null()) return;  // not sent: keep the initial value
      if (!ReadValue(*it, field, error)) {
        error = std::string(".") + name + error;
        ok = false;
      }
    };
    Fields(out, reader);
    return ok;
  }
}

// ---- Writing ----

template <class T>
json WriteValue(const T& value);

// Decides whether a member appears at all. Zero numbers and empty lists are sent, and so is an
// optional holding an empty text; only an empty optional or a plain empty string is left out. Both
// writers rely on this one rule to agree.
template <class T>
bool IsSent(const T& value) {
  if constexpr (IsOptional<T>::value) {
    return value.has_value();
  } else if constexpr (std::is_same_v<T, std::string>) {
    return !value.empty();  // QuestData.daily_reset_date: empty means not sent
  } else {
    return true;
  }
}

// Builds the document tree behind ToJson. The text writer below has to mirror each branch, or the
// two outputs drift apart.
template <class T>
json WriteValue(const T& value) {
  if constexpr (std::is_arithmetic_v<T> || std::is_same_v<T, std::string>) {
    return json(value);
  } else if constexpr (IsOptional<T>::value) {
    // Needs a value to be present; for record members the IsSent test has already dropped empty
    // optionals.
    return WriteValue(*value);
  } else if constexpr (IsVector<T>::value) {
    // Starting from an explicit array makes an empty list "[]"; a default json value would be
    // written as null. The explicit object below does the same for a record with no sent members.
    json array = json::array();
    for (const auto& element : value) array.push_back(WriteValue(element));
    return array;
  } else {
    static_assert(Record<T>);
    json object = json::object();
    auto writer = [&](const char* name, auto& field) {
      if (IsSent(field)) object[name] = WriteValue(field);
    };
    // Fields takes a mutable record for the reader's sake; the writer only reads.
    Fields(const_cast<T&>(value), writer);
    return object;
  }
}

// The answer writer proper: the text straight into one buffer, no document tree on the way. Its output
// is the tree's dump byte for byte (members in name order, as the tree's map keeps them), which the
// tests and the round-trip fuzzer hold it to.

void WriteText(std::string& out, const std::string& text) {
  // Printable ASCII without a quote or backslash needs no escaping and is copied as it stands. One
  // other byte sends the whole text to the library.
  bool plain = true;
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b >= 0x7f || c == '"' || c == '\\') {
      plain = false;
      break;
    }
  }
  if (plain) {
    out += '"';
    out += text;
    out += '"';
    return;
  }
  // Escapes, UTF-8 and the replacement of broken sequences: the library's own rules, kept in one place.
  out += json(text).dump(-1, ' ', false, json::error_handler_t::replace);
}

// Strings do not need a branch here: for std::string the plain overload above is preferred over
// this template.
template <class T>
void WriteText(std::string& out, const T& value) {
  if constexpr (std::is_same_v<T, int32_t> || std::is_same_v<T, int64_t>) {
    // The longest int64_t, -9223372036854775808, takes 20 characters, so the conversion cannot run
    // out of room and its error code is not needed.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
  } else if constexpr (std::is_same_v<T, float>) {
    out += json(value).dump();  // the library's shortest form of the widened double
  } else if constexpr (IsOptional<T>::value) {
    WriteText(out, *value);
  } else if constexpr (IsVector<T>::value) {
    out += '[';
    for (size_t i = 0; i < value.size(); ++i) {
      if (i) out += ',';
      WriteText(out, value[i]);
    }
    out += ']';
  } else {
    static_assert(Record<T>);
    // Members have different types, so each is kept as an untyped pointer with a function that
    // knows the real type. That allows them to be collected in list order and written in name
    // order.
    struct Member {
      const char* name;
      const void* field;
      void (*write)(std::string&, const void*);
      bool sent;
    };
    constexpr size_t MAX_MEMBERS = 48;
    std::array<Member, MAX_MEMBERS> members;
    size_t count = 0;
    auto collect = [&](const char* name, auto& field) {
      using Field = std::remove_cvref_t<decltype(field)>;
      if (count == MAX_MEMBERS) std::abort();  // a record grew past the table; raise MAX_MEMBERS
      // The pointer refers to the caller's record, not to a copy, and is used only within this
      // call.
      members[count++] = {name, &field,
                          [](std::string& o, const void* f) { WriteText(o, *static_cast<const Field*>(f)); },
                          IsSent(field)};
    };
    // Fields takes a mutable record for the reader's sake; the writer only reads.
    Fields(const_cast<T&>(value), collect);
    // Name order and each member's ready-made `"name":`, worked out once per record type.
    struct Slot {
      // A byte is enough because an index stays below MAX_MEMBERS, which is 48. Raising that limit
      // past 256 would need a wider type.
      uint8_t index;
      std::string key;
    };
    // Each record type has its own static, filled on the first call. Reusing the indexes later is
    // sound because Fields visits the same members in the same order each time. Whether a member
    // is sent varies from record to record, so that flag stays in `members` and out of the slots.
    static const auto order = [&] {
      std::vector<Slot> slots;
      for (size_t i = 0; i < count; ++i) {
        slots.push_back({static_cast<uint8_t>(i), std::string("\"") + members[i].name + "\":"});
      }
      // Compares names byte by byte, as the tree's map does: "chest_chip" comes before
      // "chest_coin_max", whatever their order in Fields.
      std::sort(slots.begin(), slots.end(), [&](const Slot& a, const Slot& b) {
        return std::string_view(members[a.index].name) < std::string_view(members[b.index].name);
      });
      return slots;
    }();
    out += '{';
    // Tracks what has actually been written rather than the position in `order`, since the leading
    // members may be unsent and must not leave a comma behind.
    bool first = true;
    for (const Slot& slot : order) {
      const Member& m = members[slot.index];
      if (!m.sent) continue;
      if (!first) out += ',';
      first = false;
      out += slot.key;  // member names are plain identifiers
      m.write(out, m.field);
    }
    out += '}';
  }
}

// Walks the body once without building anything, to refuse depth and bulk before the document parser runs.
class DepthCheck {
 public:
  // The parser calls one of these for each thing it meets, and a false return stops it at once.
  // Scalars only count; containers also track depth.
  bool null() { return Count(); }
  bool boolean(bool) { return Count(); }
  bool number_integer(json::number_integer_t) { return Count(); }
  bool number_unsigned(json::number_unsigned_t) { return Count(); }
  bool number_float(json::number_float_t, const std::string&) { return Count(); }
  bool string(std::string&) { return Count(); }
  bool binary(json::binary_t&) { return Count(); }
  // A container counts as a value in addition to its contents: {"a":[1,2]} makes four values at
  // depth two.
  bool start_object(size_t) { return Enter(); }
  // Names are not counted, because the value that follows each one is.
  bool key(std::string&) { return true; }
  bool end_object() { return Leave(); }
  bool start_array(size_t) { return Enter(); }
  bool end_array() { return Leave(); }
  // Called for malformed text only. When a limit stops the parse, the message set by Count or
  // Enter stays in place.
  bool parse_error(size_t position, const std::string&, const nlohmann::detail::exception&) {
    _error = "not valid JSON (at byte " + std::to_string(position) + ")";
    return false;
  }
  const std::string& Error() const { return _error; }

 private:
  bool Count() {
    // Exactly MAX_JSON_VALUES values pass; the next one is refused.
    if (++_values <= MAX_JSON_VALUES) return true;
    _error = "more than " + std::to_string(MAX_JSON_VALUES) + " values";
    return false;
  }
  bool Enter() {
    // Counting comes first, so when a container breaks both limits the count is the one reported.
    if (!Count()) return false;
    if (++_depth <= MAX_JSON_DEPTH) return true;
    _error = "nested deeper than " + std::to_string(MAX_JSON_DEPTH) + " levels";
    return false;
  }
  bool Leave() {
    --_depth;
    return true;
  }
  int _depth = 0;
  size_t _values = 0;
  std::string _error;
};

// Resets the record first, so members missing from the JSON hold their initial values and not
// leftovers from an earlier use of `out`. On failure the record may be partly filled.
template <class T>
bool FromJsonImpl(const json& j, T& out, std::string* error) {
  std::string reason;
  out = T{};
  if (ReadValue(j, out, reason)) return true;
  // Drops the dot that the outermost member added: ".coin: expected a number" becomes "coin:
  // expected a number". An error about the value itself starts with a colon and is left as it is.
  if (error) *error = reason.starts_with('.') ? reason.substr(1) : reason;
  return false;
}

}  // namespace

// The checks run from cheap to costly: size, NUL bytes, the limits, the document, then the typed
// fields. `error` may be null and is written only on failure.
std::optional<Packet> ParsePacket(std::string_view body, std::string* error) {
  auto fail = [&](std::string reason) -> std::optional<Packet> {
    if (error) *error = std::move(reason);
    return std::nullopt;
  };
  if (body.size() > MAX_BODY_BYTES)
    return fail("answer larger than " + std::to_string(MAX_BODY_BYTES) + " bytes");
  // The JSON reader stops at a NUL byte as at the end of input; no valid body holds one.
  if (body.find('\0') != std::string_view::npos) return fail("not valid JSON (NUL byte)");
  // Bad syntax comes back as false or a discarded value. The catch covers what can still throw,
  // such as a failed allocation, and reports it as an ordinary refusal.
  try {
    DepthCheck check;
    // Has to run before json::parse: it bounds both the memory the tree takes and how deep
    // ReadValue recurses into it. The price is reading the text twice.
    if (!json::sax_parse(body, &check)) return fail(check.Error().empty() ? "not valid JSON" : check.Error());
    const json document = json::parse(body, nullptr, /*allow_exceptions=*/false);
    if (document.is_discarded()) return fail("not valid JSON");
    if (!document.is_object()) return fail("answer is not a JSON object");
    Packet packet;
    std::string reason;
    if (!FromJson(document, packet, &reason)) return fail(reason);
    return packet;
  } catch (const std::exception& e) {
    return fail(std::string("answer could not be read: ") + e.what());
  }
}

std::string WritePacket(const Packet& packet) {
  // Texts from the server may hold any bytes; what is not UTF-8 is replaced instead of throwing.
  std::string out;
  // Only a starting capacity to save reallocations; longer answers grow the buffer.
  out.reserve(2048);
  WriteText(out, packet);
  return out;
}

// Gives each record its public ToJson and FromJson pair, since the templates doing the work are
// private to this source file. A record added to the list also needs a Fields overload above, or
// the Record assertion stops the build.
#define CORVELLA_PROTOCOL_RECORD_JSON(Record)                     \
  json ToJson(const Record& record) {                             \
    return WriteValue(record);                                    \
  }                                                               \
  bool FromJson(const json& j, Record& out, std::string* error) { \
    return FromJsonImpl(j, out, error);                           \
  }
CORVELLA_PROTOCOL_RECORDS(CORVELLA_PROTOCOL_RECORD_JSON)
#undef CORVELLA_PROTOCOL_RECORD_JSON

}  // namespace protocol
