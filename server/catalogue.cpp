/*
 * Turns the catalogue's JSON text into a checked Catalogue and answers lookups in it. Load reads
 * the file and hands the text to Parse, which runs the section readers in a fixed order over one
 * shared Reader. The first failure is kept in that Reader, turns later required reads into
 * defaults and makes Parse return nothing, so a caller gets either a catalogue that passed the
 * checks or an error text. The lookups by position (Theme, Puzzle, Level) index the vectors
 * directly and rely on the numbering the readers enforce.
 */
#include "server/catalogue.h"

#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

namespace server {
namespace {

using nlohmann::json;

// Reads the members a record needs; a missing member is a catalogue error, not a silent zero.
struct Reader {
  // Must point to a live string for as long as the Reader is used; Fail writes the message there.
  std::string* error;
  // Names the record being read, such as "theme 3", and goes in front of the message; set it
  // before the reads of each record.
  std::string where;
  bool ok = true;

  template <class T>
  T Get(const json& j, const char* name) {
    // After a failure every further Get gives a default value, so a section can read its members
    // in a row and test `ok` once at the end.
    if (!ok) return T{};
    if (!j.is_object() || !j.contains(name)) {
      Fail(std::string("missing \"") + name + "\"");
      return T{};
    }
    try {
      return j.at(name).get<T>();
    } catch (const std::exception&) {
      Fail(std::string("wrong type of \"") + name + "\"");
      return T{};
    }
  }
  // Only an absent member gives the fallback; one that is present with the wrong type still fails
  // through Get.
  template <class T>
  T Opt(const json& j, const char* name, T fallback) {
    if (!j.is_object() || !j.contains(name)) return fallback;
    return Get<T>(j, name);
  }
  void Fail(const std::string& what) {
    // Only the first failure is reported; later ones may be mere results of the defaults it
    // caused.
    if (ok) *error = where + ": " + what;
    ok = false;
  }
};

// The client reads each part as a plain decimal and an unreadable part as 0 ("no level"), so only
// digits are accepted here: "5x" must not mean 5 on the server and 0 on the client.
std::array<int32_t, 4> ParseUnlockLevels(const std::string& text) {
  // Missing and empty parts stay 0 and parts after the fourth are not looked at: "1,,20" gives {1,
  // 0, 20, 0}.
  std::array<int32_t, 4> levels{0, 0, 0, 0};
  std::stringstream in(text);
  std::string part;
  for (int i = 0; i < 4 && std::getline(in, part, ','); ++i) {
    if (part.empty()) continue;
    // The limit of four digits keeps std::stoi in range (9999 at most); a sign or a space is
    // refused as well.
    if (part.size() > 4 || part.find_first_not_of("0123456789") != std::string::npos)
      throw std::invalid_argument("unlock level");
    levels[i] = std::stoi(part);
  }
  return levels;
}

}  // namespace

const std::array<const char*, POWERUP_KINDS>& PowerupNames() {
  // Built once, at the first call. An array entry without a name would be a null pointer, which
  // ReadQuests would compare with a std::string, so a larger POWERUP_KINDS needs a new name here.
  static const std::array<const char*, POWERUP_KINDS> names = {
      "powerup_chip_cell",     "powerup_coin_cell",    "powerup_chest_cell",  "powerup_exp_cell",
      "powerup_single_daub",   "powerup_double_daub",  "powerup_triple_daub", "powerup_double_exp",
      "powerup_double_payout", "powerup_instant_bingo"};
  return names;
}

std::optional<Catalogue> Catalogue::Load(const std::string& path, std::string* error) {
  std::ifstream in(path);
  if (!in) {
    *error = "cannot read catalogue " + path;
    return std::nullopt;
  }
  std::stringstream text;
  text << in.rdbuf();
  return Parse(text.str(), error);
}

namespace {

// The themes: special rooms first, ids by position, addon bounds.
void ReadThemes(Reader& r, const json& doc, Catalogue& c) {
  // A failure here also keeps the loop below away from `doc["themes"]`, which must not be indexed
  // on a const object that lacks the member.
  if (!doc.contains("themes") || !doc["themes"].is_array()) r.Fail("no \"themes\" array");
  bool normal_seen = false;
  for (const json& t : r.ok ? doc["themes"] : json::array()) {
    r.where = "theme " + std::to_string(c.themes.size() + 1);
    ThemeRule rule;
    auto& d = rule.data;
    d.theme_id = r.Get<int32_t>(t, "theme_id");
    d.theme_name = r.Get<std::string>(t, "theme_name");
    d.type = r.Get<int32_t>(t, "type");
    d.open_level = r.Get<int32_t>(t, "open_level");
    d.cost = r.Get<int32_t>(t, "cost");
    d.unlock_level = r.Get<std::string>(t, "unlock_level");
    d.payout_chip = r.Get<int32_t>(t, "payout_chip");
    d.payout_coin = r.Get<int32_t>(t, "payout_coin");
    d.addon_chip = r.Get<int32_t>(t, "addon_chip");
    d.addon_coin = r.Get<int32_t>(t, "addon_coin");
    d.addon_exp = r.Get<int32_t>(t, "addon_exp");
    d.addon_chest = r.Get<int32_t>(t, "addon_chest");
    d.addon_key = r.Get<int32_t>(t, "addon_key");
    d.addon_collection = r.Get<int32_t>(t, "addon_collection");
    if (!r.ok) break;
    d.tier = 1;
    try {
      rule.card_level = ParseUnlockLevels(*d.unlock_level);
    } catch (...) {
      r.Fail("unlock_level is not a list of numbers");
      break;
    }
    // Theme() finds a theme at index theme_id - 1, so a gap or a swapped pair would return the
    // wrong room.
    if (d.theme_id != static_cast<int32_t>(c.themes.size()) + 1)
      r.Fail("theme_id must be its 1-based position");
    if (d.type != 0 && d.type != 1) r.Fail("type must be 0 or 1");
    if (d.type == 1 && normal_seen) r.Fail("special themes (type 1) must come first");
    // The lobby never locks a special room, and a level-up would announce one whose open_level it reached.
    if (d.type == 1 && d.open_level > 1) r.Fail("special themes are open from level 1");
    if (d.type == 0) normal_seen = true;
    if (d.addon_chip + d.addon_coin + d.addon_exp + d.addon_chest + d.addon_key + d.addon_collection > 24)
      r.Fail("more than 24 addons per card");
    c.themes.push_back(std::move(rule));
  }
}

// The the two room kinds' card counts and bets.
void ReadRooms(Reader& r, const json& doc, Catalogue& c) {
  auto room = [&](const char* name, RoomRule& out) {
    r.where = name;
    // An absent room becomes an empty object, so the error comes from the first required member
    // and names the room.
    const json& j = doc.value(name, json::object());
    out.min_cards = r.Get<int32_t>(j, "min_cards");
    out.max_cards = r.Get<int32_t>(j, "max_cards");
    out.bingos_per_card = r.Get<int32_t>(j, "bingos_per_card");
    // max_cards has to be read before this line, since it is the default: with max_cards 4 and no
    // always_open_cards, the value is 4.
    out.always_open_cards = r.Opt<int32_t>(j, "always_open_cards", out.max_cards);
    out.min_bet = r.Opt<int32_t>(j, "min_bet", 0);
    out.max_bet = r.Opt<int32_t>(j, "max_bet", 0);
    out.bet_rates = r.Opt<std::vector<int32_t>>(j, "bet_rates", {});
  };
  room("normal_room", c.normal_room);
  room("special_room", c.special_room);
  // `where` still names special_room here, the room this check is about. With both bets left out,
  // 0 and 0 pass.
  if (r.ok && c.special_room.max_bet < c.special_room.min_bet) r.Fail("max_bet below min_bet");
}

// The what a round's cells and chests pay, and the settlement factors.
void ReadRoundRules(Reader& r, const json& doc, Catalogue& c) {
  r.where = "round_config";
  const json& rc = doc.value("round_config", json::object());
  auto& g = c.round_config;
  g.chip_cell = r.Get<int32_t>(rc, "chip_cell");
  g.coin_cell = r.Get<int32_t>(rc, "coin_cell");
  g.exp_cell = r.Get<int32_t>(rc, "exp_cell");
  g.key_cell = r.Get<int32_t>(rc, "key_cell");
  g.chest_cell = r.Get<int32_t>(rc, "chest_cell");
  g.piece_cell = r.Get<int32_t>(rc, "piece_cell");
  g.chest_coin_max = r.Get<int32_t>(rc, "chest_coin_max");
  g.chest_coin_min = r.Get<int32_t>(rc, "chest_coin_min");
  g.chest_chip = r.Get<int32_t>(rc, "chest_chip");
  g.chest_exp = r.Get<int32_t>(rc, "chest_exp");
  g.chest_key = r.Get<int32_t>(rc, "chest_key");
  g.chest_piece = r.Get<int32_t>(rc, "chest_piece");
  if (r.ok && g.chest_cell <= 0)
    r.Fail("chest_cell must be above 0 (the client ignores the record otherwise)");

  r.where = "round_rules";
  const json& rr = doc.value("round_rules", json::object());
  c.exp_per_card = r.Get<int32_t>(rr, "exp_per_card");
  c.double_exp_factor = r.Get<int32_t>(rr, "double_exp_factor");
  c.double_payout_factor = r.Get<int32_t>(rr, "double_payout_factor");
}

// The store products and event offers, each store id once.
void ReadProducts(Reader& r, const json& doc, Catalogue& c) {
  std::set<std::string> store_ids;
  for (const json& p : doc.value("products", json::array())) {
    r.where = "product " + std::to_string(c.products.size() + 1);
    ProductRule rule;
    auto& d = rule.data;
    d.product_id = r.Get<std::string>(p, "product_id");
    d.type = r.Get<int32_t>(p, "type");
    d.price = r.Get<std::string>(p, "price");
    d.coin = r.Get<int32_t>(p, "coin");
    d.quantity = r.Get<int32_t>(p, "quantity");
    d.bonus_rate = r.Get<int32_t>(p, "bonus_rate");
    d.open_level = r.Get<int32_t>(p, "open_level");
    if (!r.ok) break;
    // The full id is the prefix and the short id joined: "shop." and "chip3" give "shop.chip3".
    // ProductByStoreId compares this form.
    rule.store_id = c.store_prefix + *d.product_id;
    if (d.type < 1 || d.type > 4) r.Fail("type must be 1 to 4");
    if ((d.type == 3 || d.type == 4) && d.coin <= 0) r.Fail("coin packs need a coin price");
    if (d.type == 3) {
      // Without "grants" the empty object makes this read fail, so a type 3 product has to list
      // its counts.
      auto grants = r.Get<std::vector<int32_t>>(p.value("grants", json::object()), "powerups");
      if (grants.size() != POWERUP_KINDS) r.Fail("grants.powerups needs 10 counts");
      int32_t sum = 0;
      // The bound on both sizes keeps a list of the wrong length from running past either array;
      // its failure is already recorded above.
      for (size_t i = 0; i < grants.size() && i < POWERUP_KINDS; ++i) {
        rule.powerups[i] = grants[i];
        sum += grants[i];
      }
      if (sum != d.quantity) r.Fail("quantity must equal the power-ups granted");
    }
    if (!store_ids.insert(rule.store_id).second) r.Fail("duplicate product id");
    c.products.push_back(std::move(rule));
  }
  for (const json& p : doc.value("event_products", json::array())) {
    r.where = "event product";
    EventProductRule rule;
    rule.store_id = c.store_prefix + r.Get<std::string>(p, "product_id");
    rule.price = r.Get<float>(p, "price");
    rule.chip = r.Get<int32_t>(p, "chip");
    rule.coin = r.Get<int32_t>(p, "coin");
    if (!store_ids.insert(rule.store_id).second) r.Fail("duplicate product id");
    c.event_products.push_back(rule);
  }
}

// The puzzle tiers: counted from 1, never shrinking, rewards the popup shows.
void ReadPuzzles(Reader& r, const json& doc, Catalogue& c) {
  for (const json& p : doc.value("puzzles", json::array())) {
    r.where = "puzzle tier " + std::to_string(c.puzzles.size() + 1);
    protocol::PuzzleData d;
    d.tier = r.Get<int32_t>(p, "tier");
    d.size = r.Get<int32_t>(p, "size");
    d.reward_type = r.Get<std::string>(p, "reward_type");
    d.reward_quantity = r.Get<int32_t>(p, "reward_quantity");
    // Puzzle() indexes by tier - 1, so tiers 1, 2, 3 pass, while 1, 3 fails at the second record.
    if (r.ok && d.tier != static_cast<int32_t>(c.puzzles.size()) + 1) r.Fail("tiers must count up from 1");
    // Equal sizes are allowed: 3, 3, 4 passes and 4, 3 does not. The first tier has no
    // predecessor, hence the empty test before back().
    if (r.ok && (d.size < 3 || (!c.puzzles.empty() && d.size < c.puzzles.back().size)))
      r.Fail("sizes start at 3 and never shrink");
    if (r.ok && d.size > MAX_PUZZLE_SIZE) r.Fail("the client draws no board wider than 16");
    // The completion popup shows chip, coin, dailychip or dailycoin, and only "dailychip" has a
    // use (the daily bonus); any other kind would be granted invisibly or not at all.
    if (r.ok && *d.reward_type != "chip" && *d.reward_type != "coin" && *d.reward_type != "dailychip")
      r.Fail("reward_type must be chip, coin or dailychip");
    if (r.ok && d.reward_quantity <= 0) r.Fail("reward_quantity must be above 0");
    c.puzzles.push_back(d);
  }
}

// The levels: counted from 1, each starting where the previous ends.
void ReadLevels(Reader& r, const json& doc, Catalogue& c) {
  for (const json& l : doc.value("levels", json::array())) {
    r.where = "level " + std::to_string(c.levels.size() + 1);
    LevelRule d;
    d.level = r.Get<int32_t>(l, "level");
    d.exp_min = r.Get<int64_t>(l, "exp_min");
    d.exp_max = r.Get<int64_t>(l, "exp_max");
    d.reward_chip = r.Get<int32_t>(l, "reward_chip");
    d.reward_coin = r.Get<int32_t>(l, "reward_coin");
    if (r.ok && d.level != static_cast<int32_t>(c.levels.size()) + 1) r.Fail("levels must count up from 1");
    // Ranges touch and leave no gap: a level from 0 to 100 must be followed by one starting at
    // 100. LevelFor relies on this, as it compares only with exp_max.
    if (r.ok && (d.exp_max <= d.exp_min || (!c.levels.empty() && d.exp_min != c.levels.back().exp_max)))
      r.Fail("each level starts where the previous one ends");
    c.levels.push_back(d);
  }
}

// The card unlock rewards, the new account, the daily bonus and free chips.
void ReadAccountRules(Reader& r, const json& doc, Catalogue& c) {
  for (const json& u : doc.value("card_unlock_rewards", json::array())) {
    r.where = "card unlock reward";
    protocol::RewardData reward;
    reward.reason = "unlockcard";
    reward.chip = r.Opt<int32_t>(u, "chip", 0);
    reward.coin = r.Opt<int32_t>(u, "coin", 0);
    reward.key = r.Opt<int32_t>(u, "key", 0);
    // Entries keep the order of the file; when a card is listed twice, CardUnlockReward takes the
    // first.
    c.card_unlock_rewards.emplace_back(r.Get<int32_t>(u, "card"), reward);
  }

  r.where = "new_account";
  const json& na = doc.value("new_account", json::object());
  c.new_account.level = r.Get<int32_t>(na, "level");
  c.new_account.chip = r.Get<int64_t>(na, "chip");
  c.new_account.coin = r.Get<int64_t>(na, "coin");
  c.new_account.key = r.Get<int32_t>(na, "key");
  auto start_powerups = r.Get<std::vector<int32_t>>(na, "powerups");
  // A shorter list leaves the remaining counts at their defaults; entries past POWERUP_KINDS are
  // ignored.
  for (size_t i = 0; i < start_powerups.size() && i < POWERUP_KINDS; ++i)
    c.new_account.powerups[i] = start_powerups[i];

  r.where = "daily_bonus";
  const json& db = doc.value("daily_bonus", json::object());
  c.daily_period_hours = r.Get<int32_t>(db, "period_hours");
  c.daily_base_chip = r.Get<int32_t>(db, "base_chip");
  c.daily_chip_per_ten_levels = r.Get<int32_t>(db, "chip_per_ten_levels");
  c.daily_video_bonus_percent = r.Get<int32_t>(db, "video_bonus_percent");
  r.where = "free_chip";
  const json& fc = doc.value("free_chip", json::object());
  c.free_chip_per_video = r.Get<int32_t>(fc, "chip_per_video");
  c.free_chip_videos_per_day = r.Get<int32_t>(fc, "videos_per_day");
}

// The daily quests with known kinds and rewards.
void ReadQuests(Reader& r, const json& doc, Catalogue& c) {
  std::set<int32_t> quest_ids;
  for (const json& q : doc.value("quests", json::array())) {
    r.where = "quest " + std::to_string(c.quests.size() + 1);
    QuestRule rule;
    auto& d = rule.data;
    d.id = r.Get<int32_t>(q, "id");
    d.term = r.Get<int32_t>(q, "term");
    d.type = r.Get<std::string>(q, "type");
    d.title = r.Get<std::string>(q, "title");
    d.description = r.Get<std::string>(q, "description");
    d.reward_type = r.Get<std::string>(q, "reward_type");
    d.reward_quantity = r.Get<int32_t>(q, "reward_quantity");
    d.step = r.Get<int32_t>(q, "step");
    if (!r.ok) break;
    static const std::set<std::string> kinds = {"PLAY", "BINGO", "CARD", "CHEST", "POWERUP"};
    if (!kinds.count(*d.type)) r.Fail("type must be PLAY, BINGO, CARD, CHEST or POWERUP");
    const std::string& rt = *d.reward_type;
    bool powerup = false;
    for (const char* name : PowerupNames()) powerup |= rt == name;
    if (!powerup && rt != "chip" && rt != "coin" && rt != "key") r.Fail("unknown reward_type");
    // The insert both tests and records the id. Quest() returns the first match, so a repeated id
    // would hide the later quest.
    if (d.step <= 0 || !quest_ids.insert(d.id).second) r.Fail("quest ids unique and steps above 0");
    // Progress restarts every UTC day, and the client lists only term 1: any other term would count in
    // the lobby badge for a quest nobody can see.
    if (d.term != 1) r.Fail("term must be 1 (daily)");
    c.quests.push_back(std::move(rule));
  }
}

// The gifts, the event and news popups and the cross-promotion banner.
void ReadAnnouncements(Reader& r, const json& doc, Catalogue& c) {
  r.where = "gift";
  const json& gi = doc.value("gift", json::object());
  c.gift.coin = r.Get<int32_t>(gi, "coin");
  c.gift.chip = r.Get<int32_t>(gi, "chip");
  c.gift.powerup = r.Get<int32_t>(gi, "powerup");
  c.gift.expire_days = r.Get<int32_t>(gi, "expire_days");
  c.gift.message = r.Get<std::string>(gi, "message");

  // The event and news sections may be left out; gift and banner may not, since their reads fail
  // on the empty object used in their place.
  if (doc.contains("event")) {
    r.where = "event";
    const json& e = doc["event"];
    protocol::EventData d;
    d.url = r.Get<std::string>(e, "url");
    std::vector<std::string> ids;
    std::vector<float> prices;
    // The event lists short ids. Each is matched by its full store id, and the popup gets the id
    // and price of the offer itself, so the two lists stay in step, entry for entry.
    for (const auto& id : r.Get<std::vector<std::string>>(e, "product_id")) {
      const EventProductRule* product = nullptr;
      for (const auto& p : c.event_products) {
        if (p.store_id == c.store_prefix + id) product = &p;
      }
      if (!product) {
        r.Fail("offer " + id + " is not among event_products");
        break;
      }
      ids.push_back(product->store_id);
      prices.push_back(product->price);
    }
    d.product_id = ids;
    d.product_price = prices;
    std::vector<protocol::Position> positions;
    for (const json& p : e.value("button_position", json::array())) {
      positions.push_back({r.Get<float>(p, "x"), r.Get<float>(p, "y")});
    }
    d.button_position = positions;
    d.button_text = r.Get<std::vector<std::string>>(e, "button_text");
    d.end_date = r.Opt<std::string>(e, "end_date", "");
    c.event = d;
  }
  if (doc.contains("news")) {
    r.where = "news";
    const json& n = doc["news"];
    protocol::NewsData d;
    d.url = r.Get<std::string>(n, "url");
    d.target = r.Get<int32_t>(n, "target");
    const json& p = n.value("button_position", json::object());
    d.button_position = {r.Get<float>(p, "x"), r.Get<float>(p, "y")};
    d.button_text = r.Get<std::string>(n, "button_text");
    c.news = d;
  }
  r.where = "banner";
  const json& b = doc.value("banner", json::object());
  c.banner_image = r.Get<std::string>(b, "image");
  c.banner_link = r.Get<std::string>(b, "link");
}

}  // namespace

std::optional<Catalogue> Catalogue::Parse(const std::string& text, std::string* error) {
  // The false turns off exceptions: broken JSON gives a discarded value, which is not an object
  // and so ends in the same error as a top-level array.
  json doc = json::parse(text, nullptr, false);
  if (!doc.is_object()) {
    *error = "catalogue is not a JSON object";
    return std::nullopt;
  }
  Catalogue c;
  Reader r{error, "catalogue"};
  c.store_prefix = r.Get<std::string>(doc, "store_prefix");
  // ReadProducts needs the store_prefix read above and must run before ReadAnnouncements, which
  // searches event_products. The loop does not stop at a failure, so a reader added here has to
  // cope with default values.
  for (auto read : {ReadThemes, ReadRooms, ReadRoundRules, ReadProducts, ReadPuzzles, ReadLevels,
                    ReadAccountRules, ReadQuests, ReadAnnouncements})
    read(r, doc, c);
  // A missing "levels" or "puzzles" member reads as an empty array without an error, so emptiness
  // is caught here. LevelFor and Level call back() or front(), which need at least one level.
  if (r.ok && c.themes.empty()) r.Fail("no themes");
  if (r.ok && c.levels.empty()) r.Fail("no levels");
  if (r.ok && c.puzzles.empty()) r.Fail("no puzzle tiers");
  if (!r.ok) return std::nullopt;
  return c;
}

// Gives null for an id outside 1 to the number of themes. The pointer refers to the vector's own
// element, so it must not be used after this catalogue is gone.
const ThemeRule* Catalogue::Theme(int32_t theme_id) const {
  if (theme_id < 1 || theme_id > static_cast<int32_t>(themes.size())) return nullptr;
  return &themes[theme_id - 1];
}

const ProductRule* Catalogue::ProductByStoreId(const std::string& store_id) const {
  for (const auto& p : products) {
    if (p.store_id == store_id) return &p;
  }
  return nullptr;
}

const EventProductRule* Catalogue::EventProductByStoreId(const std::string& store_id) const {
  for (const auto& p : event_products) {
    if (p.store_id == store_id) return &p;
  }
  return nullptr;
}

const protocol::PuzzleData* Catalogue::Puzzle(int32_t tier) const {
  if (tier < 1 || tier > static_cast<int32_t>(puzzles.size())) return nullptr;
  return &puzzles[tier - 1];
}

const QuestRule* Catalogue::Quest(int32_t id) const {
  for (const auto& q : quests) {
    if (q.data.id == id) return &q;
  }
  return nullptr;
}

// Takes the first level whose exp_max is above exp, so exp_max itself already belongs to the next
// level. With levels 0 to 100 and 100 to 250, exp 99 gives the first and 100 the second; 250 and
// more stay at the second, the last one.
const LevelRule& Catalogue::LevelFor(int64_t exp) const {
  for (const auto& l : levels) {
    if (exp < l.exp_max) return l;
  }
  return levels.back();
}

// Clamps instead of failing: 0 or less gives the first level and a number past the end the last,
// so callers get a record for every number.
const LevelRule& Catalogue::Level(int32_t level) const {
  if (level < 1) return levels.front();
  if (level > static_cast<int32_t>(levels.size())) return levels.back();
  return levels[level - 1];
}

// A card without an entry gets a reward with only the reason set, not an error, so the caller need
// not treat that case apart.
protocol::RewardData Catalogue::CardUnlockReward(int32_t card) const {
  for (const auto& [count, reward] : card_unlock_rewards) {
    if (count == card) return reward;
  }
  protocol::RewardData none;
  none.reason = "unlockcard";
  return none;
}

}  // namespace server
