// The server check, version comparison, login buttons and the login request and answer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "engine/button.h"
#include "engine/event_system.h"
#include "engine/scene.h"
#include "game/core/game_test_fixture.h"
#include "platform/device/url_opener.h"
#include "protocol/requests.h"

namespace game {
namespace {

using testing::GameFixture;

// Drives a booted game against scripted transport answers and checks what appears on the intro
// view and what goes out in the login request. The server check's answer is queued before booting,
// and after two frames the tests look up the resulting buttons by node name. Most presses call
// Click directly; two tests send pointer events instead, because there it matters what lies on top
// at that point. Table tests that need a fresh game run TearDown and SetUp themselves for each
// row. The version and language tests need no game, since they call static functions.
TEST(CompareVersionTest, ComparesPartsAsNumbers) {
  struct Case {
    const char* a;
    const char* b;
    // 1 when a is newer, -1 when it is older, 0 when they are equal or a is not made of dotted
    // numbers.
    int32_t expected;
  };
  const Case cases[] = {
      {"1.1.2", "1.1.1", 1},  {"1.1.1", "1.1.1", 0},  {"1.2", "1.1.1", 1},  {"1.1.1.0", "1.1.1", 1},
      {"1.10", "1.9", 1},     {"1.1.0", "1.1.1", -1}, {"1.1", "1.1.1", -1}, {"2", "10", -1},
      {"01.1.1", "1.1.1", 0},  // equal numbers, different text
      {"1.x", "1.1.1", 0},     // not dotted numbers: never offered as newer
      {"", "1.1.1", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(Game::CompareVersion(c.a, c.b), c.expected) << c.a << " vs " << c.b;
}

TEST(LanguageTest, SystemLanguagesToCodes) {
  // A language without a code of its own falls back to en, as Catalan and Unknown show. Plain
  // Chinese counts as simplified.
  const std::pair<const char*, const char*> cases[] = {
      {"ChineseTraditional", "tw"},
      {"ChineseSimplified", "zh"},
      {"Chinese", "zh"},
      {"Catalan", "en"},
      {"Portuguese", "pt"},
      {"Vietnamese", "vi"},
      {"English", "en"},
      {"Unknown", "en"},
      {"Arabic", "ar"},
      {"Korean", "ko"},
  };
  for (auto [language, code] : cases) EXPECT_EQ(Game::LanguageCode(language), code) << language;
}

class LoginTest : public GameFixture {
 protected:
  // Boots and answers the server check with `body`.
  Game& BootWithServerCheck(const std::string& body) {
    // Must be queued before Boot so that the check finds its answer waiting. The two steps let the
    // answer arrive and the buttons be built.
    AnswerNext("/login/checkServer", body);
    Boot();
    Step();
    Step();
    return *_game;
  }
  // Gives null for several matches as well as for none, so a button built twice fails a presence
  // check just like a missing one.
  engine::Node* Only(const std::string& name) {
    auto found = FindAll(name);
    return found.size() == 1 ? found[0] : nullptr;
  }
  platform::RecordingUrlOpener& Opener() {
    auto opener = std::make_unique<platform::RecordingUrlOpener>();
    // Ownership moves to the device below, so the raw pointer is taken first. The returned
    // reference is good only while the device keeps this opener.
    auto* raw = opener.get();
    _device->SetUrlOpener(std::move(opener));
    return *raw;
  }
};

TEST_F(LoginTest, OfferedMethodsChooseTheButtons) {
  struct Case {
    const char* body;
    std::vector<std::string> auths;
    bool fb;
    bool guest;
    // Left at its default where no guest button is expected; it is read only when one is found.
    engine::Vec2 guest_size;
  };
  // The message is split at colons and empty parts are dropped, so "FB::" leaves just FB. With at
  // least one method there is a guest button, 300 by 80 beside the Facebook button and 260 by 70
  // without it. With no method the start button stands alone.
  const Case cases[] = {
      {R"({"result":1,"message":"FB:APPLE"})", {"FB", "APPLE"}, true, true, {300, 80}},
      {R"({"result":1,"message":"FB::"})", {"FB"}, true, true, {300, 80}},
      {R"({"result":1,"message":"APPLE"})", {"APPLE"}, false, true, {260, 70}},
      {R"({"result":1,"message":""})", {}, false, false, {}},
      {R"({"result":1})", {}, false, false, {}},
      {R"({"result":0,"message":"FB"})", {}, false, false, {}},  // a failed check offers nothing
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    // The test framework has already run SetUp once, so that game is torn down before the row
    // starts its own. The last row's game is left to the framework's TearDown.
    TearDown();
    SetUp();
    Game& game = BootWithServerCheck(c.body);
    EXPECT_EQ(game._auths, c.auths);
    // Must be hidden after a failed check too, because an active loading view takes the taps meant
    // for the buttons.
    EXPECT_FALSE(game.loadingView->IsActiveSelf());
    auto* fb = Only("FB Connect Button");
    EXPECT_EQ(fb != nullptr, c.fb);
    // Only also returns null for two buttons, so where none is expected a duplicate would pass the
    // line above. The count rules that out.
    EXPECT_EQ(FindAll("FB Connect Button").size(), c.fb ? 1u : 0u);
    if (fb) {
      EXPECT_EQ(fb->GetSize(), engine::Vec2(300, 100));
      EXPECT_EQ(fb->GetLocalPosition(), engine::Vec2(0, -150));
      EXPECT_EQ(Texts(*fb),
                (std::vector<std::string>{"Facebook\nConnect<i>!</i>", "SAVE GAME DATA<i>!</i>"}));
      // Stops the test here if the child is missing, before the next line dereferences it.
      ASSERT_TRUE(fb->Find("Flas"));
      EXPECT_EQ(fb->Find("Flas")->GetLocalPosition(), engine::Vec2(60, 48));
    }
    auto* guest = Only("Guest Button");
    EXPECT_EQ(guest != nullptr, c.guest);
    if (guest) {
      EXPECT_EQ(guest->GetSize(), c.guest_size);
      EXPECT_EQ(guest->GetLocalPosition(), engine::Vec2(0, -250));
      EXPECT_EQ(Texts(*guest), (std::vector<std::string>{"Play as Guest"}));
    }
    auto* start = Only("Start Button");
    // Guest and start exclude each other: the start button appears exactly when no guest button
    // does.
    EXPECT_EQ(start != nullptr, !c.guest);
    if (start) {
      // The button covers the full width and height, so its label is only a hint and a tap
      // elsewhere counts as well.
      EXPECT_EQ(start->GetSize(), engine::Vec2(game.W_WIDTH, game.W_HEIGHT));
      EXPECT_EQ(Texts(*start), (std::vector<std::string>{"TAP TO START"}));
      ASSERT_TRUE(start->Find("Label BG"));
      EXPECT_EQ(start->Find("Label BG")->GetLocalPosition(), engine::Vec2(0, -200));
    }
    // The buttons live in the intro view's container, which a rebuild empties first.
    game.ShowLoginButtons();
    // Counted a frame after the rebuild. A guest or start button left over from the first build
    // would make the sum 2.
    Step();
    EXPECT_EQ(FindAll("Guest Button").size() + FindAll("Start Button").size(), 1u);
  }
}

// A lost server check leaves no buttons, but CONTINUE on the alert asks again, as often as it takes.
TEST_F(LoginTest, ServerCheckLostInTransportIsSentAgainOnContinue) {
  const std::string check = std::string(testing::TEST_SERVER) + "/login/checkServer";
  // A transport failure has no body to answer with, so it is queued on the transport itself under
  // the full address.
  _transport.Expect(check,
                    platform::HttpResponse::Failure(platform::HttpOutcome::ConnectionError, "refused"));
  Boot();
  Step();
  Step();
  // An ASSERT in here leaves only the lambda, not the test, so the checks after the call still
  // run.
  auto pressContinue = [&] {
    ASSERT_TRUE(AlertShown("Connection Error"));
    ASSERT_EQ(FindAll("Alert").size(), 1u);
    FindAll("Alert")[0]->Find("Popup/OK Button")->GetComponent<engine::Button>()->Click();
    StepFrames(60);  // the alert's closing animation, and the answer
  };
  // Child 1 of the intro view holds the login buttons. It stays empty until a check gets through,
  // while the loading view is already gone.
  EXPECT_EQ(_game->introView->GetChild(1).ChildCount(), 0u);
  EXPECT_FALSE(_game->loadingView->IsActiveSelf());

  // The second loss is of another kind, an HTTP error rather than a refused connection, and must
  // lead to the same alert. It is queued before the press that triggers the request.
  _transport.Expect(check, platform::HttpResponse::Failure(platform::HttpOutcome::ProtocolError, "502"));
  pressContinue();
  // The count runs from boot: the first check plus one repeat.
  EXPECT_EQ(_transport.SentRequests().size(), 2u);
  EXPECT_EQ(_game->introView->GetChild(1).ChildCount(), 0u);

  AnswerNext("/login/checkServer", R"({"result":1,"message":"FB"})");
  pressContinue();
  // Guards the index 2 used on the next line: two lost checks and the answered one.
  ASSERT_EQ(_transport.SentRequests().size(), 3u);
  EXPECT_NE(_transport.SentRequests()[2].url.find("/login/checkServer?"), std::string::npos);
  EXPECT_FALSE(AlertShown("Connection Error"));
  EXPECT_TRUE(Only("FB Connect Button"));
  EXPECT_TRUE(Only("Guest Button"));
  EXPECT_EQ(_game->_auths, std::vector<std::string>{"FB"});
}

TEST_F(LoginTest, NewerVersionAsksOrInsistsAndOpensTheStore) {
  enum class Press { Update, Later };
  struct Case {
    const char* what;
    const char* latest;
    // Positive values insist, while zero and negative ones only ask: -1 still brings the Confirm
    // popup and 2 the Alert.
    int32_t force_update;
    const char* store_url;
    const char* popup;  // "Confirm", "Alert" or none
    Press press;
    bool opens;
    // Defaults to a successful check, so only the row for the failed one has to set it.
    int32_t result = 1;
  };
  // The running game counts as 1.1.1. So 1.1.2, 1.1.10 and 1.2.0 bring a popup, while 1.1.1 brings
  // none although its force_update is 1. A failed check brings none however new the version is.
  const Case cases[] = {
      {"newer, asked, update", "1.2.0", 0, "https://store.test/c", "Confirm", Press::Update, true},
      {"newer, asked, later", "1.2.0", 0, "https://store.test/c", "Confirm", Press::Later, false},
      {"newer, asked, no store link", "1.1.2", -1, "", "Confirm", Press::Update, false},
      {"newer, forced", "1.1.2", 1, "https://store.test/c", "Alert", Press::Update, true},
      {"newer, forced, no store link", "1.1.10", 2, "", "Alert", Press::Update, false},
      {"same version", "1.1.1", 1, "https://store.test/c", nullptr, Press::Update, false},
      {"older version", "1.0.9", 0, "https://store.test/c", nullptr, Press::Update, false},
      {"newer, but the check failed", "2.0", 1, "https://store.test/c", nullptr, Press::Update, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    // Put in after SetUp and before the boot, so the row starts with an empty list of opened
    // links.
    auto& opener = Opener();
    BootWithServerCheck(std::string(R"({"result":)") + std::to_string(c.result) +
                        R"(,"message":"FB","update_packet":{"version_latest":")" + c.latest +
                        R"(","force_update":)" + std::to_string(c.force_update) +
                        R"(,"notice":"New rooms!","store_url":")" + c.store_url + R"("}})");
    // The buttons are built below the popup.
    EXPECT_TRUE(Only(c.result > 0 ? "Guest Button" : "Start Button"));
    // Without a popup there is nothing to press, so the row ends once both kinds are known to be
    // absent.
    if (!c.popup) {
      EXPECT_TRUE(FindAll("Alert").empty());
      EXPECT_TRUE(FindAll("Confirm").empty());
      continue;
    }
    auto* popup = Only(c.popup);
    ASSERT_TRUE(popup);
    EXPECT_EQ(popup->GetParent(), _game->introView.Get());
    EXPECT_EQ(FindAll(std::string(c.popup) == "Alert" ? "Confirm" : "Alert").size(), 0u);
    std::vector<std::string> texts = Texts(*popup);
    // Makes sure the indexes below exist: at least the title, the notice and one button label.
    ASSERT_GE(texts.size(), 3u);
    EXPECT_EQ(texts[0], "UPDATE NOW!");
    EXPECT_EQ(texts[1], "New rooms!");
    if (std::string(c.popup) == "Confirm") {
      EXPECT_NE(std::find(texts.begin(), texts.end(), "Later"), texts.end());
    } else {
      // Exactly title, notice and the UPDATE label: a forced update has no second button to put it
      // off.
      EXPECT_EQ(texts.size(), 3u);
    }
    EXPECT_NE(std::find(texts.begin(), texts.end(), "UPDATE"), texts.end());
    const char* button = c.press == Press::Update ? "Popup/OK Button" : "Popup/Cancel Button";
    popup->Find(button)->GetComponent<engine::Button>()->Click();
    // Checked right after the click without a step, since the link opens within the click itself.
    // With an empty store link, UPDATE opens nothing.
    EXPECT_EQ(opener.Opened(), c.opens ? std::vector<std::string>{c.store_url} : std::vector<std::string>{});
  }
}

// The guest button is pressed through pointer events, not Click, so anything the closed alert left
// on top would swallow the tap and fail the test.
TEST_F(LoginTest, ButtonsUnderAClosedUpdateAlertStillLogIn) {
  Opener();
  BootWithServerCheck(R"({"result":1,"message":"FB","update_packet":
      {"version_latest":"2.0","force_update":1,"notice":"Required","store_url":"https://store.test/c"}})");
  Only("Alert")->Find("Popup/OK Button")->GetComponent<engine::Button>()->Click();
  // Gives the alert's closing animation time to finish, so that the alert is really gone.
  StepFrames(30);
  EXPECT_TRUE(FindAll("Alert").empty());
  engine::Node* guest = Only("Guest Button");
  ASSERT_TRUE(guest);
  // Pointer events go by position, so the middle of the button's own rectangle is carried into
  // world coordinates first.
  engine::Vec2 centre = guest->WorldMatrix().Apply(guest->LocalRect().Center());
  auto& events = _engine->GetScene().Events();
  events.PointerDown(centre);
  Step();
  events.PointerUp(centre);
  Step();
  // The server check and one login.
  ASSERT_EQ(_transport.SentRequests().size(), 2u);
  EXPECT_NE(_transport.SentRequests()[1].url.find("/login/loginUser?"), std::string::npos);
}

TEST_F(LoginTest, TapAnywhereOnTheSafeAreaStartsOnceWhileTheOverlayBlocks) {
  Game& game = BootWithServerCheck(R"({"result":1,"message":""})");
  engine::Node* start = Only("Start Button");
  ASSERT_TRUE(start);
  // Near the safe area's top right corner, far from the "TAP TO START" label.
  engine::Vec2 corner = start->WorldMatrix().Apply(start->LocalRect().Center()) +
                        engine::Vec2(game.W_WIDTH / 2 - 4, game.W_HEIGHT / 2 - 4);
  auto& events = _engine->GetScene().Events();
  // Press and release fall in separate frames, as with a real finger.
  auto tap = [&] {
    events.PointerDown(corner);
    Step();
    events.PointerUp(corner);
    Step();
  };
  tap();
  // The server check plus one login. No answer is queued for the login, so it stays open and keeps
  // the loading view up for the second tap.
  ASSERT_EQ(_transport.SentRequests().size(), 2u);
  EXPECT_TRUE(game.loadingView->IsActiveSelf());
  tap();  // the "Loading..." overlay takes it
  EXPECT_EQ(_transport.SentRequests().size(), 2u);
}

TEST_F(LoginTest, GuestLoginSendsTheDeviceAndOpensTheGame) {
  Game& game = BootWithServerCheck(R"({"result":1,"message":"FB"})");
  Only("Guest Button")->GetComponent<engine::Button>()->Click();
  // A reference to the transport's own list, so requests sent later show up in it as well.
  auto& sent = _transport.SentRequests();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_NE(sent[1].url.find("/login/loginUser?info="), std::string::npos);
  auto fields = InfoFields(sent[1].url);
  // The fields are addressed by position below, so their number is settled first.
  ASSERT_EQ(fields.size(), 10u);
  EXPECT_EQ(fields[protocol::requests::login_user::DEVICE_ID], _device->UniqueIdentifier());
  EXPECT_EQ(fields[protocol::requests::login_user::DEVICE_MODEL], _device->Model());
  EXPECT_EQ(fields[protocol::requests::login_user::OS_NAME],
            protocol::requests::OperatingSystemName(_device->OperatingSystem()));
  EXPECT_EQ(fields[protocol::requests::login_user::LANGUAGE], game.Language());
  EXPECT_EQ(fields[protocol::requests::login_user::AUTH_TYPE], "GUEST");
  // A guest has no outside account, and before the first login there is no user id either, so both
  // fields go out empty.
  EXPECT_EQ(fields[protocol::requests::login_user::AUTH_ID], "");
  EXPECT_EQ(fields[protocol::requests::login_user::USER_ID], "");
  EXPECT_TRUE(game.loadingView->IsActiveSelf());
  EXPECT_EQ(Texts(*game.loadingView).back(), "Loading...");

  AnswerNext("/user/getEvent", R"({"result":1})");  // the lobby's checks: no event, no news
  AnswerNext("/user/getNews", R"({"result":1})");
  // The login is answered by hand rather than from the queue, so the waiting state above could be
  // checked first.
  ASSERT_TRUE(_transport.Complete(
      sent[1].id, platform::HttpResponse::Ok(R"({"result":1,"user_packet":{"user_id":21,"user_code":"abcdefg",
          "dailybonus_date":"2026-12-23 20:00:00"},"theme_packet":[{"theme_id":1}]})")));
  Step();
  Step();
  EXPECT_TRUE(game.isLoaded);
  EXPECT_EQ(game.currentView, game.mainView);
  EXPECT_EQ(game._userData->user_id, 21);
  EXPECT_FALSE(game.loadingView->IsActiveSelf());
}

TEST_F(LoginTest, RefusedLoginAlertsAndRebuildsTheButtons) {
  Game& game = BootWithServerCheck(R"({"result":1})");
  auto* start = Only("Start Button");
  ASSERT_TRUE(start);
  // A reference that turns false once its node is destroyed, which a raw pointer could not tell.
  engine::Ref<engine::Node> before(start);
  AnswerNext("/login/loginUser", R"({"result":-1,"message":"Account locked. "})");
  start->GetComponent<engine::Button>()->Click();
  Step();
  Step();
  EXPECT_FALSE(game.isLoaded);
  auto* alert = Only("Alert");
  ASSERT_TRUE(alert);
  EXPECT_EQ(Texts(*alert)[0], "Failded to Login");
  // The server's text ends in a space and the game adds its own sentence: "Account locked. "
  // becomes "Account locked. Please try later."
  EXPECT_EQ(Texts(*alert)[1], "Account locked. Please try later.");
  EXPECT_EQ(Texts(*alert)[2], "Try Later");
  EXPECT_FALSE(before);  // rebuilt, not the old button
  EXPECT_TRUE(Only("Start Button"));
  EXPECT_FALSE(game.loadingView->IsActiveSelf());
}

TEST_F(LoginTest, LoginSendsTheDeviceLanguageCode) {
  const std::pair<const char*, const char*> cases[] = {
      {"zh_TW.UTF-8", "tw"}, {"zh_CN.UTF-8", "zh"}, {"ca_ES.UTF-8", "en"}, {"pt_BR.UTF-8", "pt"}};
  const char* saved = std::getenv("LC_ALL");
  // Copied at once, because a later setenv may invalidate the pointer from getenv. After this,
  // saved only tells whether the variable was set at all.
  std::string previous = saved ? saved : "";
  for (auto [locale, code] : cases) {
    SCOPED_TRACE(locale);
    TearDown();
    SetUp();
    // Set before the boot, so the game finds this locale whenever it reads it.
    setenv("LC_ALL", locale, 1);
    BootWithServerCheck(R"({"result":1})");
    Only("Start Button")->GetComponent<engine::Button>()->Click();
    // The login is the latest request, after the server check.
    auto fields = InfoFields(_transport.SentRequests().back().url);
    ASSERT_EQ(fields.size(), 10u);
    EXPECT_EQ(fields[protocol::requests::login_user::LANGUAGE], code);
  }
  // The environment belongs to the whole process, so it is put back for the tests that follow. A
  // variable that was not set is removed rather than left empty.
  if (saved)
    setenv("LC_ALL", previous.c_str(), 1);
  else
    unsetenv("LC_ALL");
}

TEST_F(LoginTest, LoginLostInTransportLeavesTheButtonsToPressAgain) {
  Game& game = BootWithServerCheck(R"({"result":1,"message":"FB"})");
  // Without the social-network bridge the Facebook button sends nothing.
  Only("FB Connect Button")->GetComponent<engine::Button>()->Click();
  // Still only the server check.
  EXPECT_EQ(_transport.SentRequests().size(), 1u);

  // Held by reference to prove below that the failure did not destroy and rebuild the button.
  engine::Ref<engine::Node> guest(Only("Guest Button"));
  _transport.Expect(std::string(testing::TEST_SERVER) + "/login/loginUser",
                    platform::HttpResponse::Failure(platform::HttpOutcome::ConnectionError, "refused"));
  guest->GetComponent<engine::Button>()->Click();
  Step();
  Step();
  EXPECT_TRUE(AlertShown("Connection Error"));
  EXPECT_FALSE(game.loadingView->IsActiveSelf());
  EXPECT_FALSE(game.isLoaded);
  ASSERT_TRUE(guest);  // the same buttons, not rebuilt
  // Counts the server check, the lost login and this one. No answer is needed, since only the
  // sending matters here.
  guest->GetComponent<engine::Button>()->Click();
  EXPECT_EQ(_transport.SentRequests().size(), 3u);
  EXPECT_NE(_transport.SentRequests()[2].url.find("/login/loginUser?"), std::string::npos);
}

TEST_F(LoginTest, SocialLoginSendsTheTokenAndTheHeldAccount) {
  struct Case {
    std::optional<int32_t> held_user_id;  // none: no account record yet
    const char* user_id;
  };
  // A held id of 0 counts as no account: it goes out empty, just as when there is no record.
  const Case cases[] = {{33, "33"}, {0, ""}, {{}, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.user_id);
    TearDown();
    SetUp();
    Game& game = BootWithServerCheck(R"({"result":1,"message":"FB"})");
    if (c.held_user_id) game._userData = protocol::UserData{.user_id = *c.held_user_id};
    // A leftover reward entry, which Login must clear.
    game._rewardData.emplace_back();
    // Called directly, because pressing the Facebook button sends nothing here.
    game.Login("token-text", "fb-user-9");
    EXPECT_TRUE(game._rewardData.empty());
    auto fields = InfoFields(_transport.SentRequests().back().url);
    ASSERT_EQ(fields.size(), 10u);
    EXPECT_EQ(fields[protocol::requests::login_user::AUTH_ID], "fb-user-9");
    EXPECT_EQ(fields[protocol::requests::login_user::TOKEN], "token-text");
    // A login with a token and an outside id goes out as FB, where the guest button sends GUEST.
    EXPECT_EQ(fields[protocol::requests::login_user::AUTH_TYPE], "FB");
    EXPECT_EQ(fields[protocol::requests::login_user::USER_ID], c.user_id);
  }
}

}  // namespace
}  // namespace game
