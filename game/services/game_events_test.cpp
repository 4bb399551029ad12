// The event offer and the news: records taken when their answer arrives, the offer buttons, the
// news button's shop tab, and the picture cache's file names; scripted transport, virtual clock.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/button.h"
#include "engine/node.h"
#include "game/core/game.h"
#include "game/core/game_test_fixture.h"
#include "platform/device/device.h"
#include "platform/device/image_codec.h"

namespace game {
namespace {

// Takes the event and news popups from a guest login through a scripted answer and picture
// download to the buttons a player sees, then clicks those buttons and looks for the alert, the
// shop tab or the closed popup. A popup test steps 120 frames in the lobby, queues the answer and
// the picture, and only then asks for the event or news, because the transport answers from what
// was queued. Live drops nodes already being destroyed, so a closed popup doesn't count as shown.
// The cache name test needs no game.
class EventsTest : public testing::GameFixture {
 protected:
  Game& Lobby() { return LogInAsGuest(R"({"result":1,"user_packet":{"user_id":5,"chip":100,"coin":50}})"); }
  // Encodes a real picture, w * h * 4 bytes of RGBA all set to 200, so the popup code gets a body
  // it can decode.
  static std::string Png(int w, int h) {
    platform::RgbaImage image{w, h, std::vector<uint8_t>(static_cast<size_t>(w * h * 4), 200)};
    auto bytes = platform::ImageCodec::EncodePng(image);
    return {bytes.begin(), bytes.end()};
  }
  std::vector<engine::Node*> Live(const std::string& name) const {
    std::vector<engine::Node*> live;
    for (auto* node : FindAll(name))
      if (!node->IsDestroying()) live.push_back(node);
    return live;
  }
};

// Three products, prices and texts but two positions: the third offer is incomplete, so "$4.99"
// must not become a button.
constexpr const char* EVENT = R"({"result":1,"event_packet":{"url":"http://game.test/static/event_sale.png",
  "product_id":["com.quenvale.corvella.iap.event0","com.quenvale.corvella.iap.event1","com.quenvale.corvella.iap.event2"],
  "product_price":[0.99,2.99,4.99],"button_position":[{"x":-250,"y":-170},{"x":0,"y":-170}],
  "button_text":["$0.99","$2.99","$4.99"]}})";

TEST_F(EventsTest, EventShowsItsPictureWithOneButtonPerCompleteOfferEvenWhenALaterAnswerClearedIt) {
  Game& game = Lobby();
  StepFrames(120);
  AnswerNext("/user/getEvent", EVENT);
  // The half second of delay keeps the picture on its way while the record has already arrived,
  // which leaves room to clear the record in between.
  _transport.Expect("http://game.test/static/event_sale.png", platform::HttpResponse::Ok(Png(40, 20)), 0.5);
  game.CheckEvent();
  StepFrames(5);
  ASSERT_TRUE(game._eventData);
  // Another answer without an event arrives before the picture: the record is cleared.
  Request("/user/getNews", R"({"result":1})");
  EXPECT_FALSE(game._eventData);
  // By now _eventData is null, so the popup can come only from what was kept when the event's own
  // answer arrived.
  StepFrames(60);
  auto screens = Live("Black Screen");
  ASSERT_EQ(screens.size(), 1u);
  std::vector<std::string> labels;
  for (auto* button : Live("Button")) labels.push_back(Texts(*button).at(0));
  EXPECT_EQ(labels, (std::vector<std::string>{"$0.99", "$2.99"}));
  EXPECT_TRUE(std::filesystem::exists(_device->CacheDirectory() /
                                      Game::ImageCacheName("http://game.test/static/event_sale.png")));
  Live("Button")[0]->GetComponent<engine::Button>()->Click();  // no store in this run
  EXPECT_TRUE(AlertShown("Purchase Failed"));
  Live("Close")[0]->GetComponent<engine::Button>()->Click();
  StepFrames(2);
  EXPECT_TRUE(Live("Black Screen").empty());
}

TEST_F(EventsTest, AnEventWithoutOffersOrAFailedPictureShowsNothing) {
  Game& game = Lobby();
  StepFrames(120);
  // The picture succeeds here, so the empty product list alone has to keep the popup away. The
  // second half reverses this: complete offers with a 404 picture.
  AnswerNext("/user/getEvent",
             R"({"result":1,"event_packet":{"url":"http://game.test/e.png","product_id":[]}})");
  _transport.Expect("http://game.test/e.png", platform::HttpResponse::Ok(Png(4, 4)));
  game.CheckEvent();
  StepFrames(30);
  AnswerNext("/user/getEvent", EVENT);
  _transport.Expect("http://game.test/static/event_sale.png", platform::HttpResponse::Answer(404, ""));
  game.CheckEvent();
  StepFrames(30);
  // One check covers both halves, since nothing here would have closed a popup left by the first.
  EXPECT_TRUE(Live("Black Screen").empty());
}

TEST_F(EventsTest, NewsButtonOpensTheShopTabOnlyForTargetsOneToFour) {
  // 2 lies inside the range; 0 and 5 are its nearest neighbours outside.
  for (int32_t target : {2, 0, 5}) {
    SCOPED_TRACE(target);
    // The fixture is rebuilt for each target, so a popup or shop left by the previous one can't be
    // counted.
    TearDown();
    SetUp();
    Game& game = Lobby();
    StepFrames(120);
    AnswerNext("/user/getNews",
               R"({"result":1,"news_packet":{"url":"http://game.test/static/news_coins.png","target":)" +
                   std::to_string(target) +
                   R"(,"button_position":{"x":0,"y":-180},"button_text":"GET COINS"}})");
    _transport.Expect("http://game.test/static/news_coins.png", platform::HttpResponse::Ok(Png(8, 8)));
    game.CheckNews();
    StepFrames(30);
    auto buttons = Live("Button");
    ASSERT_EQ(buttons.size(), 1u);
    EXPECT_EQ(Texts(*buttons[0]).at(0), "GET COINS");
    // Counted before the click, so that a Shop node already in the lobby isn't taken for one
    // opened by the button.
    const size_t shopsBefore = Live("Shop").size();
    buttons[0]->GetComponent<engine::Button>()->Click();
    StepFrames(30);
    // The popup closes for all three targets, even when no shop follows.
    EXPECT_TRUE(Live("Black Screen").empty());
    EXPECT_EQ(Live("Shop").size() > shopsBefore, target == 2);
  }
}

TEST(ImageCacheName, NamesByTheWholeAddressAndKeepsThePngRule) {
  // Both addresses end in banner.png; naming by the last part alone would let one picture stand in
  // for the other.
  EXPECT_NE(Game::ImageCacheName("http://a.test/x/banner.png"),
            Game::ImageCacheName("http://b.test/y/banner.png"));
  EXPECT_EQ(Game::ImageCacheName("http://a.test/x/banner.png"),
            Game::ImageCacheName("http://a.test/x/banner.png"));
  EXPECT_TRUE(Game::ImageCacheName("http://a.test/pic.PNG").ends_with(".png"));
  EXPECT_TRUE(Game::ImageCacheName("http://a.test/pic.jpeg").ends_with(".jpg"));
  // An address ending in a slash has no file name to use, yet must still give a flat name: 16
  // characters plus a four-character extension.
  const std::string folder = Game::ImageCacheName("http://a.test/dir/");
  EXPECT_EQ(folder.find('/'), std::string::npos);
  EXPECT_EQ(folder.size(), 16u + 4u);
}

}  // namespace
}  // namespace game
