// Game: profile pictures of social ids, drawn round. The cache keeps one JPEG file per plain digit
// id, so a name from the server never steers a path.
#include <filesystem>
#include <system_error>

#include "engine/render/image.h"
#include "engine/render/round_texture.h"
#include "engine/render/sprite.h"
#include "game/core/game.h"
#include "game/social/facebook_script.h"
#include "platform/paths.h"

namespace game {

namespace {

// Shows a social id's picture on an image, from the disk cache when it can and from the bridge
// otherwise. A cached file that loads ends the call at once. Otherwise the bridge's callback
// receives the texture later, saves it first if caching is on, and then shows it. Both ways end in
// ShowRound, which skips an empty image and keeps the present sprite when no round one can be
// made.
void ShowRound(const engine::Ref<engine::Image>& image, const std::shared_ptr<engine::Texture>& texture) {
  if (!image) return;
  if (auto sprite = engine::Sprite::FromTexture(engine::RoundTexture(texture))) image->SetSprite(sprite);
}

}  // namespace

void Game::LoadProfilePicture(engine::Ref<FacebookScript> bridge, const std::string& facebook_id,
                              engine::Ref<engine::Image> image, bool cache) {
  if (!FacebookScript::IsPlainId(facebook_id)) return;
  const std::filesystem::path folder = platform::CacheDirectory() / "profilepicture";
  const std::filesystem::path file = folder / facebook_id;
  std::error_code error;
  // With the error_code overload a failed check counts as no file instead of throwing. A file that
  // exists but does not load also falls through to the bridge, whose answer is saved to the same
  // path.
  if (cache && std::filesystem::is_regular_file(file, error)) {
    if (auto texture = engine::Texture::Load(file.string())) {
      ShowRound(image, texture);
      return;
    }
  }
  if (!bridge) return;
  bridge->FBProfilePicture(facebook_id,
                           [image, folder, file, cache](std::shared_ptr<engine::Texture> texture) {
                             if (cache) {
                               std::error_code ignored;
                               std::filesystem::create_directories(folder, ignored);
                               texture->SaveJpg(file.string());
                             }
                             ShowRound(image, texture);
                           });
}

}  // namespace game
