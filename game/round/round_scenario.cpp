/*
 * Builds the fixed starting point of the round tests: a catalogue of two rooms, an account
 * standing in one of them, and the JSON text that answers a round start. EnterRoom installs what
 * SampleThemes returns, and its order matters: catalogue and account must be in place before the
 * lobby and the room are opened from them.
 */
#include "game/round/round_scenario.h"

#include "game/core/game.h"
#include "game/round/statics.h"

namespace game::testing {

std::shared_ptr<std::vector<protocol::ThemeData>> SampleThemes() {
  auto themes = std::make_shared<std::vector<protocol::ThemeData>>();
  themes->push_back({.theme_id = 1,
                     .open_level = 1,
                     .theme_name = "carnival",
                     .type = 1,
                     .addon_chip = 3,
                     .addon_coin = 3,
                     .addon_exp = 3,
                     .addon_chest = 1,
                     .addon_key = 1,
                     .addon_collection = 2});
  themes->push_back({.theme_id = 3,
                     .open_level = 1,
                     .unlock_level = "2,4,7,11",
                     .theme_name = "meadow",
                     .type = 0,
                     .cost = 2,
                     .addon_chip = 3,
                     .addon_coin = 3,
                     .addon_exp = 4,
                     .addon_chest = 1,
                     .addon_key = 1,
                     .addon_collection = 1,
                     .payout_chip = 6,
                     .payout_coin = 20});
  // Turns "2,4,7,11" into the levels that open 5, 6, 7 and 8 cards, so the level 1 account of
  // EnterRoom finds all four locked.
  for (auto& theme : *themes) theme.card_level = Game::GetUnlockLevel(theme.unlock_level.value_or(""));
  return themes;
}

void EnterRoom(Game& game, int32_t theme, int64_t chips) {
  game.EndLoading();
  auto themes = SampleThemes();
  game._themeData = themes;
  // Game and Statics share one array, so a change through either is seen by both.
  Statics::ThemeData = themes;
  game._userData = protocol::UserData{.user_id = 7, .level = 1, .coin = 5000, .chip = chips};
  game._userData->SetPowerups();
  game.OpenGame();
  game.OpenTheme(theme);
}

std::string StartRoundAnswer(int64_t chips, bool config) {
  std::string body = R"({"result":1,"user_packet":{"user_id":7,"level":1,"chip":)" + std::to_string(chips) +
                     R"(,"coin":5000})";
  if (config)
    body +=
        R"(,"round_config_packet":{"chip_cell":1,"coin_cell":10,"exp_cell":5,"key_cell":1,"chest_cell":1,)"
        R"("piece_cell":1,"chest_coin_max":80,"chest_coin_min":20,"chest_chip":5,"chest_exp":20,)"
        R"("chest_key":1,"chest_piece":2})";
  // This brace closes the outer object, which is why the optional part begins with a comma.
  return body + "}";
}

}  // namespace game::testing
