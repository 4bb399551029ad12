// The auto-daub helper of the end-to-end rounds: after each frame it taps every cell of every card
// whose number has been called and which is not daubed yet, then presses BINGO! where it lit, as a
// quick player would. Cells in view are tapped through the driver (the event system, the hit test);
// a cell on a card page out of view is pressed through its button, as a player would after paging.
#pragma once

#include "engine/driver/driver.h"
#include "engine/node.h"
#include "game/core/game.h"

namespace e2e_test {

class AutoDaub {
 public:
  AutoDaub(game::Game& game, engine::Driver& driver) : _game(game), _driver(driver) {}

  // One pass over the cards; returns the presses made.
  int Pass();

  int taps = 0;            // cells and BINGO! buttons tapped on screen
  int offscreen = 0;       // pressed through the button: the card page was out of view
  int bingo_presses = 0;   // BINGO! buttons pressed
  std::string last_error;  // a tap the driver refused although the node was reachable

 private:
  void Press(engine::Node& node);

  game::Game& _game;
  engine::Driver& _driver;
};

}  // namespace e2e_test
