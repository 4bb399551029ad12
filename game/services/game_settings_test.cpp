// The OPTIONS popup, account deletion and the device utilities, on the virtual clock with the
// scripted transport and the headless device (recorded links, sandbox utilities).
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_device.h"
#include "engine/audio/audio_source.h"
#include "engine/button.h"
#include "engine/node.h"
#include "engine/render/image.h"
#include "engine/widgets/input_field.h"
#include "engine/widgets/toggle.h"
#include "game/core/game.h"
#include "game/core/game_test_fixture.h"
#include "game/core/security_player_prefs.h"
#include "platform/device/device_utilities.h"

namespace game {
namespace {

// Works the popups through their real widgets: a test opens one, steps 30 frames, finds nodes by
// name, flips a toggle or clicks a button, and then checks the game's flags, the stored
// preferences, the opened addresses, the recorded utility calls or the sent requests. Names aren't
// unique across the scene, so lookups can be limited to a subtree. DeleteTest adds counting of
// deletion requests on the same fixture. The address escaping test runs without a game.
class SettingsTest : public testing::GameFixture {
 protected:
  // The user code has 13 characters, so the deletion popup splits it into a head of seven and a
  // tail of six that fits the input's limit.
  Game& Lobby() {
    return LogInAsGuest(
        R"({"result":1,"user_packet":{"user_id":5,"user_code":"u5k2m9qabc123","level":3,"chip":100,"coin":50}})");
  }
  // The live node `name`, anywhere under `under` when given.
  engine::Node* Find(const std::string& name, engine::Node* under = nullptr) const {
    // The climb starts at the node itself, so a node also counts as being under itself. With a
    // null `under` the first live match wins, and that includes a null handed on from a Find that
    // found nothing.
    for (auto* node : FindAll(name)) {
      if (node->IsDestroying()) continue;
      for (engine::Node* up = node; up; up = up->GetParent())
        if (!under || up == under) return node;
    }
    return nullptr;
  }
  // A clip the silent device can play, to see what sounds.
  std::shared_ptr<const engine::AudioClip> Clip(const std::string& name) {
    // The temporary stream closes at the end of the statement, so the empty file exists before the
    // device loads it.
    std::ofstream(_dir / name) << "";
    return engine::AudioDevice::Current().LoadClip((_dir / name).string());
  }
  size_t Clicks() const {
    size_t n = 0;
    // Adds one for each recorded clip whose path ends in click.wav; music records don't count.
    for (const auto& record : engine::AudioDevice::Current().Records())
      n += record.clip.ends_with("click.wav");
    return n;
  }
  void Click(const std::string& name) {
    engine::Node* node = Find(name);
    // A failed ASSERT leaves this helper but not the calling test, which goes on to its own
    // checks.
    ASSERT_NE(node, nullptr) << name;
    node->GetComponent<engine::Button>()->Click();
  }
  engine::Toggle* Switch(const std::string& row) {
    // The search stays inside the settings list because other nodes may carry the same name. A
    // missing row or toggle gives null.
    engine::Node* label = Find(row, Find("SettingPanel"));
    engine::Node* face = label ? label->Find("Toggle") : nullptr;
    return face ? face->GetComponent<engine::Toggle>() : nullptr;
  }
  const std::vector<std::string>& Opened() {
    // The reference cast throws if the device has some other opener, so a wrong setup can't pass
    // as "nothing opened".
    return dynamic_cast<platform::RecordingUrlOpener&>(_device->GetUrlOpener()).Opened();
  }
  std::vector<std::string> Kinds(Game& game) {
    std::vector<std::string> kinds;
    for (const auto& record : game.Utilities().Records()) kinds.push_back(record.kind);
    return kinds;
  }
};

TEST_F(SettingsTest, SwitchesStoreTheirFlagsAndMusicStopsAtOnce) {
  Game& game = Lobby();
  // The button sound needs a clip here, or the click counts below would prove nothing.
  game.buttonSound = Clip("click.wav");
  // With a clip already in the source, switching music back on later takes the branch that plays
  // it directly.
  game.bgmSource->SetClip(Clip("music.wav"));
  game.bgmSource->SetLoop(true);
  game.bgmSource->Play();
  ASSERT_TRUE(game.bgmSource->IsPlaying());
  game.ShowSetting(game.mainView);
  StepFrames(30);
  struct Case {
    const char* row;
    const char* key;
    bool Game::*flag;
  };
  const Case cases[] = {{"Game Sound", prefs_keys::IS_SOUND, &Game::isSound},
                        {"Background Music", prefs_keys::IS_BGM, &Game::isBGM},
                        {"Caller Voice", prefs_keys::IS_CALLER, &Game::isCaller},
                        {"Notification", prefs_keys::IS_NOTIFICATION, &Game::isNotification}};
  // Game Sound comes first on purpose: the three switches after it are flipped with sound already
  // off, which is what the zero clicks below rely on.
  for (const Case& c : cases) {
    engine::Toggle* toggle = Switch(c.row);
    ASSERT_NE(toggle, nullptr) << c.row;
    EXPECT_TRUE(toggle->IsOn()) << c.row;
    // SetIsOn notifies the listeners, so it runs the same path as a tap.
    toggle->SetIsOn(false);
    EXPECT_FALSE(game.*c.flag) << c.row;
    // The fallback is the opposite of the expected value, so a key that was never stored fails the
    // check.
    EXPECT_FALSE(SecurityPlayerPrefs::GetBool(c.key, true)) << c.row;
  }
  EXPECT_FALSE(game.bgmSource->IsPlaying());
  EXPECT_EQ(Clicks(), 0u);  // sound went off first: no switch clicked
  Switch("Game Sound")->SetIsOn(true);
  // The flag is set before the sound is played, so switching sound on is heard: exactly one click.
  EXPECT_EQ(Clicks(), 1u);
  Switch("Game Sound")->SetIsOn(false);
  // A restart reads them back, and a newly built popup shows them.
  game.isSound = game.isBGM = game.isCaller = game.isNotification = true;
  game.ReadLocalSettings();
  EXPECT_FALSE(game.isSound || game.isBGM || game.isCaller || game.isNotification);
  Switch("Background Music")->SetIsOn(true);
  EXPECT_TRUE(game.bgmSource->IsPlaying());
  EXPECT_TRUE(SecurityPlayerPrefs::GetBool(prefs_keys::IS_BGM, false));
}

TEST_F(SettingsTest, NotificationSwitchAsksForTheTokenAgainEachTime) {
  Game& game = Lobby();
  game.ShowSetting(game.mainView);
  StepFrames(30);
  // The switch starts on, so going to false first makes both steps real changes.
  for (bool on : {false, true}) {
    // Both the flag in memory and its stored copy are set again before each flip, so each
    // direction has to clear them by itself.
    game.isTokenSent = true;
    SecurityPlayerPrefs::SetBool(prefs_keys::IS_TOKEN_SENT, true);
    Switch("Notification")->SetIsOn(on);
    EXPECT_FALSE(game.isTokenSent);
    EXPECT_FALSE(SecurityPlayerPrefs::GetBool(prefs_keys::IS_TOKEN_SENT, true));
  }
}

TEST_F(SettingsTest, SettingsButtonOnlyWithoutPermissionAndItsSheetChangesThePermission) {
  Game& game = Lobby();
  game.ShowSetting(game.mainView);
  StepFrames(30);
  EXPECT_EQ(Find("Notification Settings"), nullptr);
  // The permission is read while the popup is built, so it has to be closed and opened again to
  // show the button.
  Click("Close");
  StepFrames(30);

  _notifications->SetPermitted(false);
  game.ShowSetting(game.mainView);
  StepFrames(30);
  engine::Node* button = Find("Notification Settings", Find("SettingPanel"));
  ASSERT_NE(button, nullptr);
  button->GetComponent<engine::Button>()->Click();
  EXPECT_EQ(Kinds(game), (std::vector<std::string>{"notification-settings"}));
  StepFrames(30);
  engine::Node* sheet = nullptr;
  // The button and the sheet it opens share one name; the sheet is the one that contains a Popup
  // node.
  for (auto* node : FindAll("Notification Settings"))
    if (node->Find("Popup")) sheet = node;
  ASSERT_NE(sheet, nullptr);
  auto* toggle = Find("Toggle", sheet)->GetComponent<engine::Toggle>();
  EXPECT_FALSE(toggle->IsOn());
  // The sheet's own toggle changes the system permission, not the game's notification flag.
  toggle->SetIsOn(true);
  EXPECT_TRUE(_notifications->Permitted());
}

TEST_F(SettingsTest, ContactUsAndThePagesOpenTheirAddresses) {
  Game& game = Lobby();
  game.ShowSetting(game.mainView);
  StepFrames(30);
  Click("Contact Button");
  Click("Privacy Policy Button");
  Click("Terms of Service Button");
  Click("Review Button");
  const std::string os = Game::OperatingSystemName(_device->OperatingSystem());
  // The addresses are recorded in click order, which fixes the indexes below; the size is asserted
  // first so that they exist.
  ASSERT_EQ(Opened().size(), 4u);
  // The mail carries the code in upper case, although the account holds it in lower case.
  EXPECT_EQ(Opened()[0], Game::MailtoUrl(game.Settings().support_email, "[Corvella] Feedback",
                                         "User ID:U5K2M9QABC123\nVersion:" + _device->AppVersion() +
                                             "\nOS:" + os + "\n\n-----\n\n"));
  EXPECT_EQ(Opened()[1], std::string(testing::TEST_SERVER) + "/privacy?lang=en");
  EXPECT_EQ(Opened()[2], std::string(testing::TEST_SERVER) + "/info/terms/en");
  EXPECT_EQ(Opened()[3], game.REVIEW_URL());
}

TEST(MailtoUrl, EscapesSpacesAsPercentTwentyAndLeavesNoPlus) {
  struct Case {
    const char* subject;
    const char* body;
    const char* url;
  };
  // Spaces become %20 and a plus typed by the player becomes %2B, so "1 + 1" gives 1%20%2B%201 and
  // can't be confused with a space. Line breaks become %0A, and empty texts keep their keys.
  const Case cases[] = {
      {"[Corvella] Feedback", "User ID:AB C\nOS:Linux \n",
       "mailto:help@x.test?subject=%5BCorvella%5D%20Feedback&body=User%20ID%3AAB%20C%0AOS%3ALinux%20%0A"},
      {"a+b", "1 + 1", "mailto:help@x.test?subject=a%2Bb&body=1%20%2B%201"},
      {"", "", "mailto:help@x.test?subject=&body="},
  };
  for (const Case& c : cases) EXPECT_EQ(Game::MailtoUrl("help@x.test", c.subject, c.body), c.url);
}

class DeleteTest : public SettingsTest {
 protected:
  engine::InputField* Open(Game& game) {
    game.ShowDeleteConfirmation(game.mainView);
    StepFrames(30);
    return Find("InputBoxOutline")->GetComponent<engine::InputField>();
  }
  size_t DeleteRequests() const {
    size_t n = 0;
    // Counts by path, so the requests sent while logging in are left out.
    for (const auto& sent : _transport.SentRequests())
      n += sent.url.find("/privacy/deleteUser") != std::string::npos;
    return n;
  }
};

TEST_F(DeleteTest, AWrongCodeDoesNothingAndTheRightOneDeletesAndRestartsWithDefaults) {
  Game& game = Lobby();
  // Sound is switched off in memory and in storage, so that the return to defaults after the
  // deletion can be seen in both.
  game.isSound = false;
  SecurityPlayerPrefs::SetBool(prefs_keys::IS_SOUND, false);
  engine::InputField* input = Open(game);
  EXPECT_EQ(Texts(*Find("User ID", Find("Delete Confirmation")))[0], "U5K2M9Q<color=#ffff00>ABC123</color>");

  // One wrong character at the end of the right length: the comparison itself has to refuse it,
  // not the length limit.
  input->SetText("abc12x");
  Click("Delete Button");
  StepFrames(30);
  EXPECT_EQ(DeleteRequests(), 0u);
  // After a wrong code the popup must stay open so that the player can try again.
  ASSERT_NE(Find("Delete Confirmation"), nullptr);

  input->SetText("abc-123");  // letters and digits only, upper-cased as typed
  EXPECT_EQ(input->GetString(), "ABC123");
  // The answer waits 0.2 seconds, so the request can be checked before the restart begins.
  AnswerNext("/privacy/deleteUser", R"({"result":1})", 0.2);
  Click("Delete Button");
  ASSERT_EQ(DeleteRequests(), 1u);
  // The request carries the full code in its stored spelling, though the player typed the tail in
  // upper case.
  EXPECT_EQ(InfoFields(_transport.SentRequests().back().url),
            (std::vector<std::string>{"u5k2m9qabc123", _device->UniqueIdentifier()}));
  StepFrames(60);
  EXPECT_EQ(game.currentView, game.introView);
  EXPECT_FALSE(game.mainView);
  EXPECT_TRUE(game.isSound);
  EXPECT_TRUE(SecurityPlayerPrefs::GetBool(prefs_keys::IS_SOUND, false));
  // The user record exists again after the restart, but as an empty one without the old id.
  EXPECT_EQ(game._userData->user_id, 0);
}

TEST_F(DeleteTest, ARefusedDeletionKeepsTheAccountAndTheLobby) {
  Game& game = Lobby();
  Open(game)->SetText("ABC123");
  // The code matches, so the request is sent; the refusal comes from the server's zero result.
  AnswerNext("/privacy/deleteUser", R"({"result":0,"message":"The user id does not match this device."})");
  Click("Delete Button");
  StepFrames(60);
  EXPECT_EQ(DeleteRequests(), 1u);
  EXPECT_TRUE(game.mainView);
  EXPECT_EQ(game._userData->user_id, 5);
}

TEST_F(SettingsTest, InAppReviewIsAskedOnceThenOnlyTheFallback) {
  using Outcome = platform::DeviceUtilities::ReviewOutcome;
  struct Case {
    Outcome outcome;
    std::vector<std::string> records;
    int fallbacks_first;
  };
  const Case cases[] = {{Outcome::Launched, {"review-request", "review-launch"}, 0},
                        {Outcome::RequestFails, {"review-request"}, 1},
                        {Outcome::LaunchFails, {"review-request", "review-launch"}, 1}};
  Game& game = Boot();
  for (const Case& c : cases) {
    // Clearing the mark before each outcome keeps the cases independent within one running game.
    game.SetAlreadyReview(false);  // a fresh installation
    game.Utilities().SetReviewOutcome(c.outcome);
    // The records pile up over the cases, so only those added after this point are compared.
    const size_t before = game.Utilities().Records().size();
    int fallbacks = 0;
    game.OpenStoreReview([&] { ++fallbacks; });
    EXPECT_EQ(fallbacks, c.fallbacks_first);
    const std::vector<std::string> kinds = Kinds(game);
    EXPECT_EQ(std::vector<std::string>(kinds.begin() + static_cast<long>(before), kinds.end()), c.records);
    // The request is marked as made even when it failed or the launch did.
    EXPECT_TRUE(SecurityPlayerPrefs::GetBool(prefs_keys::IS_REVIEW_REQUESTED, false));
    const size_t after = game.Utilities().Records().size();
    // The second call goes straight to the fallback whatever the first outcome was: after a launch
    // the count goes from 0 to 1, after a failure from 1 to 2.
    game.OpenStoreReview([&] { ++fallbacks; });
    EXPECT_EQ(fallbacks, c.fallbacks_first + 1);
    EXPECT_EQ(game.Utilities().Records().size(), after);  // the review manager is never reached again
  }
  game.SetAlreadyReview(false);
  // This way of asking sets the same mark, in memory and in storage.
  game.RequestAppStoreReview();
  EXPECT_TRUE(game.IsAlreadyReview());
  EXPECT_TRUE(SecurityPlayerPrefs::GetBool(prefs_keys::IS_REVIEW_REQUESTED, false));
}

}  // namespace
}  // namespace game
