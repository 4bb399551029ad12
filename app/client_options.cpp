/*
 * Turns the argument list into a ClientOptions in one pass from left to right, with the usage text
 * kept beside the checks it describes. Each turn of the loop splits an argument that starts with
 * two dashes at its first "=", then the branch for that name either takes a value or refuses one.
 * The first mistake ends the pass with a message in error, and help and version end it at once.
 * The one rule that joins two options, a script against a driver, is judged after the loop.
 */
#include "app/client_options.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <string_view>

namespace app {

// The limits and defaults are typed out by hand, so a change to ParseWindow or to the defaults in
// ClientOptions needs the same change in this text. The tests look for option names after two
// spaces, so keep that indent.
const char* const CLIENT_USAGE =
    "usage: corvella [options]\n"
    "The Corvella game client. Without --script or --driver it opens the game window and plays\n"
    "against the server of its settings file; corvella-play starts a local server for it.\n"
    "\n"
    "  --server URL        game server base address (default: server_url of the settings file)\n"
    "  --store URL         sandbox store (corvella-store) base address (default http://127.0.0.1:8610)\n"
    "  --store-outcome W   what the player answers the store: ask (the store sheet; the default with a\n"
    "                      window), buy (the default headless), cancel, fail, defer or die (the game\n"
    "                      ends after the store completed the purchase, before the server heard of it)\n"
    "  --headless          no window and no sound: frames are drawn into an off-screen surface\n"
    "                      (for --script and --driver; alone it runs unseen until stopped)\n"
    "  --script FILE       run an automation script (engine/driver/script.h); the exit status is\n"
    "                      0 when every line passed, 1 otherwise\n"
    "  --driver stdio      take automation commands one line at a time on standard input and answer\n"
    "                      each with a JSON line on standard output (other output goes to stderr)\n"
    "  --driver unix:PATH  the same over a local socket at PATH (engine/driver/driver_session.h)\n"
    "  --window WxH        window (or off-screen surface) size in pixels, 64 to 16384 each\n"
    "                      (default 1136x640)\n"
    "  --seed N            seed the game's random generator with a whole number from 0 to\n"
    "                      18446744073709551615, for repeatable runs (default: a fresh seed)\n"
    "  --data-dir DIR      where the settings and the device id live\n"
    "                      (default $XDG_DATA_HOME/corvella, else ~/.local/share/corvella)\n"
    "  --social-account ID the sandbox social account a Facebook login picks without asking\n"
    "                      (headless runs; windowed, a sign-in sheet lists the accounts)\n"
    "  --settings FILE     the build settings file: server address, cipher key, settings secrets\n"
    "                      (default: the installed one, else app/dev-settings.json of the source tree)\n"
    "  --version           print the version and exit\n"
    "  --help, -h          print this text and exit\n"
    "Exit status: 0 when the game or the script ends well, 1 on a failure, 2 on a usage error.\n";

namespace {

// Splits at the first "x", so "800x600x2" leaves "600x2" as the height, which fails. A number may
// already have been stored when a check fails, so width and height count only when this returns
// true.
bool ParseWindow(std::string_view text, int& width, int& height) {
  const size_t x = text.find('x');
  if (x == std::string_view::npos) return false;
  auto whole = [](std::string_view part, int& out) {
    auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), out);
    // from_chars stops at the first character it cannot use and still reports success, so the end
    // is checked too; otherwise "800px" would pass as 800. An empty part, as in "800x", comes back
    // as an error.
    return ec == std::errc() && end == part.data() + part.size() && out >= 64 && out <= 16384;
  };
  return whole(text.substr(0, x), width) && whole(text.substr(x + 1), height);
}

}  // namespace

// Options not mentioned keep what the caller put there, and a repeated option overwrites its
// earlier value. After a usage error the fields set before it stay changed.
ParseOutcome ParseClientArguments(int argc, const char* const* argv, ClientOptions& options,
                                  std::string& error) {
  for (int i = 1; i < argc; ++i) {
    const std::string typed = argv[i];
    std::string name = typed;
    std::optional<std::string> inline_value;
    // Only arguments with two dashes are split, so "-h=1" stays whole and ends as an unknown
    // option. A value may hold further equals signs: "--script=a=b" gives "a=b".
    if (typed.starts_with("--")) {
      if (const size_t eq = typed.find('='); eq != std::string::npos) {
        name = typed.substr(0, eq);
        inline_value = typed.substr(eq + 1);
      }
    }
    // Moves the loop index on when the value is the next argument, so the loop does not read it
    // again as an option. That argument is taken whatever it looks like: "--seed -5" hands over
    // "-5", which the number check then refuses.
    auto value = [&](std::string& out) {
      if (inline_value) {
        out = *inline_value;
      } else if (i + 1 < argc) {
        out = argv[++i];
      } else {
        error = typed + " needs a value";
        return false;
      }
      return true;
    };
    // Uses name rather than typed, so "--seed=1e3" is reported as --seed '1e3' without showing the
    // value twice.
    auto bad = [&](const std::string& text, const std::string& wanted) {
      error = name + " '" + text + "': " + wanted;
      return ParseOutcome::UsageError;
    };
    auto flag = [&] {
      if (!inline_value) return true;
      error = typed + ": " + name + " takes no value";
      return false;
    };
    std::string text;
    if (name == "--help" || name == "-h") {
      if (!flag()) return ParseOutcome::UsageError;
      return ParseOutcome::Help;
    } else if (name == "--version") {
      if (!flag()) return ParseOutcome::UsageError;
      return ParseOutcome::Version;
    } else if (name == "--server") {
      if (!value(options.server_url)) return ParseOutcome::UsageError;
      // An empty address is refused because main reads an empty server_url as "not given" and
      // takes the one from the settings file.
      if (options.server_url.empty())
        return bad(options.server_url, "an address such as http://127.0.0.1:8600");
    } else if (name == "--social-account") {
      // An empty value is accepted here, since the optional itself tells whether the option was
      // given.
      std::string id;
      if (!value(id)) return ParseOutcome::UsageError;
      options.social_account = id;
    } else if (name == "--store") {
      if (!value(options.store_url)) return ParseOutcome::UsageError;
      if (options.store_url.empty())
        return bad(options.store_url, "an address such as http://127.0.0.1:8610");
    } else if (name == "--store-outcome") {
      if (!value(options.store_outcome)) return ParseOutcome::UsageError;
      static const char* const words[] = {"ask", "buy", "cancel", "fail", "defer", "die"};
      if (std::find(std::begin(words), std::end(words), options.store_outcome) == std::end(words))
        return bad(options.store_outcome, "ask, buy, cancel, fail, defer or die");
    } else if (name == "--headless") {
      if (!flag()) return ParseOutcome::UsageError;
      options.headless = true;
    } else if (name == "--script") {
      if (!value(options.script)) return ParseOutcome::UsageError;
      if (options.script.empty()) return bad(options.script, "the path of a script file");
    } else if (name == "--driver") {
      if (!value(options.driver)) return ParseOutcome::UsageError;
      // The prefix "unix:" is five characters long, so the size check demands a path after it;
      // main cuts off the same five.
      if (options.driver != "stdio" && !(options.driver.starts_with("unix:") && options.driver.size() > 5))
        return bad(options.driver, "stdio or unix:PATH");
    } else if (name == "--window") {
      if (!value(text)) return ParseOutcome::UsageError;
      if (!ParseWindow(text, options.width, options.height))
        return bad(text, "WIDTHxHEIGHT in pixels, 64 to 16384 each, e.g. 1136x640");
    } else if (name == "--seed") {
      if (!value(text)) return ParseOutcome::UsageError;
      uint64_t seed = 0;
      auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), seed);
      // The unsigned parse takes no sign, so "-5" fails at its first character, "1e3" stops at the
      // "e", and 18446744073709551616, one past the largest uint64_t, comes back as out of range.
      if (text.empty() || ec != std::errc() || end != text.data() + text.size())
        return bad(text, "a whole number from 0 to 18446744073709551615");
      options.seed = seed;
    } else if (name == "--data-dir") {
      if (!value(options.data_dir)) return ParseOutcome::UsageError;
      if (options.data_dir.empty()) return bad(options.data_dir, "the path of a folder");
    } else if (name == "--settings") {
      if (!value(options.settings)) return ParseOutcome::UsageError;
      if (options.settings.empty()) return bad(options.settings, "the path of a settings file");
    } else {
      error = (typed.starts_with("-") ? "unknown option " : "unexpected argument ") + std::string("'") +
              typed + "'";
      return ParseOutcome::UsageError;
    }
  }
  // Checked after the whole list is read, so the order of the two does not matter. Emptiness can
  // stand for "not given" because both branches refuse empty values.
  if (!options.script.empty() && !options.driver.empty()) {
    error = "--script and --driver exclude each other";
    return ParseOutcome::UsageError;
  }
  return ParseOutcome::Run;
}

}  // namespace app
