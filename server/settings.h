// Settings of one server process: read from a JSON settings file, then overridden by the command line.
// Secrets (cipher key, sandbox secrets) live here and nowhere else; nothing in this struct is logged.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace server {

// An account of the sandbox social network (what the client's sandbox login offers).
struct SandboxSocialAccount {
  std::string id;
  std::string name;
  std::vector<std::string> friends;
};

struct Settings {
  std::string listen_host = "127.0.0.1";
  int listen_port = 8600;
  int threads = 64;                   // workers for game requests; connections wait in event loops
  int connections_per_address = 256;  // open connections from one client address
  // Refused game requests from one address in a minute before it is refused for refusal_block_seconds.
  int refusals_per_minute = 20;
  int refusal_block_seconds = 600;
  // Addresses of proxies (load balancers) in front, comma-separated: for requests from them the last
  // X-Forwarded-For entry is the client address the per-address limits count.
  std::string trusted_proxies;
  int gift_requests_per_minute = 30;  // sendGift and openGift from one address
  int social_login_days = 7;          // a social id is taken in gift requests this long after a login
  int skip_integrity_check = 0;       // 1: no quick integrity check of the database at start
  std::string storage = "sqlite";     // "sqlite" (database_path) or "postgres" (postgres_url)
  std::string database_path = "corvella.db";
  // libpq connection string or URI, e.g. "host=127.0.0.1 port=5432 dbname=corvella user=corvella";
  // it may hold a password, so it is never logged.
  std::string postgres_url;
  int postgres_connections = 16;  // most connections one process holds open
  std::string catalogue_path = "server/catalogue.json";
  // Base address the client reaches this server at; picture addresses in answers start with it.
  // Empty: "http://" + the Host the request was sent to.
  std::string public_base_url;
  // Folder with picture files served under /static/; when a file is missing a picture is drawn.
  std::string static_dir;
  std::string access_log_path;  // empty: standard error; "-": standard output; "off": no log
  std::string cipher_key;       // 32 ASCII characters shared with the client
  std::string login_methods = "FB";
  std::string client_version_latest = "1.1.1";
  int client_force_update = 0;
  std::string client_update_notice = "A new version of Corvella is available.";
  std::string client_store_url = "https://corvella.example/store";
  std::string social_token_secret;  // signs sandbox social-network access tokens
  int social_token_hours = 24 * 30;
  std::string store_public_key;  // the store's Ed25519 public key (hex) that receipts are checked with
  std::vector<SandboxSocialAccount> social_accounts;
  std::string support_email = "support@corvella.example";

  // Reads a settings file over the current values; relative paths in it are taken from the file's folder.
  // Unknown members are an error, so typos do not pass.
  bool LoadFile(const std::string& path, std::string* error);
  // Applies --name=value / --name value options; fills `help` when --help was given.
  bool ApplyArguments(int argc, const char* const* argv, bool* help, std::string* error);
  // What is missing or malformed for the server to start.
  std::optional<std::string> Validate() const;

  static std::string HelpText();
};

}  // namespace server
