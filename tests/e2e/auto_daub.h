// The auto-daub helper of the end-to-end rounds: after each frame it taps every cell of every card
// whose number has been called and which is not daubed yet, then presses BINGO! where it lit, as a
// quick player would. Cells in view are tapped through the driver (the event system, the hit test);
// a cell on a card page out of view is pressed through its button, as a player would after paging.
// A player model slows it down to a person: a reaction time from seeing a call (a lit BINGO!, a
// power-up offer) to the tap, a share of called cells never noticed, and whether offers are taken.
#pragma once

#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <tuple>

#include "engine/driver/driver.h"
#include "engine/node.h"
#include "game/core/game.h"

namespace e2e_test {

struct PlayerModel {
  float reaction = 0;         // seconds of virtual time from seeing something to tapping it
  double miss_rate = 0;       // chance that a called cell is never daubed
  bool use_powerups = false;  // tap the power-up offer when one shows
  uint64_t seed = 1;          // the model's own generator (misses)
};

class AutoDaub {
 public:
  AutoDaub(game::Game& game, engine::Driver& driver, PlayerModel model = {})
      : _game(game), _driver(driver), _model(model), _random(model.seed) {}

  // One pass over the cards; returns the presses made.
  int Pass();

  int taps = 0;            // cells and BINGO! buttons tapped on screen
  int offscreen = 0;       // pressed through the button: the card page was out of view
  int bingo_presses = 0;   // BINGO! buttons pressed
  int missed = 0;          // called cells the model chose never to daub
  int powerup_taps = 0;    // power-up offers tapped
  std::string last_error;  // a tap the driver refused although the node was reachable

 private:
  void Press(engine::Node& node);
  // Whether the thing `key` names, first seen now or earlier, has waited out the reaction time.
  bool Ready(const std::tuple<const void*, int32_t, int32_t>& key);

  game::Game& _game;
  engine::Driver& _driver;
  PlayerModel _model;
  std::mt19937_64 _random;
  // When each cell, BINGO! button (y < 0) or offer (its node) was first seen this round; a missed
  // cell is kept at a negative time.
  std::map<std::tuple<const void*, int32_t, int32_t>, double> _seen;
};

}  // namespace e2e_test
