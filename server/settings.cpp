/*
 * Turns a JSON file and command line arguments into one Settings object, then checks whether the
 * result can start a server. Both sources go through a single table of options: FindOption looks a
 * name up, and the entry's setter converts the text and stores it in the matching field.
 * ApplyArguments loads the settings files first and applies the other options over them. Validate
 * is meant to run after that, since the setters check only the form of a value and not its range.
 * HelpText prints from the same table.
 */
#include "server/settings.h"

#include "server/store_receipts.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

namespace server {
namespace {

// One setting under the name used as its JSON key and, with dashes for underscores, as its command
// line option. The setter returns false when the text does not have the right form, and the caller
// then words the error.
struct Option {
  const char* name;
  const char* help;
  std::function<bool(Settings&, const std::string&)> set;
};

// The whole text must be a number: for "12x" stoi stops after two characters, so used is 2 while
// the size is 3, and the text is refused. An empty text or a value too large for an int makes stoi
// throw, which also ends in false. The target is written only on success.
bool ToInt(const std::string& text, int* out) {
  try {
    size_t used = 0;
    int value = std::stoi(text, &used);
    if (used != text.size()) return false;
    *out = value;
    return true;
  } catch (...) {
    return false;
  }
}

// The option name is made from the field name itself, so renaming a field in Settings also renames
// the JSON key and the command line option users write. A text setter accepts whatever it is
// given, including an empty text.
#define TEXT_OPTION(field, help)                                                  \
  Option {                                                                        \
#field, help, [](Settings& s, const std::string& v) { s.field = v; return true; } \
  }
#define INT_OPTION(field, help)                                                         \
  Option {                                                                              \
#field, help, [](Settings & s, const std::string& v) { return ToInt(v, &s.field); } \
  }

// Built on the first call and kept for the life of the process, which is why FindOption may return
// a pointer into it. A new plain setting needs a field in Settings and a line here; the file, the
// command line and the help then know it.
const std::vector<Option>& Options() {
  static const std::vector<Option> options = {
      TEXT_OPTION(listen_host, "address to listen on (default 127.0.0.1)"),
      INT_OPTION(listen_port, "port to listen on; 0 picks a free one (default 8600)"),
      INT_OPTION(threads,
                 "worker threads for game requests (default 64); connections wait in a few event loops"),
      INT_OPTION(connections_per_address, "open connections allowed from one client address (default 256)"),
      INT_OPTION(refusals_per_minute,
                 "refused game requests from one address in a minute before it is shut out (default 20)"),
      INT_OPTION(refusal_block_seconds,
                 "how long an address past refusals_per_minute is shut out (default 600)"),
      TEXT_OPTION(trusted_proxies,
                  "proxy addresses (comma-separated) whose X-Forwarded-For names the client address"),
      INT_OPTION(gift_requests_per_minute, "gift requests allowed from one address in a minute (default 30)"),
      INT_OPTION(social_login_days, "days after a login during which gift requests may name the social id"),
      INT_OPTION(skip_integrity_check,
                 "1 skips the quick integrity check of the database at start (huge files)"),
      TEXT_OPTION(storage, "database kind: sqlite (default, database_path) or postgres (postgres_url)"),
      TEXT_OPTION(database_path, "SQLite database file (created and migrated when missing)"),
      TEXT_OPTION(postgres_url, "PostgreSQL connection string or URI (secret: may hold a password)"),
      INT_OPTION(postgres_connections, "most PostgreSQL connections of this process (default 16)"),
      TEXT_OPTION(catalogue_path, "catalogue JSON: themes, products, levels, quests, offers"),
      TEXT_OPTION(
          public_base_url,
          "base address clients reach this server at, for picture links (default: the request's Host)"),
      TEXT_OPTION(static_dir, "folder of pictures served under /static/ (drawn when missing)"),
      TEXT_OPTION(access_log_path, "access log file; empty = standard error, '-' = standard output, 'off'"),
      TEXT_OPTION(cipher_key, "request cipher key, 32 ASCII characters shared with the client (secret)"),
      TEXT_OPTION(login_methods, "login methods offered, separated by ':' (default FB)"),
      TEXT_OPTION(client_version_latest, "latest client version; newer than the client's offers an update"),
      INT_OPTION(client_force_update, "1 makes the offered update mandatory"),
      TEXT_OPTION(client_update_notice, "text of the update popup"),
      TEXT_OPTION(client_store_url, "store page the update popup opens"),
      TEXT_OPTION(social_token_secret, "secret signing sandbox social-network access tokens (secret)"),
      INT_OPTION(social_token_hours, "lifetime of sandbox social-network access tokens in hours"),
      TEXT_OPTION(store_public_key,
                  "the store's Ed25519 public key checking receipts, 64 hexadecimal digits"),
      TEXT_OPTION(support_email, "support address shown on the privacy page"),
  };
  return options;
}

const Option* FindOption(const std::string& name) {
  for (const Option& option : Options()) {
    if (name == option.name) return &option;
  }
  return nullptr;
}

}  // namespace

// Members are applied as they are met, so a failure partway leaves the earlier ones already set.
// The caller should give up on the object when this returns false.
bool Settings::LoadFile(const std::string& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = "cannot read settings file " + path;
    return false;
  }
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  nlohmann::json doc;
  try {
    doc = nlohmann::json::parse(text);
  } catch (const nlohmann::json::parse_error& e) {
    // The parser counts bytes; people count lines and columns.
    size_t at = std::min<size_t>(e.byte > 0 ? e.byte - 1 : 0, text.size());
    size_t line =
        1 + static_cast<size_t>(std::count(text.begin(), text.begin() + static_cast<long>(at), '\n'));
    size_t line_start = text.rfind('\n', at == 0 ? 0 : at - 1);
    size_t column = at - (line_start == std::string::npos || at == 0 ? 0 : line_start + 1) + 1;
    std::string what = e.what();
    size_t colon = what.rfind(": ");
    *error = "settings file " + path + " is not valid JSON at line " + std::to_string(line) + ", column " +
             std::to_string(column) + (colon == std::string::npos ? "" : " (" + what.substr(colon + 2) + ")");
    return false;
  }
  if (!doc.is_object()) {
    *error = "settings file " + path + " is not a JSON object";
    return false;
  }
  for (auto it = doc.begin(); it != doc.end(); ++it) {
    if (it.key() == "social_accounts") {
      if (!it->is_array()) {
        *error = "social_accounts must be an array";
        return false;
      }
      // The list replaces one from an earlier settings file instead of adding to it.
      social_accounts.clear();
      for (const auto& a : *it) {
        // The object test must come first, because value() throws on any other JSON type. A
        // missing id yields the null default, which is not a string and is refused as well.
        if (!a.is_object() || !a.value("id", nlohmann::json()).is_string()) {
          *error = "each social account needs an \"id\" text";
          return false;
        }
        SandboxSocialAccount account;
        account.id = a["id"].get<std::string>();
        account.name = a.value("name", account.id);
        if (a.contains("friends") && a["friends"].is_array()) {
          for (const auto& f : a["friends"]) {
            // Entries that are not texts are dropped without an error.
            if (f.is_string()) account.friends.push_back(f.get<std::string>());
          }
        }
        social_accounts.push_back(std::move(account));
      }
      continue;
    }
    const Option* option = FindOption(it.key());
    if (!option) {
      *error = "unknown setting \"" + it.key() + "\" in " + path;
      return false;
    }
    std::string value;
    if (it->is_string()) {
      value = it->get<std::string>();
    } else if (it->is_number_integer()) {
      // Whole numbers become text so that the file and the command line share the same setters.
      // Going through long long lets a number such as 3000000000 reach ToInt unchanged, where it
      // is refused as too large for an int.
      value = std::to_string(it->get<long long>());
    } else {
      *error = "setting \"" + it.key() + "\" must be a text or a whole number";
      return false;
    }
    // Paths in a settings file are relative to the file, so the server can start from any folder.
    static const std::set<std::string> paths = {"database_path", "catalogue_path", "static_dir",
                                                "access_log_path"};
    // "-" and "off" are log choices, not file names, and an empty value means unset, so none of
    // them may get a folder put in front. With the settings file conf/server.json,
    // "../data/game.db" becomes "data/game.db". Paths given on the command line do not pass
    // through here and stay relative to the working folder.
    if (paths.count(it.key()) && !value.empty() && value != "-" && value != "off" &&
        std::filesystem::path(value).is_relative()) {
      value = (std::filesystem::path(path).parent_path() / value).lexically_normal().string();
    }
    if (!option->set(*this, value)) {
      *error = "setting \"" + it.key() + "\" has a malformed value";
      return false;
    }
  }
  return true;
}

bool Settings::ApplyArguments(int argc, const char* const* argv, bool* help, std::string* error) {
  *help = false;
  // The settings file comes first so that every other option overrides it, wherever it stands.
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // The 11 below is the length of "--settings=". Several settings files may be given; they load
    // from left to right, and a later one overrides an earlier one.
    if (arg.rfind("--settings=", 0) == 0) {
      if (!LoadFile(arg.substr(11), error)) return false;
    } else if (arg == "--settings" && i + 1 < argc) {
      if (!LoadFile(argv[++i], error)) return false;
    }
  }
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // The loop goes on after a help request, so a wrong argument further along is still reported
    // as an error.
    if (arg == "--help" || arg == "-h") {
      *help = true;
      continue;
    }
    if (arg.rfind("--", 0) != 0) {
      *error = "unexpected argument " + arg + " (see --help)";
      return false;
    }
    std::string name = arg.substr(2), value;
    size_t eq = name.find('=');
    bool inline_value = eq != std::string::npos;
    if (inline_value) {
      value = name.substr(eq + 1);
      name = name.substr(0, eq);
    }
    const std::string typed = "--" + name;  // messages name the option as it was typed
    for (char& c : name) {
      if (c == '-') c = '_';
    }
    if (name == "settings") {
      // The file was loaded in the first pass. Its name still has to be stepped over here, or it
      // would be refused as an unexpected argument.
      if (!inline_value) ++i;
      continue;
    }
    const Option* option = FindOption(name);
    if (!option) {
      *error = "unknown option " + typed + " (see --help)";
      return false;
    }
    if (!inline_value) {
      if (i + 1 >= argc) {
        *error = "option " + typed + " needs a value";
        return false;
      }
      // The next argument is taken as the value whatever it looks like, so "--listen-port -5" is
      // read as -5 and is left for Validate to refuse.
      value = argv[++i];
    }
    // Text setters do not fail, so the value repeated in this message comes from a whole-number
    // option and not from one of the secrets.
    if (!option->set(*this, value)) {
      *error = "option " + typed + " has a malformed value '" + value + "'";
      return false;
    }
  }
  return true;
}

// Returns the first problem found, or nothing when the server may start. The cipher key and the
// token secret are empty by default, so a server without them configured stops here.
std::optional<std::string> Settings::Validate() const {
  if (cipher_key.empty())
    return "cipher_key is missing: set \"cipher_key\" (the 32 characters the client shares) in the settings "
           "file given with --settings, or pass --cipher-key=...";
  if (cipher_key.size() != 32)
    return "cipher_key must be 32 characters, not " + std::to_string(cipher_key.size()) +
           " (\"cipher_key\" in the settings file, or --cipher-key)";
  if (social_token_secret.size() < 16) return "social_token_secret must be at least 16 characters";
  // StoreReceipts is built only to ask whether it accepts the key, which keeps the rule for a
  // usable key in one place.
  if (!StoreReceipts(store_public_key).HasKey()) return "store_public_key must be 64 hexadecimal digits";
  if (listen_port < 0 || listen_port > 65535) return "listen_port must be 0 to 65535";
  if (threads < 1 || threads > 256) return "threads must be 1 to 256";
  if (storage != "sqlite" && storage != "postgres") return "storage must be sqlite or postgres";
  // Only the chosen kind of database needs its location; the other one's setting may stay empty.
  // The connection count below is checked for both kinds.
  if (storage == "sqlite" && database_path.empty()) return "database_path is empty";
  if (storage == "postgres" && postgres_url.empty()) return "postgres_url is empty (storage is postgres)";
  if (postgres_connections < 1 || postgres_connections > 1000)
    return "postgres_connections must be 1 to 1000";
  if (connections_per_address < 1) return "connections_per_address must be at least 1";
  // Zero passes for these three, unlike the limits above that start at 1.
  if (refusals_per_minute < 0 || refusal_block_seconds < 0 || gift_requests_per_minute < 0)
    return "refusals_per_minute, refusal_block_seconds and gift_requests_per_minute must not be negative";
  if (social_login_days < 1) return "social_login_days must be at least 1";
  return std::nullopt;
}

std::string Settings::HelpText() {
  std::ostringstream out;
  out << "usage: corvella-server [--settings FILE] [--option=value ...]\n\n"
         "The Corvella reference game server: game requests, sandbox social network, sandbox store\n"
         "receipts, cross-promotion, pictures and the privacy and terms pages on one HTTP port.\n\n"
         "  --settings FILE               JSON settings file (same names as the options below);\n"
         "                                options on the command line override it\n";
  // "--settings", "--version" and "--help" are not in the table, so their lines are written by
  // hand around this loop.
  for (const Option& option : Options()) {
    std::string name = std::string("--") + option.name + "=...";
    for (char& c : name) {
      if (c == '_') c = '-';
    }
    out << "  " << name;
    // Pads the name to 30 characters so the help texts line up: "--listen-port=..." has 17 and
    // gets 13 spaces.
    for (size_t n = name.size(); n < 30; ++n) out << ' ';
    out << option.help << "\n";
  }
  out << "  --version                     print the version and exit\n"
      << "  --help                        this text\n\n"
         "Sandbox social-network accounts are listed in the settings file under \"social_accounts\":\n"
         "[{\"id\": \"1001\", \"name\": \"Ada\", \"friends\": [\"1002\"]}, ...].\n"
         "SIGINT or SIGTERM stops the server after the requests in progress.\n";
  return out.str();
}

}  // namespace server
