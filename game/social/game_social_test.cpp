// The social-network bridge, the gift screen and the gift requests against a scripted server.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/button.h"
#include "engine/render/image.h"
#include "engine/scene.h"
#include "engine/widgets/toggle.h"
#include "game/core/game_test_fixture.h"
#include "game/social/facebook_script.h"
#include "game/social/gift_grid.h"
#include "platform/social/social_sdk.h"

namespace game {
namespace {

// Drives the social screens through their buttons, with a fake transport and a clock the tests
// set. A test usually scripts the server's answers first, then logs in or boots, opens a screen,
// presses nodes found by name and steps the engine so that answers are delivered. It then checks
// three things: the nodes on screen, the game's own data and the URLs that were sent. The order
// matters, since an answer has to be in place before the step in which its request is made.
const std::string GRAPH = std::string(testing::TEST_SERVER) + "/graph/";

// Adds a sandbox social SDK to the game fixture. The SDK shares the fixture's transport, so graph
// requests and game server requests end up in the same list of sent requests.
class SocialTest : public testing::GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    platform::SandboxSocialSettings settings;
    settings.graph_url = GRAPH;
    // With a scripted account the login goes ahead as 1001, without a test having to press
    // anything in a sign-in sheet.
    settings.scripted_account = "1001";
    _sdk = std::make_unique<platform::SandboxSocialSdk>(_transport, settings);
    _social = _sdk.get();
    // Scripted here for the whole fixture, so the single tests need not prepare an answer for the
    // account list.
    _transport.Expect(GRAPH + "login/accounts", platform::HttpResponse::Ok(R"({"data":[]})"));
  }
  void TearDown() override {
    // The base is torn down first because _social is a plain pointer into _sdk; the SDK must
    // outlive whatever still uses that pointer.
    GameFixture::TearDown();
    _sdk.reset();
  }

  // A PNG of w x h pixels, as the graph sends pictures.
  std::string Png(int w, int h) {
    auto texture = engine::Texture::Create(w, h);
    // The name holds only the width, so a second picture of the same width overwrites the first.
    // That does no harm, as the bytes are read back before the method returns.
    auto file = _dir / ("p" + std::to_string(w) + ".png");
    EXPECT_TRUE(texture->SavePng(file.string()));
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  // Logs in a guest already linked to account 1001. The packets are pasted in after the closed
  // user_packet, so the text must be empty or begin with a comma, and its fields land beside
  // user_packet, not inside it.
  Game& LogInLinked(const std::string& packets) {
    return LogInAsGuest(
        R"({"result":1,"user_packet":{"user_id":5,"facebook_id":"1001","chip":100,"coin":5000})" + packets +
            "}",
        "FB:GUEST");
  }

  void Press(engine::Node& node) { node.GetComponent<engine::Button>()->Click(); }
  // Finds the single node of that name. Several matches fail the test but still return the first;
  // with none, at() throws, so there is no access past the end.
  engine::Node& Only(const std::string& name) {
    auto all = FindAll(name);
    EXPECT_EQ(all.size(), 1u) << name;
    return *all.at(0);
  }
  // Counts by prefix: each comparison adds 0 or 1. A longer prefix can therefore show that a
  // parameter was left out, as the check on "1002?fields=name&" does.
  size_t SentTo(const std::string& prefix) const {
    size_t n = 0;
    for (const auto& sent : _transport.SentRequests()) n += sent.url.starts_with(prefix);
    return n;
  }

  std::unique_ptr<platform::SandboxSocialSdk> _sdk;
};

TEST_F(SocialTest, EachPictureRequestReachesItsOwnCallbackAndOddIdsAreNeverSent) {
  Boot();
  Step();
  auto& bridge = _engine->GetScene().CreateNode("Bridge").AddComponent<FacebookScript>().Init(_sdk.get());
  ASSERT_TRUE(_sdk->IsInitialized());
  // The two pictures differ in width, 10 and 20, so the widths seen by the callbacks reveal an
  // answer that reached the wrong one.
  _transport.Expect(GRAPH + "1002/picture?type=square", platform::HttpResponse::Ok(Png(10, 10)));
  _transport.Expect(GRAPH + "1003/picture?type=square", platform::HttpResponse::Ok(Png(20, 20)));
  int first = 0, second = 0;
  bridge.FBProfilePicture("1002", [&](std::shared_ptr<engine::Texture> t) { first = t->Width(); });
  bridge.FBProfilePicture("1003", [&](std::shared_ptr<engine::Texture> t) { second = t->Width(); });
  // Ids from the server that are not plain ids never reach a graph path.
  for (const char* odd : {"me/friends?x=", "1002/../me", "", "12 3"}) {
    // The four ids try a query, a path that climbs, an empty name and a space. Any callback at all
    // is a failure, and the count for the "me" prefix below confirms that nothing was sent for the
    // first.
    bridge.FBProfilePicture(odd, [&](std::shared_ptr<engine::Texture>) { ADD_FAILURE() << odd; });
    bridge.FBProfileName(
        odd, [&](std::string) { ADD_FAILURE() << odd; }, "");
  }
  _transport.Expect(GRAPH + "1002?fields=name",
                    platform::HttpResponse::Ok(R"({"id":"1002","name":"Bram Oakes"})"));
  _transport.Expect(GRAPH + "1004?fields=name",
                    platform::HttpResponse::Answer(404, R"({"error":{"message":"Unknown account."}})"));
  std::string name;
  bridge.FBProfileName(
      "1002", [&](std::string n) { name = n; }, "");
  bridge.FBProfileName(
      "1004", [&](std::string) { ADD_FAILURE() << "an error answer has no callback"; }, "T");
  // The answers are delivered during this step, so the captured locals hold their results only
  // after it.
  Step();
  EXPECT_EQ(first, 10);
  EXPECT_EQ(second, 20);
  EXPECT_EQ(name, "Bram Oakes");
  EXPECT_EQ(SentTo(GRAPH + "1002?fields=name&"), 0u);  // no token, no access_token parameter
  EXPECT_EQ(SentTo(GRAPH + "1004?fields=name&access_token=T"), 1u);
  EXPECT_EQ(SentTo(GRAPH + "me"), 0u);
}

TEST_F(SocialTest, TheIntroLoginSendsTheTokenOfTheScriptedAccount) {
  // The answer to the server check has to be ready before Boot, because the intro with its
  // Facebook button is reached without any further scripting.
  AnswerNext("/login/checkServer", R"({"result":1,"message":"FB:GUEST"})");
  Boot();
  Step();
  _transport.Expect(GRAPH + "login/token?id=1001",
                    platform::HttpResponse::Ok(R"({"access_token":"tok-1001","user_id":"1001"})"));
  Press(Only("FB Connect Button"));
  Step();
  Step();
  std::string login;
  for (const auto& sent : _transport.SentRequests())
    if (sent.url.find("/login/loginUser") != std::string::npos) login = sent.url;
  // Stops here if no login was sent, so that InfoFields is not given an empty URL.
  ASSERT_FALSE(login.empty());
  auto fields = InfoFields(login);
  // The token appears only in the scripted graph answer, so finding it in the login request proves
  // that it travelled from the SDK through the bridge into Login.
  EXPECT_NE(std::find(fields.begin(), fields.end(), "tok-1001"), fields.end());
  EXPECT_NE(std::find(fields.begin(), fields.end(), "FB"), fields.end());
}

TEST_F(SocialTest, GiftGridPlacesFiveARowAndCentresTheLast) {
  // Seven entries make two rows of 130. A full row runs from -240 to 240 in steps of 120; the last
  // row holds two, which are centred at -60 and 60. The rows' y values, 75 and -55, are again 130
  // apart. A single entry sits at x = 0.
  EXPECT_EQ(GiftGrid::BoxHeight(7), 260);
  EXPECT_EQ(GiftGrid::At(0, 7), engine::Vec2(-240, 75));
  EXPECT_EQ(GiftGrid::At(4, 7), engine::Vec2(240, 75));
  EXPECT_EQ(GiftGrid::At(5, 7), engine::Vec2(-60, -55));
  EXPECT_EQ(GiftGrid::At(6, 7), engine::Vec2(60, -55));
  EXPECT_EQ(GiftGrid::At(0, 1), engine::Vec2(0, 10));
}

TEST_F(SocialTest, ARefusedSendChangesNothingAndASuccessCoversTheServedFriends) {
  // Friend 1003 has already been served today, so the send screen opens with 1002 and 1004
  // selected and 1003 locked.
  Game& game = LogInLinked(R"(,"friend_packet":[{"id":"1002","name":"Bram Oakes","sent_today":0},
      {"id":"1003","name":"Cleo Marsh","sent_today":1},{"id":"1004","name":"Dario Venn","sent_today":0}])");
  game.ShowSocial(game.mainView);
  Step();
  auto toggles = FindAll("Profile Off");
  ASSERT_EQ(toggles.size(), 3u);
  auto toggle = [&](int i) { return toggles[i]->GetComponent<engine::Toggle>(); };
  EXPECT_TRUE(toggle(0)->IsOn());
  EXPECT_FALSE(toggle(1)->IsOn());
  EXPECT_FALSE(toggle(1)->IsInteractable());
  // The toggle node starts with two children, the "on" picture and the name; a third one means
  // that the cover is there.
  EXPECT_EQ(toggles[1]->ChildCount(), 3u);  // the cooldown cover
  // Deselect and reselect 1002: the selection order is now 1004, 1002.
  toggle(0)->SetIsOn(false);
  // Selecting again appends the friend at the end, which is why the request checked below lists
  // 1004 before 1002.
  toggle(0)->SetIsOn(true);

  AnswerNext("/user/sendGift", R"({"result":0,"message":"A friend was already sent a gift today."})");
  Press(Only("Send Gift Button"));
  StepFrames(3);
  std::string sent;
  for (const auto& s : _transport.SentRequests())
    if (s.url.find("/user/sendGift") != std::string::npos) sent = s.url;
  // The request carries the player's own social id, then the chosen friends joined by a bar in the
  // order of selection.
  EXPECT_EQ(InfoFields(sent), (std::vector<std::string>{"1001", "1004|1002"}));
  // After the refusal both friends are still selected, free to toggle and without a cover, and
  // sent_today is untouched, so the same selection can be sent again.
  EXPECT_TRUE(toggle(0)->IsOn() && toggle(0)->IsInteractable());
  EXPECT_TRUE(toggle(2)->IsOn() && toggle(2)->IsInteractable());
  EXPECT_EQ(toggles[0]->ChildCount(), 2u);
  EXPECT_EQ(game._friendData[0].sent_today, 0);

  // The success answer brings the whole friend list with its new counts. The game takes these
  // over, and the toggles of 1002 and 1004 are switched off, locked and covered.
  AnswerNext("/user/sendGift",
             R"({"result":1,"friend_packet":[{"id":"1002","name":"Bram Oakes","sent_today":1},
      {"id":"1003","name":"Cleo Marsh","sent_today":1},{"id":"1004","name":"Dario Venn","sent_today":1}]})");
  Press(Only("Send Gift Button"));
  StepFrames(3);
  for (int i : {0, 2}) {
    EXPECT_FALSE(toggle(i)->IsOn());
    EXPECT_FALSE(toggle(i)->IsInteractable());
    EXPECT_EQ(toggles[i]->ChildCount(), 3u);
  }
  // 1003 was covered when the screen opened and also counts as served in this answer, yet its
  // number of children must not grow.
  EXPECT_EQ(toggles[1]->ChildCount(), 3u);  // no second cover
  EXPECT_EQ(game._friendData[2].sent_today, 1);
}

TEST_F(SocialTest, TheCoverCountsDownToMidnightUtcAndThenSelectsTheFriendAgain) {
  using namespace std::chrono;
  Game& game = LogInLinked(R"(,"friend_packet":[{"id":"1002","name":"Bram Oakes","sent_today":1}])");
  // Set to 61 seconds before midnight UTC. The one-second step after the screen opens leaves 60,
  // which the cover shows as "00:01:00".
  _clock.Set(platform::UtcTime(sys_days(2026y / 12 / 24)) + hours(23) + minutes(58) + seconds(59));
  game.ShowSocial(game.mainView);
  Step(1);
  engine::Node& off = Only("Profile Off");
  auto texts = Texts(off);
  EXPECT_NE(std::find(texts.begin(), texts.end(), "00:01:00"), texts.end());
  // Midnight comes after 60 of these one-second steps; the other two give the cover time to notice
  // it and go.
  for (int i = 0; i < 62; ++i) Step(1);
  EXPECT_TRUE(off.GetComponent<engine::Toggle>()->IsOn());
  EXPECT_TRUE(off.GetComponent<engine::Toggle>()->IsInteractable());
  // No new friend packet is scripted, so the count was reset by the game itself when the countdown
  // ran out.
  EXPECT_EQ(game._friendData[0].sent_today, 0);
}

TEST_F(SocialTest, OpeningGiftsShowsOnlyThisAnswersRewardAndKeepsItsInbox) {
  // Two gifts, 7 and 9, are waiting. Their ids come back in the open request, while their number
  // selects the plural text.
  Game& game = LogInLinked(R"(,"inbox_packet":[{"id":7,"from":"1002","message":"A gift from a friend"},
      {"id":9,"from":"1003","message":"A gift from a friend"}])");
  game.ShowSocial(game.mainView);
  Step();
  auto texts = Texts(*game.popupGifting);
  EXPECT_NE(std::find(texts.begin(), texts.end(), "You have 2 Gifts from your Freinds."), texts.end());

  // A refusal: the alert and a fresh gift screen, no reward shown.
  AnswerNext("/user/openGift", R"({"result":0,"message":"No gifts."})");
  Press(Only("Open Gift Button"));
  StepFrames(3);
  EXPECT_TRUE(AlertShown("Failed to Open Gift<i>!</i>"));
  EXPECT_TRUE(FindAll("Black Screen").empty());

  // A stale gift record of an earlier answer must not show.
  game._rewardData.push_back({.reason = "gift", .coin = 999});
  AnswerNext("/user/openGift",
             R"({"result":1,"user_packet":{"user_id":5,"facebook_id":"1001","chip":102,"coin":5500},
      "reward_packet":{"reason":"gift","coin":500,"chip":2},
      "inbox_packet":[{"id":11,"from":"1004","message":"A gift from a friend"}]})");
  // The refusal has opened a fresh gift screen, so more than one such button may be found; the
  // last one belongs to the newest screen.
  Press(*FindAll("Open Gift Button").back());
  StepFrames(3);
  std::string sent;
  for (const auto& s : _transport.SentRequests())
    if (s.url.find("/user/openGift") != std::string::npos) sent = s.url;
  // Both ids are sent although this is the second try: the refused one left the inbox as it was.
  EXPECT_EQ(InfoFields(sent), (std::vector<std::string>{"1001", "7|9"}));
  engine::Node& reward = Only("Black Screen");
  std::vector<engine::Node*> icons;
  // Other nodes may be called "Icon" as well, so only those directly under a "Reward" node are
  // counted.
  for (auto* icon : FindAll("Icon"))
    if (icon->GetParent() && icon->GetParent()->GetName() == "Reward") icons.push_back(icon);
  // The reward has coins and chips, hence two icons, placed evenly about the centre at -80 and 80.
  ASSERT_EQ(icons.size(), 2u);
  EXPECT_EQ(icons[0]->GetLocalPosition().x, -80);
  EXPECT_EQ(icons[1]->GetLocalPosition().x, 80);
  auto amounts = Texts(reward);
  EXPECT_NE(std::find(amounts.begin(), amounts.end(), "500"), amounts.end());
  EXPECT_EQ(std::find(amounts.begin(), amounts.end(), "999"), amounts.end());
  ASSERT_EQ(game._inboxData.size(), 1u);  // the answer's inbox is kept
  // Gift 11 came with the same answer that settled 7 and 9. It must replace them, not be cleared
  // along with them.
  EXPECT_EQ(game._inboxData[0].id, 11);
}

TEST_F(SocialTest, WithoutALinkOnlyTheConnectPromptAndWithoutFriendsTheInvitation) {
  // The friend packet is there on purpose: without a facebook_id the connect prompt has to win
  // over the friends' list.
  Game& game = LogInAsGuest(R"({"result":1,"user_packet":{"user_id":5},
      "friend_packet":[{"id":"1002","name":"Bram Oakes","sent_today":0}]})",
                            "FB:GUEST");
  game.ShowSocial(game.mainView);
  Step();
  EXPECT_EQ(FindAll("Profile Off").size(), 0u);
  auto texts = Texts(*game.popupGifting);
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Connect Facebook to send & recieve gifts!"), texts.end());
  // Removed at once, so that the nodes found after the second ShowSocial belong to that screen
  // alone.
  game.popupGifting->DestroyImmediate();

  // Changes the game's data in place to reach the last case: linked, no gifts, no friends.
  game._userData->facebook_id = "1001";
  game._friendData.clear();
  game.ShowSocial(game.mainView);
  Step();
  Press(Only("Share Button"));
  // The cast to a reference throws if the device's share is not the recording one, so the test
  // cannot go on with a wrong type.
  auto& shared = dynamic_cast<platform::RecordingShare&>(game.Device().GetShare()).Shared();
  ASSERT_EQ(shared.size(), 1u);
  EXPECT_EQ(shared[0].second, "Let's play Corvella together! " + game.Settings().review_url);
}

TEST_F(SocialTest, ProfileOfAGuestOffersConnectWhichLinksThisAccount) {
  Game& game =
      LogInAsGuest(R"({"result":1,"user_packet":{"user_id":5,"user_code":"ab12cd","level":3,"exp":300,
      "exp_min":240,"exp_max":420,"total_bingo":4,"total_card":12,"create_date":"2026-12-01 10:00:00"}})",
                   "FB:GUEST");
  game.ShowProfile(game.mainView);
  Step();
  EXPECT_TRUE(FindAll("Facebook Badge").empty());
  EXPECT_TRUE(FindAll("Apple Badge").empty());
  engine::Node* popup = nullptr;
  // The popup's root and the avatar picture inside it are both named "Profile"; only the root has
  // a "Popup" child.
  for (auto* node : FindAll("Profile"))
    if (node->Find("Popup")) popup = node;
  ASSERT_TRUE(popup);
  auto texts = Texts(*popup);
  // The date under "Played Since" is not among these texts, as it varies with the machine's time
  // zone and locale. The code arrives as "ab12cd" and must be shown in capitals.
  for (const char* want : {"User ID : AB12CD", "Total Bingos\n4", "Cards Played\n12", "300 / 420"})
    EXPECT_NE(std::find(texts.begin(), texts.end(), want), texts.end()) << want;

  Press(Only("Copy Button"));
  // The clipboard gets the bare code, without the "User ID : " in front of it.
  EXPECT_EQ(game.Device().GetClipboard().GetText(), "AB12CD");
  EXPECT_TRUE(AlertShown("Copied!"));

  _transport.Expect(GRAPH + "login/token?id=1001",
                    platform::HttpResponse::Ok(R"({"access_token":"tok-1001","user_id":"1001"})"));
  Press(Only("FB Connect"));
  StepFrames(2);
  std::string login;
  for (const auto& sent : _transport.SentRequests())
    if (sent.url.find("/login/loginUser") != std::string::npos) login = sent.url;
  auto fields = InfoFields(login);
  // The held account's id goes with the token, so the server links this guest.
  EXPECT_NE(std::find(fields.begin(), fields.end(), "tok-1001"), fields.end());
  // The guest's user_id from the login above.
  EXPECT_NE(std::find(fields.begin(), fields.end(), "5"), fields.end());
}

TEST_F(SocialTest, ProfileOfALinkedPlayerShowsBadgesAndTheCachedPictureWithoutARequest) {
  std::filesystem::create_directories(_dir / "cache" / "profilepicture");
  auto cached = engine::Texture::Create(30, 30);
  // Written to the path LoadProfilePicture checks, named by the bare id without an extension. The
  // size of 30 lets the last check recognise this picture.
  ASSERT_TRUE(cached->SaveJpg((_dir / "cache" / "profilepicture" / "1001").string()));
  Game& game = LogInLinked(R"(,"apple_id":"a.7")");
  // The apple_id in the login text lands beside user_packet, so the user's own field is set here
  // before the profile is built from it.
  game._userData->apple_id = "a.7";
  game.ShowProfile(game.mainView);
  Step();
  auto& fb = Only("Facebook Badge");
  auto& apple = Only("Apple Badge");
  // With a Facebook badge at x = 170 the Apple badge goes to 230; beside the connect button it
  // would be at 285.
  EXPECT_EQ(apple.GetLocalPosition().x - fb.GetLocalPosition().x, 60);
  EXPECT_TRUE(FindAll("FB Connect").empty());
  // The picture came from the cache, so the bridge was never asked for it.
  EXPECT_EQ(SentTo(GRAPH + "1001/picture"), 0u);
  auto* picture = Only("Profile BG").Find("Profile");
  ASSERT_TRUE(picture);
  auto sprite = picture->GetComponent<engine::Image>()->GetSprite();
  ASSERT_TRUE(sprite);
  EXPECT_EQ(sprite->pw, 30);
}

}  // namespace
}  // namespace game
