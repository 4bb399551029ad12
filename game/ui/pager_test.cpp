/*
 * Checks the pagers from plain geometry up to whole gestures. The geometry test calls the
 * functions directly; the others build a scene in an engine, act on it with clicks, pointer events
 * or placed tiles, step it at 60 frames a second and read back targets, positions and scales.
 * PagerFixture supplies the view and the helpers, and two fixtures built on it add a sideways
 * lobby pager with 380 between pages and an up-down card pager with 400.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/audio/audio_device.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/audio_test_util.h"
#include "engine/button.h"
#include "engine/engine.h"
#include "engine/render/image.h"
#include "engine/view.h"
#include "engine/widgets/scroll_area.h"
#include "game/ui/page.h"
#include "game/ui/pager_geometry.h"
#include "game/ui/paging.h"
#include "game/ui/paging_vertical.h"
#include "platform/testing/temp_folder.h"

namespace game {
namespace {

constexpr float FRAME = 1.0f / 60;

TEST(PagerGeometry, PagePositionsCentringAndRounding) {
  using pager::Axis;
  // The lobby: 5 themes, width 190, so 380 between centres.
  for (int i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(pager::PagePosition(Axis::Sideways, 5, i, 380), -760 + 380 * i);
  // Page 2 sits at -760 + 380 = -380, so the strip moves the opposite way, to 380.
  EXPECT_FLOAT_EQ(pager::CentringPosition(Axis::Sideways, 5, 2, 380), 380);
  // Up and down page 1 is on top, and centring it moves the strip down.
  EXPECT_FLOAT_EQ(pager::PagePosition(Axis::UpDown, 3, 0, 400), 400);
  // Page 1 sits at 400 above the centre, hence the negative strip position.
  EXPECT_FLOAT_EQ(pager::CentringPosition(Axis::UpDown, 3, 1, 400), -400);
  // Halfway between pages: halves go to the even page.
  EXPECT_EQ(pager::CurrentPage(Axis::Sideways, 5, 190, 380), 2);   // 2.5
  // Half-spacings are -190 / 190 = -1, so the value is (4 + 1) / 2 + 1 = 3.5, and the even
  // neighbour is 4.
  EXPECT_EQ(pager::CurrentPage(Axis::Sideways, 5, -190, 380), 4);  // 3.5
  // (0 + 2) / 2 + 1 = 2: a strip at the origin shows the middle of three pages.
  EXPECT_EQ(pager::CurrentPage(Axis::UpDown, 3, 0, 400), 2);
  // Settling after a drag: the lower page wins a tie.
  EXPECT_EQ(pager::NearestPage(Axis::Sideways, 5, -190, 380), 3);
  // Page 1 centres at 760, the highest position of the five, so a strip dragged beyond it settles
  // there.
  EXPECT_EQ(pager::NearestPage(Axis::Sideways, 5, 5000, 380), 1);
}

// Members are initialised in the order they are declared, so the engine has to stay ahead of the
// scene reference, and the scene ahead of the view.
struct PagerFixture : ::testing::Test {
  engine::Engine engine;
  engine::Scene& scene = engine.GetScene();
  engine::Node& view = scene.CreateNode("MainView");

  void SetUp() override {
    view.AddComponent<engine::View>(10);
    view.SetAnchors({0, 0}, {1, 1});
    view.SetSizeDelta({0, 0});
  }
  void Run(float seconds) {
    // Adding 0.5 rounds to the nearest whole frame, so that float error cannot drop one: 1.5 s
    // runs 90 steps and 0.1 s runs 6.
    for (int i = 0; i < static_cast<int>(seconds / FRAME + 0.5f); ++i) engine.Step(FRAME);
  }
  engine::Button& MakeButton(const char* name, engine::Vec2 at) {
    engine::Node& n = scene.CreateNode(name, &view);
    n.SetSizeDelta({60, 60});
    n.SetLocalPosition(at);
    n.AddComponent<engine::Image>();
    return n.AddComponent<engine::Button>();
  }
  std::vector<engine::Ref<engine::Node>> Tiles(int count, const char* prefix) {
    std::vector<engine::Ref<engine::Node>> items;
    for (int i = 0; i < count; ++i) {
      // Made without a parent, because the pager moves the tiles into its own strip when it is
      // given them.
      engine::Node& tile = scene.CreateNode(prefix + std::to_string(i + 1));
      tile.SetSizeDelta({300, 300});
      tile.AddComponent<engine::Image>();
      tile.AddComponent<engine::Button>();
      items.emplace_back(tile);
    }
    return items;
  }
  // Steps the engine after each move but not after the release, so a test can read the chosen
  // target before a glide frame has moved the strip.
  void Drag(engine::Vec2 from, engine::Vec2 to) {
    auto& events = scene.Events();
    events.PointerDown(from);
    events.PointerMove(from + (to - from) * 0.5f);
    engine.Step(FRAME);
    events.PointerMove(to);
    engine.Step(FRAME);
    events.PointerUp(to);
  }
};

struct LobbyPager : PagerFixture {
  engine::Node* pagerNode = nullptr;
  engine::Node* content = nullptr;
  Paging* paging = nullptr;
  engine::Button* prev = nullptr;
  engine::Button* next = nullptr;

  void SetUp() override {
    PagerFixture::SetUp();
    pagerNode = &scene.CreateNode("Theme List", &view);
    pagerNode->SetSizeDelta({1136, 400});
    auto& scroll = pagerNode->AddComponent<engine::ScrollArea>();
    scroll.SetVertical(false);
    // Has to exist before InitPages, as the pager takes its element's first child for the strip.
    content = &scene.CreateNode("Content", pagerNode);
    content->SetSizeDelta({1136, 400});
    paging = &pagerNode->AddComponent<Paging>();
    prev = &MakeButton("Prev", {-520, -250});
    next = &MakeButton("Next", {520, -250});
    paging->InitPages(190, prev, next, true);
  }
};

TEST_F(LobbyPager, TilesSitOnePageApartAndAdjustJumpsWithTheButtonsAtTheEnds) {
  auto tiles = Tiles(5, "Theme ");
  paging->SetPages(tiles, 1);
  // A quarter of the width 190, which is below the cap of 100.
  EXPECT_FLOAT_EQ(paging->Threshold(), 47.5f);
  for (int i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(tiles[i]->GetLocalPosition().x, -760 + 380 * i);
  // Comes to 2656: the outer tile centres are 1520 apart, and 568, half the pager, is left on
  // either side.
  EXPECT_FLOAT_EQ(content->GetSize().x, 1136 - 380 + 5 * 380);
  // Page 1 sits at -760 in the strip, so the strip stands at 760 to centre it.
  EXPECT_FLOAT_EQ(content->GetLocalPosition().x, 760);
  EXPECT_FALSE(prev->IsInteractable());
  EXPECT_TRUE(next->IsInteractable());

  paging->Adjust(2);
  EXPECT_FLOAT_EQ(content->GetLocalPosition().x, 380);
  EXPECT_EQ(paging->CurrentPage(), 2);
  EXPECT_TRUE(prev->IsInteractable());
  paging->MovePages(9);  // no further than the last
  EXPECT_FLOAT_EQ(content->GetLocalPosition().x, -760);
  EXPECT_FALSE(next->IsInteractable());

  // Fewer pages keep the current one when it still exists.
  paging->ChangePages(3, 0);
  // The strip stood on page 5, which is gone, so the last of the three remaining pages becomes
  // current.
  EXPECT_EQ(paging->CurrentPage(), 3);
  EXPECT_FLOAT_EQ(content->GetLocalPosition().x, -380);
}

TEST_F(LobbyPager, ButtonsGlideOnePageAndDoNothingAtTheEnds) {
  paging->SetPages(Tiles(3, "Theme "), 1);
  // Page 1 is already centred, so there is no page to go back to and no glide may start.
  prev->Click();
  EXPECT_FALSE(paging->IsGliding());
  next->Click();
  EXPECT_TRUE(paging->IsGliding());
  EXPECT_EQ(paging->Target(), 2);
  // Long enough to settle: with a sixth of the gap closed per frame, 380 shrinks below the 0.005
  // snap distance after about 62 frames, and this runs 90.
  Run(1.5f);
  EXPECT_FALSE(paging->IsGliding());
  EXPECT_FLOAT_EQ(content->GetLocalPosition().x, 0);
  EXPECT_TRUE(prev->IsInteractable());
  next->Click();
  // The button follows the target page and not the strip, which has yet to move.
  EXPECT_FALSE(next->IsInteractable());  // heading for the last page
  Run(1.5f);
  EXPECT_EQ(paging->CurrentPage(), 3);
  paging->NextPage(false);
  EXPECT_FALSE(paging->IsGliding());

  // One page: neither way moves.
  paging->SetPages(Tiles(1, "Solo "), 1);
  Run(0.1f);
  paging->NextPage(false);
  paging->PrevPage(false);
  EXPECT_FALSE(paging->IsGliding());
  // A single page sits at the strip's centre, so centring it leaves the strip at 0.
  EXPECT_FLOAT_EQ(content->GetLocalPosition().x, 0);
}

TEST_F(LobbyPager, QuickDragPastTheThresholdTurnsAPageAndAShortOneSettlesBack) {
  auto tiles = Tiles(5, "Theme ");
  paging->SetPages(tiles, 1);
  int clicks = 0;
  tiles[0]->GetComponent<engine::Button>()->AddOnClick([&] { ++clicks; });
  Run(0.1f);

  Drag({0, 0}, {-120, 0});  // starts on the first tile: a drag, not a click
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(paging->DragTimer(), 0);  // the strip was at rest: the counter never moved
  // 120 to the left is past the threshold of 47.5 and the counter is below 30, so the release
  // turns one page forward.
  EXPECT_EQ(paging->Target(), 2);
  Run(1.5f);
  EXPECT_FLOAT_EQ(content->GetLocalPosition().x, 380);

  Drag({0, 0}, {-40, 0});
  // 40 stays under the threshold, so the nearest page decides, and near 340 that is page 2 at 380.
  EXPECT_EQ(paging->Target(), 2);
  Run(1.5f);
  EXPECT_FLOAT_EQ(content->GetLocalPosition().x, 380);

  Drag({0, 0}, {200, 0});  // to the right: back one page
  EXPECT_EQ(paging->Target(), 1);
  Run(1.5f);
  EXPECT_FLOAT_EQ(content->GetLocalPosition().x, 760);
  EXPECT_FALSE(prev->IsInteractable());
}

// The counter moves at the end of Update, past the early return for a strip that is not gliding,
// so it takes a drag and a glide at once to raise it.
TEST_F(LobbyPager, DragCounterGrowsOnlyOnGlidingFramesOfADrag) {
  paging->SetPages(Tiles(5, "Theme "), 1);
  auto& events = scene.Events();
  events.PointerDown({0, 0});
  events.PointerMove({-30, 0});
  ASSERT_TRUE(paging->IsDragging());
  // The drag's start had cleared the glide; the click sets a new one without ending the drag.
  next->Click();  // a glide begins while the finger is down
  engine.Step(FRAME);
  engine.Step(FRAME);
  engine.Step(FRAME);
  EXPECT_EQ(paging->DragTimer(), 3);
  events.PointerMove({-40, 0});  // every drag event stops the glide again
  EXPECT_FALSE(paging->IsGliding());
  engine.Step(FRAME);
  // With the glide stopped, the extra step returns early and adds nothing to the three counted
  // before.
  EXPECT_EQ(paging->DragTimer(), 3);
  events.PointerUp({-40, 0});
}

TEST_F(PagerFixture, CentreTileGrowsUpToOnePointTwoWhileItsViewShows) {
  engine::Node& tile = scene.CreateNode("Tile", &view);
  Page& page = tile.AddComponent<Page>();
  page.SetView(engine::Ref<engine::Node>(view));
  // Between 100 and 300, where a tile that is not yet centred stays that way.
  tile.SetLocalPosition({150, 0});
  engine.Step(FRAME);
  EXPECT_FALSE(page.IsCenter());
  EXPECT_EQ(tile.GetScale().x, 1);
  tile.SetLocalPosition({50, 0});
  engine.Step(FRAME);
  EXPECT_TRUE(page.IsCenter());
  // 1 + (100 - 50) / 500.
  EXPECT_FLOAT_EQ(tile.GetScale().x, 1.1f);
  tile.SetLocalPosition({0, 0});
  engine.Step(FRAME);
  EXPECT_FLOAT_EQ(tile.GetScale().x, 1.2f);
  tile.SetLocalPosition({250, 0});  // still centred, but too far to grow
  engine.Step(FRAME);
  EXPECT_TRUE(page.IsCenter());
  EXPECT_EQ(tile.GetScale().x, 1);
  tile.SetLocalPosition({0, 0});
  engine.Step(FRAME);
  // Past 300 the tile is released and its scale goes back to 1.
  tile.SetLocalPosition({350, 0});
  engine.Step(FRAME);
  EXPECT_FALSE(page.IsCenter());
  EXPECT_EQ(tile.GetScale().x, 1);

  // Hiding the view releases the tile (its Page keeps running on a node of its own here).
  engine::Node& other = scene.CreateNode("Other View");
  engine::Node& loose = scene.CreateNode("Loose Tile");
  Page& loosePage = loose.AddComponent<Page>();
  loosePage.SetView(engine::Ref<engine::Node>(other));
  engine.Step(FRAME);
  EXPECT_TRUE(loosePage.IsCenter());
  // The page asks the view's node whether it is shown, so the tile is released although it has not
  // moved.
  other.SetActive(false);
  engine.Step(FRAME);
  EXPECT_FALSE(loosePage.IsCenter());
  EXPECT_EQ(loose.GetScale().x, 1);
}

// An up-down pager turned by one arrow. Its tests tell the arrow's direction from the picture's
// rotation and count paging sounds through the audio device's records.
struct CardPager : PagerFixture {
  engine::Node* pagerNode = nullptr;
  engine::Node* content = nullptr;
  engine::Node* arrow = nullptr;
  engine::Node* picture = nullptr;
  PagingVertical* paging = nullptr;
  platform::testing::TempFolder folder{"pager"};
  std::filesystem::path wav;

  void SetUp() override {
    PagerFixture::SetUp();
    pagerNode = &scene.CreateNode("Card Panel", &view);
    pagerNode->SetSizeDelta({600, 400});
    auto& scroll = pagerNode->AddComponent<engine::ScrollArea>();
    scroll.SetHorizontal(false);
    content = &scene.CreateNode("Content", pagerNode);
    content->SetSizeDelta({600, 400});
    paging = &pagerNode->AddComponent<PagingVertical>();
    arrow = &scene.CreateNode("Arrow", &view);
    arrow->SetSizeDelta({60, 60});
    arrow->SetLocalPosition({400, 0});
    arrow->AddComponent<engine::Image>();
    arrow->AddComponent<engine::Button>();
    // The tests expect rotation 0 while the arrow leads forward and 180 while it leads back.
    picture = &scene.CreateNode("Arrow Image", arrow);
    paging->InitPages(400, arrow, false);
    // The paging sound, from a file of our own so that the device records it.
    wav = folder / "paging.wav";
    engine::testing_audio::WriteWav(wav, 0.1f);
    // The fixture adds no AudioSource itself and uses the result unchecked, so the pager's element
    // must carry one by now.
    pagerNode->GetComponent<engine::AudioSource>()->SetClip(wav.string());
    // Makes Sounds count from zero in each test.
    engine::AudioDevice::Current().ClearRecords();
  }
  size_t Sounds() const { return engine::AudioDevice::Current().Records().size(); }
  void ClickArrow() { arrow->GetComponent<engine::Button>()->Click(); }
};

TEST_F(CardPager, ArrowTurnsForwardFromTheFirstPageAndBackFromTheLast) {
  auto pages = Tiles(3, "Cards ");
  paging->SetPages(pages, 1);
  EXPECT_TRUE(paging->IsArrow());
  EXPECT_TRUE(arrow->IsActiveSelf());
  EXPECT_FLOAT_EQ(pages[0]->GetLocalPosition().y, 400);
  // The third page sits as far below the centre as the first sits above it.
  EXPECT_FLOAT_EQ(pages[2]->GetLocalPosition().y, -400);
  EXPECT_FLOAT_EQ(content->GetSize().y, 400 - 400 + 3 * 400);
  // The strip goes down by 400 to bring the top page to the centre.
  EXPECT_FLOAT_EQ(content->GetLocalPosition().y, -400);
  EXPECT_EQ(picture->GetRotation(), 0);

  ClickArrow();
  EXPECT_EQ(paging->Target(), 2);
  // Page 2 of 3 is at neither end, so turning to it stays silent.
  EXPECT_EQ(Sounds(), 0u);
  // No frame has run since the last click, so the arrow has to go on from the target page and not
  // from where the strip stands.
  ClickArrow();
  EXPECT_EQ(paging->Target(), 3);
  EXPECT_EQ(Sounds(), 1u);  // reaching the last page
  EXPECT_EQ(picture->GetRotation(), 180);
  Run(1.5f);
  EXPECT_FLOAT_EQ(content->GetLocalPosition().y, 400);

  // The two clicks go from page 3 through 2 to 1, and just the arrival at the end adds a sound.
  ClickArrow();
  ClickArrow();
  EXPECT_EQ(paging->Target(), 1);
  EXPECT_EQ(Sounds(), 2u);
  EXPECT_EQ(picture->GetRotation(), 0);
  ClickArrow();
  EXPECT_EQ(paging->Target(), 2);  // forward again

  bool soundOn = false;  // the game's sound setting, handed in
  paging->SetSoundEnabled([&] { return soundOn; });
  ClickArrow();
  EXPECT_EQ(paging->Target(), 3);
  // Page 3 is an end again, but with the setting off the count stays where it was.
  EXPECT_EQ(Sounds(), 2u);
  // Changing the captured variable is enough, because the pager asks the function again when a
  // sound is due.
  soundOn = true;
  // Back from page 3 through 2 to 1, which adds the third sound.
  ClickArrow();
  ClickArrow();
  EXPECT_EQ(Sounds(), 3u);
}

TEST_F(CardPager, SinglePageHidesTheArrowAndADragUpTurnsToTheNextPage) {
  paging->SetPages(Tiles(1, "Cards "), 1);
  EXPECT_FALSE(paging->IsArrow());
  EXPECT_FALSE(arrow->IsActiveSelf());
  // There is no second page, so the target has to stay at 1.
  paging->NextPage();
  EXPECT_EQ(paging->Target(), 1);

  paging->SetPages(Tiles(2, "More "), 1);
  EXPECT_TRUE(arrow->IsActiveSelf());
  Run(0.1f);
  Drag({0, 0}, {0, 150});  // the strip moves up: the lower page comes into view
  // The threshold is min(0.25 * 400, 100) = 100, and a drag of 150 passes it.
  EXPECT_EQ(paging->Target(), 2);
  EXPECT_EQ(picture->GetRotation(), 180);
  EXPECT_GE(Sounds(), 1u);
  Run(1.5f);
  // Of two pages the second sits at -200, so the strip rests at 200.
  EXPECT_FLOAT_EQ(content->GetLocalPosition().y, 200);

  size_t before = Sounds();
  Drag({0, 0}, {0, -60});  // short: settles back on page 2, no sound
  // 60 is under the threshold of 100, and near 140 the strip is closer to page 2 at 200 than to
  // page 1 at -200.
  EXPECT_EQ(paging->Target(), 2);
  EXPECT_EQ(Sounds(), before);
  Run(1.5f);
  EXPECT_FLOAT_EQ(content->GetLocalPosition().y, 200);
}

}  // namespace
}  // namespace game
