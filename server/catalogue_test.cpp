/*
 * Holds the catalogue parser to the catalogue.json that ships with the server. The first test
 * parses the file as it stands and pins the shape and the numbers that the client has built in.
 * The second damages one value at a time and expects a refusal together with an error text. Both
 * hand text to Catalogue::Parse, so a change to the JSON or to the parser's rules shows up here.
 */
#include "server/catalogue.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

namespace server {
namespace {

// The folder comes from the CORVELLA_SERVER_DIR macro, which the build has to define. A file that
// cannot be opened gives an empty text here, not an error.
std::string ShippedText() {
  std::ifstream in(std::string(CORVELLA_SERVER_DIR) + "/catalogue.json");
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(Catalogue, ShippedCatalogueHasTheShapeTheClientAndArtRelyOn) {
  std::string error;
  auto c = Catalogue::Parse(ShippedText(), &error);
  // ASSERT rather than EXPECT: everything below dereferences `c`, so the test has to stop here
  // when parsing failed.
  ASSERT_TRUE(c) << error;
  ASSERT_GE(c->themes.size(), 10u);
  EXPECT_TRUE(c->themes[0].special());
  EXPECT_TRUE(c->themes[1].special());
  std::set<std::string> names;
  // Together with the two checks above, this means exactly two special rooms, and both at the
  // front of the list.
  for (size_t i = 2; i < c->themes.size(); ++i) EXPECT_FALSE(c->themes[i].special());
  for (const auto& t : c->themes) {
    EXPECT_TRUE(std::regex_match(*t.data.theme_name, std::regex("[a-z]+"))) << *t.data.theme_name;
    // insert() reports false in `second` for a name already in the set, so a repeated theme name
    // fails here.
    EXPECT_TRUE(names.insert(*t.data.theme_name).second) << *t.data.theme_name;
  }
  int chips = 0, coins = 0;
  std::set<char> endings;
  for (const auto& p : c->products) {
    if (p.data.type == 1) ++chips;
    if (p.data.type == 2) ++coins;
    // Collects the last character of each store id of types 1 and 2; a product_id "chip1" adds
    // '1'. Below, at least one id has to end in '3' and one in '6'.
    if (p.data.type <= 2) endings.insert(p.store_id.back());
  }
  EXPECT_EQ(chips, 6);
  EXPECT_EQ(coins, 6);
  EXPECT_TRUE(endings.count('3') && endings.count('6'));
  EXPECT_EQ(c->puzzles.front().size, 3);
  bool daily = false;
  // One puzzle with this reward anywhere in the list is enough.
  for (const auto& p : c->puzzles) daily |= *p.reward_type == "dailychip";
  EXPECT_TRUE(daily);
  // Store ids are the client's PREFIX + product_id; the offers are the five ids the client registers.
  EXPECT_EQ(c->store_prefix, "com.quenvale.corvella.iap.");
  ASSERT_EQ(c->event_products.size(), 5u);
  for (size_t i = 0; i < c->event_products.size(); ++i)
    EXPECT_EQ(c->event_products[i].store_id, "com.quenvale.corvella.iap.event" + std::to_string(i));
  // A new account can play some normal room, and card counts open no earlier than their room.
  bool playable = false;
  for (const auto& t : c->themes) {
    if (t.special()) continue;
    playable |= t.data.open_level <= c->new_account.level;
    // A card count must not open at a lower level than the room itself: with open_level 6, a
    // card_level of 4 fails, and so does 0.
    for (int32_t level : t.card_level) EXPECT_GE(level, t.data.open_level) << *t.data.theme_name;
  }
  EXPECT_TRUE(playable);
  for (const auto& p : c->puzzles) EXPECT_LE(p.size, MAX_PUZZLE_SIZE);
  // Numbers the client has built in: its popups show the daily bonus and free chips by them, and its
  // rooms offer these card counts, bets and bingos a card.
  EXPECT_EQ(c->daily_base_chip, 12);
  EXPECT_EQ(c->daily_chip_per_ten_levels, 4);
  EXPECT_EQ(c->daily_video_bonus_percent, 20);
  EXPECT_EQ(c->daily_period_hours, 23);
  EXPECT_EQ(c->free_chip_per_video, 3);
  EXPECT_EQ(c->normal_room.max_cards, 8);
  EXPECT_EQ(c->normal_room.always_open_cards, 4);
  EXPECT_EQ(c->normal_room.bingos_per_card, 1);
  EXPECT_EQ(c->special_room.max_cards, 4);
  EXPECT_EQ(c->special_room.bingos_per_card, 4);
  EXPECT_EQ(c->special_room.min_bet, 1);
  EXPECT_EQ(c->special_room.max_bet, 30);
  EXPECT_EQ(c->special_room.bet_rates, (std::vector<int32_t>{1, 2, 3, 10}));  // the room's reward tiles
  EXPECT_GE(c->exp_per_card, 24);  // one per tapped daub: at most 24 taps before a card is full
  EXPECT_EQ(c->LevelFor(0).level, 1);
  // levels[4] is level 5, since level = position + 1. The lower bound belongs to its level, so
  // exactly exp_min already counts as level 5.
  EXPECT_EQ(c->LevelFor(c->levels[4].exp_min).level, 5);
}

// Each case makes one change that the parser must refuse, with `what` naming it in a failure
// message. The changes address shipped entries by position, so reordering catalogue.json can alter
// what a case tests.
TEST(Catalogue, RefusesBrokenCatalogues) {
  struct Case {
    const char* what;
    std::function<void(nlohmann::json&)> change;
  } cases[] = {
      {"special after normal", [](nlohmann::json& j) { j["themes"][3]["type"] = 1; }},
      {"theme_id not its position", [](nlohmann::json& j) { j["themes"][2]["theme_id"] = 9; }},
      {"missing cost", [](nlohmann::json& j) { j["themes"][2].erase("cost"); }},
      {"too many addons", [](nlohmann::json& j) { j["themes"][2]["addon_chip"] = 30; }},
      {"duplicate product", [](nlohmann::json& j) { j["products"][1]["product_id"] = "chip1"; }},
      {"shrinking puzzle", [](nlohmann::json& j) { j["puzzles"][1]["size"] = 2; }},
      {"level gap", [](nlohmann::json& j) { j["levels"][1]["exp_min"] = 5; }},
      {"chest_cell 0", [](nlohmann::json& j) { j["round_config"]["chest_cell"] = 0; }},
      {"unknown quest kind", [](nlohmann::json& j) { j["quests"][0]["type"] = "DANCE"; }},
      {"quest the client does not list", [](nlohmann::json& j) { j["quests"][0]["term"] = 2; }},
      {"puzzle wider than the client draws", [](nlohmann::json& j) { j["puzzles"][4]["size"] = 17; }},
      {"puzzle reward the popup cannot show",
       [](nlohmann::json& j) { j["puzzles"][0]["reward_type"] = "key"; }},
      {"puzzle reward of nothing", [](nlohmann::json& j) { j["puzzles"][0]["reward_quantity"] = 0; }},
      {"special theme behind a level", [](nlohmann::json& j) { j["themes"][1]["open_level"] = 6; }},
      {"unlock level that is not a number",
       [](nlohmann::json& j) { j["themes"][2]["unlock_level"] = "2,4x,7,11"; }},
      {"unlock level with a sign", [](nlohmann::json& j) { j["themes"][2]["unlock_level"] = "2,+4,7,11"; }},
  };
  for (const auto& c : cases) {
    // Parsed afresh for each case, so that damage from an earlier case cannot cause the refusal
    // expected of a later one.
    auto j = nlohmann::json::parse(ShippedText());
    c.change(j);
    std::string error;
    EXPECT_FALSE(Catalogue::Parse(j.dump(), &error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
  }
}

}  // namespace
}  // namespace server
