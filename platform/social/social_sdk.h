#pragma once
// The social network as a phone's SDK offers it: an asynchronous initialisation that reports app
// activations, a login with read permissions that leaves an access token (kept between runs), and
// graph GETs. SandboxSocialSdk plays it against the sandbox graph of the reference server; every
// answer arrives through the HTTP transport's Pump(), so on the main thread.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/http/transport.h"

namespace platform {

struct SocialAccessToken {
  std::string user_id;
  std::string token;
};

struct SocialAccount {
  std::string id;
  std::string name;
};

class SocialSdk {
 public:
  // The login sheet's answer: the chosen account's id, or none for Cancel.
  using PickDone = std::function<void(std::optional<std::string> account_id)>;
  // Shows the accounts to choose from; calls `done` once.
  using AccountPicker = std::function<void(const std::vector<SocialAccount>& accounts, PickDone done)>;

  virtual ~SocialSdk() = default;

  // Starts the initialisation; `initialised` runs once it is done, `visibility` with false while the
  // SDK's own interface covers the game and with true when the game shows again.
  virtual void Init(std::function<void()> initialised, std::function<void(bool game_shown)> visibility) = 0;
  virtual bool IsInitialized() const = 0;
  virtual void ActivateApp() = 0;
  // Logs in; `done(true)` once a token is held, `done(false)` when cancelled or refused.
  virtual void LogInWithReadPermissions(const std::vector<std::string>& permissions,
                                        std::function<void(bool logged_in)> done) = 0;
  virtual std::optional<SocialAccessToken> CurrentAccessToken() const = 0;
  // GET of graph base + `path_and_query`.
  virtual HttpRequestId GraphGet(const std::string& path_and_query, HttpCompletion done) = 0;
  // Who shows the login sheet when no account is scripted.
  virtual void SetAccountPicker(AccountPicker picker) = 0;
};

struct SandboxSocialSettings {
  std::string graph_url;  // the graph base, ending in "/"
  // Headless runs and tests: the account a login picks without asking ("" cancels); none: ask
  // the account picker.
  std::optional<std::string> scripted_account;
  // Where the access token lives between runs (the game's enciphered settings store).
  std::function<std::string()> load_token;
  std::function<void(const std::string&)> save_token;
};

class SandboxSocialSdk final : public SocialSdk {
 public:
  SandboxSocialSdk(Transport& transport, SandboxSocialSettings settings);
  // Answers of its own requests that arrive after it is gone are dropped.
  ~SandboxSocialSdk() override { *_alive = false; }
  SandboxSocialSdk(const SandboxSocialSdk&) = delete;
  SandboxSocialSdk& operator=(const SandboxSocialSdk&) = delete;

  void Init(std::function<void()> initialised, std::function<void(bool game_shown)> visibility) override;
  bool IsInitialized() const override { return _initialised; }
  void ActivateApp() override;
  void LogInWithReadPermissions(const std::vector<std::string>& permissions,
                                std::function<void(bool logged_in)> done) override;
  std::optional<SocialAccessToken> CurrentAccessToken() const override { return _token; }
  HttpRequestId GraphGet(const std::string& path_and_query, HttpCompletion done) override;
  void SetAccountPicker(AccountPicker picker) override { _picker = std::move(picker); }

  void SetScriptedAccount(std::optional<std::string> id) { _settings.scripted_account = std::move(id); }
  const std::vector<SocialAccount>& Accounts() const { return _accounts; }
  // What the game asked of the SDK, one line a call ("init", "activate", "login ...", "graph ..."):
  // the recording tests read.
  const std::vector<std::string>& Calls() const { return _calls; }

 private:
  void FetchToken(const std::string& id, std::function<void(bool)> done);
  void Shown(bool shown);

  Transport& _transport;
  SandboxSocialSettings _settings;
  bool _initialised = false, _initialising = false, _sheetUp = false;
  std::vector<std::function<void()>> _whenInitialised;
  std::function<void(bool)> _visibility;
  std::optional<SocialAccessToken> _token;
  std::vector<SocialAccount> _accounts;
  AccountPicker _picker;
  std::vector<std::string> _calls;
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace platform
