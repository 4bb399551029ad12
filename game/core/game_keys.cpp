// Game: what the keyboard's back key does on each screen.
#include "engine/button.h"
#include "engine/node.h"
#include "engine/scene.h"
#include "game/core/game.h"
#include "game/ui/popup.h"

namespace game {

namespace {

// Presses the screen's own button at `path` under `view`, as a tap would; false when it is not there.
bool PressButton(engine::Node* view, const char* path) {
  engine::Node* node = view ? view->Find(path) : nullptr;
  auto* button = node && node->IsActiveInHierarchy() ? node->GetComponent<engine::Button>() : nullptr;
  if (!button || !button->IsInteractable()) return false;
  button->Click();
  return true;
}

}  // namespace

void Game::OnBackKey() {
  if (loadingView && loadingView->IsActiveSelf()) return;  // an answer is awaited: nothing to leave
  if (Popup::Back(GetScene())) return;
  if (currentView && currentView == themeView) {
    if (!PressButton(themeView.Get(), "Base/Back Button")) PressButton(themeView.Get(), "Base/Back To Main");
  } else if (currentView && currentView == gameView) {
    PressButton(gameView.Get(), "Theme Base/Pause Button");
  }
}

}  // namespace game
