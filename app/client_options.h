#pragma once
// The client's command line: what each option means, and the checks that turn a mistyped one into
// a usage error naming it as it was typed.

#include <cstdint>
#include <optional>
#include <string>

namespace app {

struct ClientOptions {
  std::string server_url;
  std::string store_url = "http://127.0.0.1:8610";
  std::string store_outcome;  // empty: ask with a window, buy headless
  bool headless = false;
  std::string script;
  std::string driver;  // "stdio" or "unix:PATH": commands from an outside test program
  int width = 1136;
  int height = 640;
  std::optional<uint64_t> seed;
  std::string data_dir;
  std::optional<std::string> social_account;  // "": a login cancels
  std::string settings;                       // empty: the default settings file (see DefaultSettingsFile)
};

enum class ParseOutcome { Run, Help, Version, UsageError };

// Reads `argv`; options take their value as the next argument or after "=" ("--seed 7" or
// "--seed=7"). On UsageError, `error` names the argument as typed.
ParseOutcome ParseClientArguments(int argc, const char* const* argv, ClientOptions& options,
                                  std::string& error);

extern const char* const CLIENT_USAGE;

}  // namespace app
