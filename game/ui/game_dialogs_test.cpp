/*
 * Drives the alert, the confirmation and the bare popup frame in a booted game, pressing their
 * buttons and stepping frames to watch them grow, shrink and vanish. The fixture supplies a view
 * to open them in and two short sound clips, so that the audio device's records tell which sound
 * was played and how loudly. Most checks are about order and timing: when the callback runs, how
 * long the nodes outlive a press, and that a closing popup takes no second answer. Sixty frames
 * make one second here.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/audio/audio_device.h"
#include "engine/audio/audio_test_util.h"
#include "engine/button.h"
#include "engine/render/text.h"
#include "engine/scene.h"
#include "game/core/game_test_fixture.h"
#include "game/ui/popup.h"

namespace game {
namespace {

class DialogTest : public testing::GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    Boot();
    view = engine::Ref<engine::Node>(_game->CreateView("TestView", 30));
    // Sound clips of our own, so that the audio device records what the dialogs play.
    for (const char* name : {"button", "close"}) {
      // The file is named after the clip because Played gets its names back from the file stem.
      auto path = _dir / (std::string(name) + ".wav");
      engine::testing_audio::WriteWav(path, 0.05f);
      (std::string(name) == "button" ? _game->buttonSound : _game->closeSound) =
          engine::AudioDevice::Current().LoadClip(path.string());
    }
    // Drops whatever was recorded during Boot, so that a test sees nothing but its own dialog's
    // sounds.
    engine::AudioDevice::Current().ClearRecords();
  }
  // Gives null for several matches as well as for none, so a leftover popup with the same element
  // names makes a lookup fail instead of picking one of the two.
  engine::Node* Only(const std::string& name) {
    auto found = FindAll(name);
    return found.size() == 1 ? found[0] : nullptr;
  }
  // A failed ASSERT leaves this helper, not the calling test: the click is skipped, the failure is
  // recorded and the test runs on.
  void Press(engine::Node* button) {
    ASSERT_NE(button, nullptr);
    button->GetComponent<engine::Button>()->Click();
  }
  // The clips played since the dialog opened ("button", "close") with their volumes.
  std::vector<std::pair<std::string, float>> Played() const {
    std::vector<std::pair<std::string, float>> out;
    for (auto& r : engine::AudioDevice::Current().Records())
      out.emplace_back(std::filesystem::path(r.clip).stem().string(), r.volume);
    return out;
  }
  engine::Ref<engine::Node> view;
};

TEST_F(DialogTest, PlainAlertShowsTitleBodyAndOneButtonThatOnlyCloses) {
  _game->ShowAlert(view, "Connection Error", "You need to be connected to the internet.", "CONTINUE", nullptr,
                   false, false);
  engine::Node* alert = Only("Alert");
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->GetParent(), view.Get());
  EXPECT_EQ(alert->GetSize(), (engine::Vec2{_game->S_WIDTH, _game->S_HEIGHT + 2}));
  // The reference is used again after the OK press, which works as long as the shrinking popup
  // still exists.
  engine::Node& panel = alert->GetChild(0);
  EXPECT_EQ(panel.GetName(), "Popup");
  EXPECT_EQ(panel.ChildCount(), 3u);  // title, body, OK
  EXPECT_EQ(Texts(*alert), (std::vector<std::string>{
                               "Connection Error", "You need to be connected to the internet.", "CONTINUE"}));
  EXPECT_EQ(Only("Caution"), nullptr);
  EXPECT_EQ(Only("Close"), nullptr);
  EXPECT_EQ(Played(), (std::vector<std::pair<std::string, float>>{{"close", 1.0f}}));

  // The panel grows from nothing to full size in 0.4 s, overshooting on the way.
  EXPECT_EQ(panel.GetScale().x, 0);
  float highest = 0;
  // 30 frames are 0.5 s, enough to cover the whole 0.4 s of growth. The highest scale is kept on
  // the way because the overshoot is over by the end.
  for (int i = 0; i < 30; ++i) {
    Step();
    highest = std::max(highest, panel.GetScale().x);
  }
  EXPECT_GT(highest, 1.01f);
  EXPECT_NEAR(panel.GetScale().x, 1, 1e-4);

  Press(Only("OK Button"));
  EXPECT_EQ(Played().back(), (std::pair<std::string, float>{"button", 1.0f}));
  StepFrames(6);  // 0.1 s: shrinking, still there
  ASSERT_NE(Only("Alert"), nullptr);
  EXPECT_LT(panel.GetScale().x, 1);
  // 13 frames in all, about 0.22 s, so the shrinking must end between 0.1 s and that.
  StepFrames(7);
  EXPECT_EQ(Only("Alert"), nullptr);
}

TEST_F(DialogTest, AlertCloseButtonNeverCallsBackWhileOkDoesAtOnce) {
  int called = 0;
  _game->ShowAlert(
      view, "LOST CONNECTION!", "You've leaved CORVELLA too long to continue playing.", "RESTART",
      [&] { ++called; }, true, true);
  engine::Node* caution = Only("Caution");
  ASSERT_NE(caution, nullptr);
  EXPECT_LT(caution->GetSiblingIndex(), Only("Body")->GetSiblingIndex());  // behind the body text
  EXPECT_EQ(Only("Close")->GetLocalPosition(), (engine::Vec2{260, 180}));
  Press(Only("Close"));
  // The volume tells the two uses of this clip apart: opening the alert plays it at 1, the close
  // button at 0.3.
  EXPECT_EQ(Played().back(), (std::pair<std::string, float>{"close", 0.3f}));
  // 15 frames are 0.25 s, longer than the shrinking takes. The first alert must be gone before the
  // second opens, or Only would find two OK buttons and return null.
  StepFrames(15);
  EXPECT_EQ(Only("Alert"), nullptr);
  EXPECT_EQ(called, 0);

  _game->ShowAlert(
      view, "Title", "Body", "OK", [&] { ++called; }, false, true);
  Press(Only("OK Button"));
  // The count was still 0 after the first alert, so this 1 comes from the OK press. No frame has
  // been stepped since, which shows that the callback doesn't wait for the animation.
  EXPECT_EQ(called, 1);  // before the popup has gone
  EXPECT_NE(Only("Alert"), nullptr);
}

TEST_F(DialogTest, ClosingDialogIgnoresFurtherPresses) {
  int called = 0;
  _game->ShowAlert(
      view, "Title", "Body", "OK", [&] { ++called; }, false, true);
  engine::Node* ok = Only("OK Button");
  engine::Node* close = Only("Close");
  Press(ok);
  // 3 frames are 0.05 s, well inside the shrinking, so both button nodes still exist and can be
  // pressed again.
  StepFrames(3);
  Press(ok);
  Press(close);
  StepFrames(15);
  EXPECT_EQ(called, 1);
  EXPECT_EQ(Played().size(), 2u);  // the opening sound and one button sound

  std::vector<bool> answers;
  _game->ShowConfirm(view, "Delete?", "Really?", "YES", "NO", [&](bool yes) { answers.push_back(yes); });
  Press(Only("Cancel Button"));
  // This press would answer true if it counted; the single false below shows that the first press
  // settles the answer, whichever button comes second.
  Press(Only("OK Button"));
  StepFrames(15);
  EXPECT_EQ(answers, (std::vector<bool>{false}));
}

TEST_F(DialogTest, ConfirmOkClosesAtOnceWithTrueAndCancelAnimatesWithFalse) {
  std::vector<bool> answers;
  _game->ShowConfirm(view, "Leave the room?", "Your bet is lost.", "OK", "CANCEL",
                     [&](bool yes) { answers.push_back(yes); });
  EXPECT_TRUE(Played().empty());  // no sound on opening
  engine::Node* confirm = Only("Confirm");
  ASSERT_NE(confirm, nullptr);
  EXPECT_EQ(Only("Cancel Button")->GetLocalPosition(), (engine::Vec2{-125, -130}));
  EXPECT_EQ(Only("OK Button")->GetLocalPosition(), (engine::Vec2{125, -130}));
  Press(Only("OK Button"));
  EXPECT_EQ(answers, (std::vector<bool>{true}));
  // One frame is enough because OK skips the shrinking; the Cancel half below needs more.
  Step();
  EXPECT_EQ(Only("Confirm"), nullptr);

  _game->ShowConfirm(view, "Leave the room?", "Your bet is lost.", "OK", "CANCEL",
                     [&](bool yes) { answers.push_back(yes); });
  // Half a second lets the second dialog finish its 0.4 s growth, so that Cancel shrinks it from
  // full size.
  StepFrames(30);
  Press(Only("Cancel Button"));
  EXPECT_EQ(answers, (std::vector<bool>{true, false}));
  Step();
  ASSERT_NE(Only("Confirm"), nullptr);  // shrinking first
  StepFrames(12);
  EXPECT_EQ(Only("Confirm"), nullptr);
  // One button sound for each of the two presses, and nothing for opening or closing.
  EXPECT_EQ(Played(), (std::vector<std::pair<std::string, float>>{{"button", 1.0f}, {"button", 1.0f}}));
}

TEST_F(DialogTest, DestroyingTheViewTakesTheDialogWithoutItsCallbackAndLongBodiesShrink) {
  int called = 0;
  std::string body(400, 'x');
  // Puts a space at 7, 15, 23 and so on up to 399, which makes 50 words of seven letters, so that
  // the text has places to wrap and must shrink because of its length.
  for (size_t i = 7; i < body.size(); i += 8) body[i] = ' ';
  _game->ShowAlert(
      view, "Title", body, "OK", [&] { ++called; }, false, false);
  auto* label = Only("Body")->GetComponent<engine::Text>();
  EXPECT_EQ(label->GetBestFit(), engine::BestFit::On);
  // No frame has been stepped since the dialog opened, so the label is refreshed by hand before
  // its fitted size is read.
  label->Refresh();
  EXPECT_LT(label->RenderedFontSize(), 32);
  // The dialog hangs under the view and goes with it. That counts as no answer, so the callback
  // must stay silent.
  view->Destroy();
  StepFrames(2);
  EXPECT_EQ(Only("Alert"), nullptr);
  EXPECT_EQ(called, 0);
}

TEST_F(DialogTest, PopupFrameOfAnySizeSitsOnTheSafeAreaCentreWithItsTitleAndCloseAtTheTop) {
  // Must be set before Open, as the panel is expected to take its position from it.
  _game->W_POSITION = {40, -12};  // a safe area off the screen's centre
  auto popup = Popup::Open(*_game, view.Get(), "Wide", "RULES", {800, 500});
  int closed = 0;
  popup->AddCloseButton([&](Game&) { ++closed; });
  EXPECT_EQ(popup->Panel()->GetLocalPosition(), (engine::Vec2{40, -12}));
  EXPECT_EQ(popup->Panel()->GetSize(), (engine::Vec2{800, 500}));
  // The top edge is 250 above the panel's centre, half of its height of 500; the title sits 65
  // below it.
  EXPECT_EQ(popup->Title()->GetLocalPosition(), (engine::Vec2{0, 185}));
  // The top-right corner is at (400, 250) from the centre, and the close button sits 20 in from
  // both edges.
  EXPECT_EQ(Only("Close")->GetLocalPosition(), (engine::Vec2{380, 230}));
  EXPECT_TRUE(popup->IsOpen());
  Press(Only("Close"));
  // The button can still be found because the popup is shrinking, but the press is ignored and
  // closed stays at 1.
  Press(Only("Close"));
  EXPECT_FALSE(popup->IsOpen());
  // Close reports false for a popup that is already closing.
  EXPECT_FALSE(popup->Close());
  EXPECT_EQ(closed, 1);
  StepFrames(15);
  EXPECT_EQ(Only("Wide"), nullptr);
  // The test's own handle outlives the nodes, and Root turns null once they are gone.
  EXPECT_EQ(popup->Root(), nullptr);
}

}  // namespace
}  // namespace game
