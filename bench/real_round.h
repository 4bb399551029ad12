#pragma once
// The real round screen for the benchmarks: a Game on the caller's scene with a scripted transport,
// the sample catalogue and account of game/round/round_scenario.h, a seeded generator, the asset
// manifest of the build and a settings store in a folder of its own. It starts rounds through the
// game's own start request and plays them with a quick auto-daub player. Only one may exist per
// process: the round's state (Statics, Game::isPlaying) is shared by every Game.

#include <cstdint>
#include <memory>

#include "engine/render/draw_context.h"
#include "engine/scene.h"

namespace game {
class Game;
}

namespace bench {

class RealRound {
 public:
  explicit RealRound(engine::Scene& scene);
  ~RealRound();
  RealRound(const RealRound&) = delete;
  RealRound& operator=(const RealRound&) = delete;

  game::Game& GetGame() { return *_game; }
  // Destroys the game with every root of the scene and the services it used; at the latest at exit.
  void End();

  // One frame as Engine::Step runs it (network pump included), without drawing.
  void Step(float dt);
  // Sends the start request for `cards` cards in the normal room and steps until play begins.
  bool StartRound(int32_t cards);
  // Steps until the round stops (its last ball is out and it ended), at most `seconds`.
  bool RunUntilOver(float seconds);
  // Steps until the room is shown again.
  bool RunUntilRoom(float seconds);

  // The auto-daub player taps every called number on every card; with `claim` it also presses
  // BINGO! when it lights. Runs after every Step.
  void SetAutoDaub(bool on, bool claim) { _daub = on, _claim = claim; }
  // Keeps the round at its busiest for as long as it is stepped: the table's bingos never run out
  // and a fresh shuffle follows the last ball.
  void KeepPlaying();

 private:
  void Daub();

  struct World;
  std::unique_ptr<World> _world;
  engine::Scene& _scene;
  game::Game* _game = nullptr;
  bool _daub = false, _claim = false, _keep = false;
};

}  // namespace bench
