#include "game/round/round_flow_fixture.h"

#include "engine/render/resources.h"
#include "engine/render/text.h"
#include "engine/scene.h"
#include "game/round/statics.h"
#include "game/ui/number.h"

namespace game::testing {

void RoundFlowFixture::SetUp() {
  GameFixture::SetUp();
  ASSERT_TRUE(
      engine::Resources::Instance().LoadManifest(std::string(CORVELLA_BINARY_DIR) + "/assets/manifest.json"));
  Statics::ThemeData.reset();
  Statics::RoundConfigData.reset();
  Statics::UserRoundData.reset();
  Statics::RoundData.reset();
}

void RoundFlowFixture::TearDown() {
  GameFixture::TearDown();
  Statics::ThemeData.reset();
  Statics::RoundConfigData.reset();
  Statics::UserRoundData.reset();
  Statics::RoundData.reset();
  engine::Resources::Instance().Clear();
}

Game& RoundFlowFixture::InRoom(int32_t theme, int64_t chips) {
  game = &Boot();
  game->EndLoading();  // the unanswered server check's overlay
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
  for (auto& t : *themes) t.card_level = Game::GetUnlockLevel(t.unlock_level.value_or(""));
  game->_themeData = themes;
  Statics::ThemeData = themes;
  game->_userData = protocol::UserData{.user_id = 7, .level = 1, .coin = 5000, .chip = chips};
  game->OpenGame();
  Step();
  game->OpenTheme(theme);
  Step();
  return *game;
}

std::string RoundFlowFixture::StartAnswer(int64_t chips, bool config) {
  std::string body =
      R"({"result":1,"user_packet":{"user_id":7,"chip":)" + std::to_string(chips) + R"(,"coin":5000})";
  if (config)
    body +=
        R"(,"round_config_packet":{"chip_cell":1,"coin_cell":10,"exp_cell":5,"key_cell":1,"chest_cell":1,"piece_cell":1})";
  return body + "}";
}

void RoundFlowFixture::StartRound(int32_t cards) {
  const auto& theme = (*Statics::ThemeData)[game->_theme];
  int64_t cost =
      theme.type == 1 ? static_cast<int64_t>(cards) * game->_bet : static_cast<int64_t>(cards) * theme.cost;
  AnswerNext("/play/startRound", StartAnswer(game->_userData->chip - cost));
  if (theme.type == 1) {
    game->_card = cards;
    game->OnPlay();
  } else {
    game->OnCard(cards);
  }
  for (int i = 0; i < 10 && !Shows("CountDown"); ++i) Step();
}

bool RoundFlowFixture::RunUntilPlaying(float seconds) {
  for (float t = 0; t < seconds && !Game::isPlaying; t += 1.0f / 60) Step();
  return Game::isPlaying;
}

void RoundFlowFixture::Run(float seconds) {
  int frames = static_cast<int>(seconds * 60 + 0.5f);
  StepFrames(frames);
}

std::vector<std::string> RoundFlowFixture::BallNumbers() const {
  std::vector<std::string> out;
  for (auto& ball : game->balls)
    if (ball)
      if (auto* number = ball->Find("Number"))
        out.push_back(number->GetComponent<engine::Text>()->GetString());
  return out;
}

size_t RoundFlowFixture::Sent(const std::string& path) const {
  size_t count = 0;
  for (const auto& sent : _transport.SentRequests())
    if (sent.url.find(std::string(TEST_SERVER) + path + "?") == 0) ++count;
  return count;
}

int64_t RoundFlowFixture::ChipCounter() const {
  if (game->texts_chip.empty() || !game->texts_chip[0]) return -1;
  return game->texts_chip[0]->Current();
}

}  // namespace game::testing
