/*
 * Drives SandboxSocialSdk against scripted graph answers, from initialisation through login to the
 * kept token. Sandbox bundles the transport, the stored token text and the visibility reports that
 * the SDK's callbacks write into. A test queues an answer with Expect, calls the SDK, then pumps
 * the transport so that the answer arrives. The last test does without the bundle, because its SDK
 * must go before its transport.
 */
#include "platform/social/social_sdk.h"

#include <gtest/gtest.h>

#include "platform/http/scripted_transport.h"

namespace platform {
namespace {

constexpr const char* GRAPH = "http://g/graph/";
const char* ACCOUNTS = R"({"data":[{"id":"1001","name":"Ada Harrow"},{"id":"1002","name":"Bram Oakes"}]})";

// Member order matters: sdk is declared last, so it is destroyed first, while the transport and
// strings it uses still exist. The lambdas below capture this, so the object must stay where it
// was built.
struct Sandbox {
  ScriptedTransport transport;
  std::string kept;
  std::vector<bool> shown;
  std::unique_ptr<SandboxSocialSdk> sdk;

  // The default graph address lacks the trailing slash that the expected addresses have, so the
  // SDK has to supply it.
  explicit Sandbox(std::optional<std::string> account, std::string graph = "http://g/graph") {
    transport.Expect(std::string(GRAPH) + "login/accounts", HttpResponse::Ok(ACCOUNTS));
    SandboxSocialSettings settings;
    settings.graph_url = std::move(graph);
    settings.scripted_account = std::move(account);
    settings.load_token = [this] { return kept; };
    settings.save_token = [this](const std::string& t) { kept = t; };
    sdk = std::make_unique<SandboxSocialSdk>(transport, settings);
  }
  void Init() {
    sdk->Init(nullptr, [this](bool s) { shown.push_back(s); });
    transport.Pump();
  }
};

TEST(PlatformSocialSdk, InitialisesLaterAndLogsInTheScriptedAccountKeepingItsToken) {
  Sandbox s("1002");
  int initialised = 0;
  s.sdk->Init([&] { ++initialised; }, nullptr);
  EXPECT_FALSE(s.sdk->IsInitialized());
  // A login before the initialisation finished does nothing at all.
  bool called = false;
  // No pump has run yet, so the account list is still pending. That `called` stays false shows
  // that not even done(false) is reported.
  s.sdk->LogInWithReadPermissions({"public_profile"}, [&](bool) { called = true; });
  s.transport.Pump();
  EXPECT_TRUE(s.sdk->IsInitialized());
  EXPECT_EQ(initialised, 1);
  EXPECT_FALSE(called);
  ASSERT_EQ(s.sdk->Accounts().size(), 2u);
  EXPECT_EQ(s.sdk->Accounts()[1].name, "Bram Oakes");

  s.transport.Expect(std::string(GRAPH) + "login/token?id=1002",
                     HttpResponse::Ok(R"({"access_token":"T.2","user_id":"1002","name":"Bram Oakes"})"));
  std::optional<bool> result;
  s.sdk->LogInWithReadPermissions({"public_profile", "user_friends"}, [&](bool ok) { result = ok; });
  s.transport.Pump();
  EXPECT_EQ(result, true);
  ASSERT_TRUE(s.sdk->CurrentAccessToken());
  EXPECT_EQ(s.sdk->CurrentAccessToken()->token, "T.2");
  EXPECT_EQ(s.kept, "1002:T.2");
  // The early login leaves no line; the accepted one leaves two, the login with its permissions
  // joined by commas and then the token fetch.
  EXPECT_EQ(s.sdk->Calls(),
            (std::vector<std::string>{"init", "login public_profile,user_friends", "token 1002"}));

  // The next run starts with the kept token.
  Sandbox next("1002");
  // Set after construction but before Init, so the token must be loaded during initialisation, not
  // in the constructor.
  next.kept = s.kept;
  next.Init();
  ASSERT_TRUE(next.sdk->CurrentAccessToken());
  EXPECT_EQ(next.sdk->CurrentAccessToken()->user_id, "1002");
}

TEST(PlatformSocialSdk, TheSheetCoversTheGameUntilAnAccountIsPickedOrCancelled) {
  struct Case {
    std::optional<std::string> pick;
    bool logged_in;
  };
  for (const Case& c : {Case{"1001", true}, Case{std::nullopt, false}}) {
    Sandbox s(std::nullopt);
    s.Init();
    SocialSdk::PickDone answer;
    std::vector<SocialAccount> offered;
    s.sdk->SetAccountPicker([&](const std::vector<SocialAccount>& accounts, SocialSdk::PickDone done) {
      offered = accounts;
      answer = std::move(done);
    });
    std::optional<bool> result;
    s.sdk->LogInWithReadPermissions({"public_profile"}, [&](bool ok) { result = ok; });
    // Nothing was pumped since the login, so the picker must have been called from inside it.
    EXPECT_EQ(offered.size(), 2u);
    EXPECT_EQ(s.shown, std::vector<bool>{false});
    s.transport.Expect(std::string(GRAPH) + "login/token?id=1001",
                       HttpResponse::Ok(R"({"access_token":"T.1","user_id":"1001"})"));
    answer(c.pick);
    s.transport.Pump();
    EXPECT_EQ(s.shown, (std::vector<bool>{false, true}));
    EXPECT_EQ(result, c.logged_in);
    EXPECT_EQ(s.sdk->CurrentAccessToken().has_value(), c.logged_in);
  }
}

TEST(PlatformSocialSdk, ARefusedTokenIsAFailedLoginAndKeepsNothing) {
  Sandbox s("999");
  s.Init();
  s.transport.Expect(std::string(GRAPH) + "login/token?id=999",
                     HttpResponse::Answer(404, R"({"error":{"message":"Unknown sandbox account."}})"));
  std::optional<bool> result;
  s.sdk->LogInWithReadPermissions({"public_profile"}, [&](bool ok) { result = ok; });
  s.transport.Pump();
  EXPECT_EQ(result, false);
  EXPECT_FALSE(s.sdk->CurrentAccessToken());
  EXPECT_EQ(s.kept, "");
}

TEST(PlatformSocialSdk, AnAnswerArrivingAfterTheSdkIsGoneIsDropped) {
  ScriptedTransport transport;
  // The answer is held back by 1.0, so the SDK leaves the inner scope with its request pending;
  // Advance(2.0) then makes the answer due.
  transport.Expect(std::string(GRAPH) + "login/accounts", HttpResponse::Ok(ACCOUNTS), 1.0);
  bool initialised = false;
  {
    SandboxSocialSdk sdk(transport, {GRAPH, "1001", nullptr, nullptr});
    sdk.Init([&] { initialised = true; }, nullptr);
  }
  transport.Advance(2.0);
  transport.Pump();  // under the address sanitizer, a use after free here
  EXPECT_FALSE(initialised);
}

}  // namespace
}  // namespace platform
