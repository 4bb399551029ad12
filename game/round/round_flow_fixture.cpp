/*
 * Drives a round under test: a game is booted into a room, a start is pressed and answered, and
 * frames are stepped until the wanted state shows. InRoom must run first, since it sets `game`,
 * which StartRound, BallNumbers and ChipCounter use unchecked. The records in Statics outlive a
 * test and are therefore cleared on both sides of it.
 */
#include "game/round/round_flow_fixture.h"

#include "engine/render/resources.h"
#include "engine/render/text.h"
#include "engine/scene.h"
#include "game/round/round_scenario.h"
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
  // The game goes down first, while the shared records and loaded resources still exist.
  GameFixture::TearDown();
  Statics::ThemeData.reset();
  Statics::RoundConfigData.reset();
  Statics::UserRoundData.reset();
  Statics::RoundData.reset();
  engine::Resources::Instance().Clear();
}

Game& RoundFlowFixture::InRoom(int32_t theme, int64_t chips) {
  game = &Boot();  // the server check stays unanswered
  Step();
  EnterRoom(*game, theme, chips);
  Step();
  return *game;
}

std::string RoundFlowFixture::StartAnswer(int64_t chips, bool config) {
  return StartRoundAnswer(chips, config);
}

void RoundFlowFixture::StartRound(int32_t cards) {
  const auto& theme = (*Statics::ThemeData)[game->_theme];
  int64_t cost =
      theme.type == 1 ? static_cast<int64_t>(cards) * game->_bet : static_cast<int64_t>(cards) * theme.cost;
  // Scripted before the press, with the balance already reduced: 3 cards at 2 chips out of 100
  // answer with 94.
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
  // Adding 0.5 rounds to the nearest frame, so 0.33 s (19.8 frames) runs 20.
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
  // The match must start the address, and the "?" keeps longer paths from counting.
  for (const auto& sent : _transport.SentRequests())
    if (sent.url.find(std::string(TEST_SERVER) + path + "?") == 0) ++count;
  return count;
}

int64_t RoundFlowFixture::ChipCounter() const {
  // -1 tells a missing counter from one that shows 0.
  if (game->texts_chip.empty() || !game->texts_chip[0]) return -1;
  return game->texts_chip[0]->Current();
}

}  // namespace game::testing
