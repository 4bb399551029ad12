// Two players on one real corvella-server on loopback: sign-in with the sandbox social network,
// linking a guest, gifts sent and opened, the profile. The clients run one after another, each with
// a data folder (and so a device) of its own; the server and its database stay up between them.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "engine/button.h"
#include "engine/render/image.h"
#include "engine/render/text.h"
#include "engine/widgets/toggle.h"
#include "game_session.h"
#include "platform/device/share_service.h"
#include "protocol/requests.h"

namespace e2e_test {
namespace {

std::vector<engine::Node*> FindAll(GameSession& s, const std::string& name) {
  std::vector<engine::Node*> out;
  std::function<void(engine::Node&)> walk = [&](engine::Node& n) {
    if (!n.IsAlive() || n.IsDestroying()) return;
    if (n.GetName() == name) out.push_back(&n);
    for (size_t i = 0; i < n.ChildCount(); ++i) walk(n.GetChild(i));
  };
  for (size_t i = 0; i < s.GetScene().RootCount(); ++i) walk(s.GetScene().GetRoot(i));
  return out;
}

std::vector<std::string> Texts(engine::Node& node) {
  std::vector<std::string> out;
  std::function<void(engine::Node&)> walk = [&](engine::Node& n) {
    if (auto* t = n.GetComponent<engine::Text>()) out.push_back(t->GetText().value_or(""));
    for (size_t i = 0; i < n.ChildCount(); ++i) walk(n.GetChild(i));
  };
  walk(node);
  return out;
}

bool Has(const std::vector<std::string>& texts, const std::string& want) {
  return std::find(texts.begin(), texts.end(), want) != texts.end();
}

// The newest live button named `name`, waiting for it up to `wait` seconds.
engine::Node* ButtonNamed(GameSession& s, const std::string& name, float wait = 10) {
  engine::Node* found = nullptr;
  s.RunUntil(
      [&] {
        for (auto* n : FindAll(s, name))
          if (n->GetComponent<engine::Button>()) found = n;
        return found != nullptr;
      },
      wait);
  return found;
}

bool TapNamed(GameSession& s, const std::string& name, float wait = 10) {
  engine::Node* button = ButtonNamed(s, name, wait);
  if (!button) return false;
  engine::Ref<engine::Node> ref(button);
  s.Advance(0.5f);  // a popup grows in before its buttons take taps where they are drawn
  if (!ref) return false;
  auto result = s.Drive().TapNode(*ref);
  if (!result) ADD_FAILURE() << name << ": " << result.message;
  return static_cast<bool>(result);
}

// The lobby opens with the daily bonus when one is due: collected, so the lobby's buttons take taps.
void CollectDailyBonus(GameSession& s) {
  const std::string collect = "MainView/Daily Bonus/Popup/Collect Button";
  if (!s.WaitFor(collect, 3)) return;
  s.Advance(0.5f);
  EXPECT_TRUE(s.Drive().Tap(collect));
  EXPECT_TRUE(s.RunUntil([&] { return !s.Drive().Find("MainView/Daily Bonus"); }, 5));
}

void Shot(GameSession& s, const std::string& name) {
  s.Advance(1.0f);  // the popups grow in
  EXPECT_TRUE(s.Drive().Screenshot(std::string(CORVELLA_BINARY_DIR) + "/" + name));
}

// Signs in from the intro's Facebook button; the scripted account (or the sheet) decides who.
void SignInFromIntro(GameSession& s) {
  ASSERT_TRUE(s.WaitFor("IntroView/Login/FB Connect Button", 20));
  ASSERT_TRUE(s.Drive().Tap("IntroView/Login/FB Connect Button"));
}

GameSessionOptions On(const std::string& url, std::optional<std::string> account, bool draw = false) {
  GameSessionOptions o;
  o.server_url = url;
  o.social_account = std::move(account);
  if (draw) o.display = engine::DisplayMode::Headless;
  return o;
}

TEST(SocialEndToEnd, TwoPlayersBefriendSendAndOpenGifts) {
  platform::testing::TempFolder folder("e2e-social-server");
  ServerProcess server(DevServerArgs(folder.Path(), {}));
  const std::string url = server.Url();

  // Cleo (1003) plays first: none of her friends has an account yet, so she may only invite.
  {
    GameSession c("social-c", On(url, "1003"));
    SignInFromIntro(c);
    ASSERT_TRUE(c.WaitFor("MainView", 20));
    c.CloseAnnouncements();
    CollectDailyBonus(c);
    ASSERT_TRUE(TapNamed(c, "Inbox Button"));
    ASSERT_TRUE(TapNamed(c, "Share Button"));
    auto& shared = dynamic_cast<platform::RecordingShare&>(c.GetDevice().GetShare()).Shared();
    ASSERT_EQ(shared.size(), 1u);
    EXPECT_TRUE(shared[0].second.starts_with("Let's play Corvella together! https://"));
  }

  // 1. Ada (1001) signs in on the sheet; the lobby shows the inbox button.
  {
    GameSession a("social-a", On(url, std::nullopt, true));
    SignInFromIntro(a);
    ASSERT_TRUE(a.RunUntil([&] { return !FindAll(a, "Sign In Sheet").empty(); }, 10));
    EXPECT_EQ(a.GetScene().Time().time_scale, 0.0f);  // time stands still under the sheet
    Shot(a, "corvella-sign-in.png");
    ASSERT_TRUE(TapNamed(a, "Account 1001"));
    ASSERT_TRUE(a.WaitFor("MainView", 20));
    a.CloseAnnouncements();
    EXPECT_EQ(a.GetScene().Time().time_scale, 1.0f);
    CollectDailyBonus(a);
    EXPECT_EQ(a.GetGame()._userData->facebook_id.value_or(""), "1001");
    EXPECT_FALSE(FindAll(a, "Inbox Button").empty());
  }

  // 2. Bram plays as a guest, then links 1002 (Ada's friend) from the profile: same account.
  {
    GameSession b("social-b", On(url, "1002", true));
    ASSERT_TRUE(b.LoginAsGuest());
    CollectDailyBonus(b);
    game::Game& game = b.GetGame();
    const std::string code = game._userData->user_code.value_or("");
    const int64_t coins = game._userData->coin;
    ASSERT_TRUE(TapNamed(b, "Profile"));
    ASSERT_TRUE(TapNamed(b, "FB Connect"));
    ASSERT_TRUE(b.RunUntil(
        [&] { return game._userData && game._userData->facebook_id.value_or("") == "1002" && game.isLoaded; },
        20));
    CollectDailyBonus(b);
    EXPECT_EQ(game._userData->user_code.value_or(""), code);
    EXPECT_EQ(game._userData->coin, coins);
    game.ShowProfile(game.mainView);
    b.Advance(0.5f);
    EXPECT_FALSE(FindAll(b, "Facebook Badge").empty());
    Shot(b, "corvella-profile.png");
    // 6. COPY puts the shown id on the clipboard.
    ASSERT_TRUE(TapNamed(b, "Copy Button"));
    std::string upper = code;
    std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
    EXPECT_EQ(b.GetDevice().GetClipboard().GetText(), upper);
    ASSERT_TRUE(TapNamed(b, "OK Button"));
    ASSERT_TRUE(b.RunUntil([&] { return FindAll(b, "Alert").empty(); }, 5));

    // 3 and 5. GIFTS: Ada with her picture and name, preselected. A send refused by the server (Ada
    // was served from another device meanwhile) leaves her selectable; the next screen shows her
    // covered until 00:00 UTC.
    if (game.popupGifting) game.popupGifting->DestroyImmediate();
    for (auto* p : FindAll(b, "Profile"))
      if (p->Find("Popup")) p->DestroyImmediate();
    b.CloseAnnouncements();  // the linked account's login opened the lobby again
    ASSERT_TRUE(TapNamed(b, "Inbox Button"));
    ASSERT_TRUE(b.RunUntil([&] { return !FindAll(b, "Profile Off").empty(); }, 10));
    // Ada and Cleo play (Cleo logged in first); both start selected.
    ASSERT_EQ(game._friendData.size(), 2u);
    auto index_of = [&](const std::string& id) {
      for (size_t i = 0; i < game._friendData.size(); ++i)
        if (game._friendData[i].id.value_or("") == id) return static_cast<int>(i);
      return -1;
    };
    const int ada_at = index_of("1001"), cleo_at = index_of("1003");
    ASSERT_GE(ada_at, 0);
    ASSERT_GE(cleo_at, 0);
    EXPECT_EQ(game._friendData[ada_at].name.value_or(""), "Ada Harrow");
    auto toggles = [&] {
      std::vector<engine::Toggle*> out;
      for (auto* n : FindAll(b, "Profile Off")) out.push_back(n->GetComponent<engine::Toggle>());
      return out;
    };
    ASSERT_EQ(toggles().size(), 2u);
    for (auto* t : toggles()) EXPECT_TRUE(t->IsOn());
    engine::Node* picture = FindAll(b, "Profile Off")[ada_at]->GetParent()->Find("Profile");
    ASSERT_TRUE(picture);
    ASSERT_TRUE(b.RunUntil(
        [&] {
          auto sprite = picture->GetComponent<engine::Image>()->GetSprite();
          return sprite && sprite->name.empty() && sprite->texture && sprite->texture->Width() == 100;
        },
        10))
        << "Ada's picture from the graph";
    Shot(b, "corvella-gifts-friends.png");

    bool other_device = false;
    game.SendRequest(protocol::requests::SendGift("1002", std::vector<std::string>{"1001"}),
                     [&](int32_t result, const std::string&) {
                       game.EndLoading();
                       other_device = result > 0;
                     });
    ASSERT_TRUE(b.RunUntil([&] { return other_device; }, 10));
    ASSERT_TRUE(TapNamed(b, "Send Gift Button"));
    b.Advance(1.0f);
    for (auto* t : toggles()) {
      EXPECT_TRUE(t->IsOn());
      EXPECT_TRUE(t->IsInteractable());
      EXPECT_EQ(t->GetNode().ChildCount(), 2u);
    }
    // The gift screen built again takes the server's list: Ada served (covered), Cleo selected.
    ASSERT_TRUE(TapNamed(b, "Close"));
    b.Advance(0.5f);
    ASSERT_TRUE(TapNamed(b, "Inbox Button"));
    ASSERT_TRUE(b.RunUntil([&] { return toggles().size() == 2; }, 10));
    EXPECT_FALSE(toggles()[ada_at]->IsOn());
    EXPECT_EQ(toggles()[ada_at]->GetNode().ChildCount(), 3u);
    EXPECT_TRUE(toggles()[cleo_at]->IsOn());
    // 3. SEND GIFT covers Cleo with the countdown to 00:00 UTC.
    ASSERT_TRUE(TapNamed(b, "Send Gift Button"));
    ASSERT_TRUE(b.RunUntil([&] { return toggles()[cleo_at]->GetNode().ChildCount() == 3; }, 10));
    EXPECT_FALSE(toggles()[cleo_at]->IsInteractable());
    EXPECT_EQ(game._friendData[cleo_at].sent_today, 1);
  }

  // 4. Ada again: one gift from Bram with his name; OPEN GIFTS credits it, the reward popup,
  // CONTINUE back to the friend list (Bram now plays).
  GameSession a("social-a2", On(url, "1001", true));
  SignInFromIntro(a);
  ASSERT_TRUE(a.WaitFor("MainView", 20));
  a.CloseAnnouncements();
  CollectDailyBonus(a);
  game::Game& ada = a.GetGame();
  ASSERT_EQ(ada._inboxData.size(), 1u);
  const int64_t before = ada._userData->coin;
  ASSERT_TRUE(TapNamed(a, "Inbox Button"));
  ASSERT_TRUE(
      a.RunUntil([&] { return ada.popupGifting && Has(Texts(*ada.popupGifting), "Bram Oakes"); }, 10));
  EXPECT_TRUE(Has(Texts(*ada.popupGifting), "You have 1 Gift from your Friend."));
  ASSERT_TRUE(TapNamed(a, "Open Gift Button"));
  ASSERT_TRUE(a.RunUntil([&] { return !FindAll(a, "Black Screen").empty(); }, 10));
  EXPECT_EQ(ada._userData->coin, before + 500);
  auto reward = Texts(*FindAll(a, "Black Screen")[0]);
  EXPECT_TRUE(Has(reward, "500"));
  EXPECT_TRUE(Has(reward, "2"));
  a.Advance(2.5f);
  Shot(a, "corvella-gift-opened.png");
  ASSERT_TRUE(TapNamed(a, "Continue Button"));
  a.Advance(1.0f);
  EXPECT_TRUE(ada._inboxData.empty());
  ASSERT_TRUE(a.RunUntil([&] { return !FindAll(a, "Profile Off").empty(); }, 10));
}

}  // namespace
}  // namespace e2e_test
