// Game: the event offer and the news, each a picture from the game server with buttons over it,
// and the picture download with its file cache. The records are taken when their answer arrives:
// a later answer that clears them cannot drop the announcement, nor make an offer read a cleared
// record.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <string>
#include <utility>

#include "engine/node.h"
#include "engine/render/image.h"
#include "engine/render/sprite.h"
#include "engine/render/text.h"
#include "engine/render/texture.h"
#include "game/core/game.h"
#include "game/shop/iap_manager.h"
#include "game/ui/place.h"
#include "platform/device/device.h"
#include "platform/device/image_codec.h"
#include "platform/http/http_await.h"
#include "protocol/requests.h"

namespace game {

namespace {

// Covers the view with a black image of the given opacity and returns it as the root of the popup:
// picture, buttons and labels hang below it, so destroying this one node takes the whole popup
// down.
engine::Node& Backdrop(Game& game, engine::Node& view, const std::string& name, float alpha) {
  return Place(
      Game::CreateImage(name, "", {game.S_WIDTH, game.S_HEIGHT + 2}, engine::Color(0, 0, 0, alpha), 0), view,
      {0, 0});
}

// The picture at its native size on `backdrop`, `below` units under the window position.
engine::Node& Picture(Game& game, engine::Node& backdrop, const std::shared_ptr<engine::Texture>& texture,
                      float below) {
  // The node takes the texture's pixel counts as its size in units, so a 600 x 400 texture gives a
  // 600 x 400 node with no scaling to the screen.
  auto sprite = engine::Sprite::FromTexture(texture);
  const engine::Vec2 size{static_cast<float>(texture->Width()), static_cast<float>(texture->Height())};
  return Place(Game::CreateSpriteImage("Image", sprite, size, 0), backdrop,
               {game.W_POSITION.x, game.W_POSITION.y - below});
}

// The text box is given apart from the button's own size and may exceed it: the offers use a 220 x
// 70 box on a 210 x 64 button.
void OfferLabel(engine::Node& button, const std::string& text, engine::Vec2 box) {
  engine::Node& label = Place(
      Game::CreateLabel(Game::BUTTON_FONT, text, 35, engine::Color::White(), box, 4, 1), button, {0, 0});
  label.GetComponent<engine::Text>()->SetOutline({engine::Color(0, 0, 0, 0.3f), {1, -1}});
}

// The close button at the picture's upper right corner: destroys the backdrop with all on it.
void CloseButton(Game& game, engine::Node& picture, engine::Node& backdrop) {
  const engine::Vec2 size = picture.GetSize();
  // The offset is taken from the picture's middle: a 600 x 400 picture puts the button at (280,
  // 180), 20 units in from both edges.
  Place(Game::CreateSpriteButton(
            "Close", "bt_close", {0, 0},
            [self = engine::Ref<Game>(&game), root = engine::Ref<engine::Node>(backdrop)] {
              if (!self || !root) return;
              self->PlaySound(self->closeSound, 0.3f, 0);
              root->Destroy();
            },
            1),
        picture, {size.x / 2 - 20, size.y / 2 - 20});
}

}  // namespace

// The name is 16 hex digits and an extension, and GetImage picks its encoder by that extension.
// Only an address ending in "png", in either case, gives ".png"; "jpeg", or a query after the file
// name, gives ".jpg". The hash itself is case-sensitive.
std::string Game::ImageCacheName(const std::string& url) {
  uint64_t hash = 14695981039346656037ull;  // FNV-1a over the whole address
  for (unsigned char c : url) hash = (hash ^ c) * 1099511628211ull;
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
  // An address under three characters is taken whole, as size() - 3 would wrap around.
  std::string tail = url.size() >= 3 ? url.substr(url.size() - 3) : url;
  std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return std::tolower(c); });
  return std::string(hex) + (tail == "png" ? ".png" : ".jpg");
}

// Runs the callback only with a decoded texture; on a failed download or decode it ends the
// loading state instead. The arguments are taken by value because the coroutine outlives the
// caller's expressions.
engine::Routine Game::GetImage(std::string url,
                               std::function<void(std::shared_ptr<engine::Texture>)> callback) {
  engine::Ref<Game> self(this);
  platform::HttpResponse response = co_await platform::HttpGet(Transport(), url);
  // The game may have gone during the wait, so no member is touched before this check.
  if (!self) co_return;
  // The body is decoded twice: into pixels for the cache file and into a texture for display. The
  // texture is tried only when the first decode worked, so past the check below the image holds a
  // value.
  auto image = response.Succeeded()
                   ? platform::ImageCodec::Decode(std::span<const uint8_t>(
                         reinterpret_cast<const uint8_t*>(response.body.data()), response.body.size()))
                   : std::nullopt;
  auto texture = image ? engine::Texture::Decode(response.body.data(), response.body.size()) : nullptr;
  if (!texture) {
    EndLoading();
    co_return;
  }
  const std::string name = ImageCacheName(url);
  const auto bytes = name.ends_with(".png") ? platform::ImageCodec::EncodePng(*image)
                                            : platform::ImageCodec::EncodeJpeg(*image);
  std::error_code code;
  // The error code overload keeps a failed directory creation from throwing, and a stream that
  // cannot open drops the write silently. The callback still gets its picture either way.
  std::filesystem::create_directories(Device().CacheDirectory(), code);
  std::ofstream(Device().CacheDirectory() / name, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (callback) callback(std::move(texture));
}

// The event button stays hidden until an offer has arrived, and for good when there is no user
// data.
void Game::CheckEvent() {
  if (eventButton) eventButton->SetActive(false);
  if (!_userData) return;
  SendRequest(protocol::requests::GetEvent(_userData->user_id),
              [self = engine::Ref<Game>(this)](int32_t result, const std::string&) {
                if (!self) return;
                if (result <= 0 || !self->_eventData) {
                  self->EndLoading();
                  return;
                }
                // Shown before the download starts, so the button remains even if the picture
                // fails to load.
                if (self->eventButton) self->eventButton->SetActive(true);
                protocol::EventData event = *self->_eventData;
                self->GetNode().StartRoutine(self->GetImage(
                    event.url.value_or(""), [self, event](std::shared_ptr<engine::Texture> texture) {
                      if (self) self->ShowEvent(std::move(texture), event);
                    }));
              });
}

// Loading ends before the checks, so every early return leaves it ended too.
void Game::ShowEvent(std::shared_ptr<engine::Texture> texture, const protocol::EventData& event) {
  EndLoading();
  const auto& ids = event.product_id;
  if (!ids || ids->empty() || !texture || !currentView) return;
  engine::Node& backdrop = Backdrop(*this, *currentView, "Black Screen", 0.5f);
  engine::Node& picture = Picture(*this, backdrop, texture, 35);
  // A button needs an entry in all four lists, so the shortest decides: 3 ids, 3 prices, 2
  // positions and 3 texts give 2 buttons. A missing list counts as 0, leaving just the picture and
  // its close button. The prices serve only this count.
  const size_t count = std::min({ids->size(), event.product_price ? event.product_price->size() : 0,
                                 event.button_position ? event.button_position->size() : 0,
                                 event.button_text ? event.button_text->size() : 0});
  for (size_t i = 0; i < count; ++i) {
    const protocol::Position at = (*event.button_position)[i];
    // Positions are relative to the picture. Pressing an offer leaves the popup open.
    engine::Node& button = Place(
        CreateSpriteButton(
            "Button", "bt_blue", {210, 64},
            [self = engine::Ref<Game>(this), id = (*ids)[i]] {
              if (!self) return;
              if (!self->_iapManager) {
                self->ShowAlert(self->currentView, "Purchase Failed", "Purchasing is not available now.",
                                "TRY LATER", nullptr, false, false);
              } else if (self->isPurchasing) {
                self->ShowAlert(self->currentView, "Purchasing", "Purchase is still processing.", "TRY LATER",
                                nullptr, false, false);
              } else {
                // While this is set, another press on an offer gets the "Purchasing" alert rather
                // than a second purchase.
                self->isPurchasing = true;
                self->_iapManager->PurchaseProduct(id, [self](int32_t code, const std::string& message) {
                  if (self) self->ResultPurchase(code, message);
                });
              }
            },
            1),
        picture, {at.x, at.y});
    OfferLabel(button, (*event.button_text)[i], {220, 70});
  }
  CloseButton(*this, picture, backdrop);
}

void Game::CheckNews() {
  if (!_userData) return;
  SendRequest(protocol::requests::GetNews(_userData->user_id),
              [self = engine::Ref<Game>(this)](int32_t result, const std::string&) {
                if (!self) return;
                // Loading ends with the answer, before the picture is fetched, whereas CheckEvent
                // leaves it to ShowEvent or a failure.
                self->EndLoading();
                if (result <= 0 || !self->_newsData) return;
                protocol::NewsData news = *self->_newsData;
                self->GetNode().StartRoutine(self->GetImage(
                    news.url.value_or(""), [self, news](std::shared_ptr<engine::Texture> texture) {
                      if (self) self->ShowNews(std::move(texture), news);
                    }));
              });
}

void Game::ShowNews(std::shared_ptr<engine::Texture> texture, const protocol::NewsData& news) {
  if (!news.url || !texture || !currentView) return;
  engine::Node& backdrop = Backdrop(*this, *currentView, "Black Screen", 0.5f);
  engine::Node& picture = Picture(*this, backdrop, texture, 35);
  engine::Node& button = Place(
      CreateSpriteButton(
          "Button", "bt_blue", {200, 60},
          [self = engine::Ref<Game>(this), root = engine::Ref<engine::Node>(backdrop), target = news.target] {
            if (!self || !root) return;
            self->PlaySound(self->closeSound, 0.3f, 0);
            root->Destroy();
            // Targets 1 to 4 open that shop tab; others, such as 0 or 5, only close the news. The
            // shop goes on the current view, since the backdrop has just been destroyed.
            if (target >= 1 && target <= 4) self->ShowShop(self->currentView, target);
          },
          1),
      picture, {news.button_position.x, news.button_position.y});
  // News without a button text still gets its button, with an empty label.
  OfferLabel(button, news.button_text.value_or(""), {200, 50});
  CloseButton(*this, picture, backdrop);
}

}  // namespace game
