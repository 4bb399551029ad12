/*
 * Turns the command line into a SimOptions, or into one message naming the option at fault.
 * ParseOptions walks the arguments once, checking each value as it is read through Number or Real,
 * and tests the rules that span several options only after the walk, so their order does not
 * matter. Options not given keep the defaults of SimOptions.
 */
#include "sim_options.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace sim {

// The defaults quoted here repeat those in SimOptions, so a change to one needs the other.
const char* const USAGE = R"(usage: corvella-sim [options]
Plays rounds through the real client (headless, virtual clock) against a corvella-server and
reports the economy per theme and level band.

  --rounds N          rounds in all, shared out over the accounts (default 20)
  --accounts M        guest accounts, played one after the other; one out of chips hands the
                      rest of its rounds to a fresh account (default 1)
  --cards K           cards a round, 1 to 4 (default 4)
  --theme ID          a normal room's theme id (default: the first normal room)
  --reaction SECONDS  the player's delay from a call to the daub, 0 to 10 (default 0.6)
  --miss-rate P       share of called cells the player never daubs, 0 to 1 (default 0.05)
  --powerups use|never  take every power-up offer, or none (default use)
  --seed S            the client's and the player's random seed (default 1)
  --server URL        play on a running server instead of starting one on loopback
  --server-db PATH    that server's SQLite database, read (read-only) for its totals
  --csv PATH          one line a round (default corvella-sim.csv)
  --plot PATH         the progression curves as PNG (default corvella-sim.png)
  --no-progress       no progress bar
  --help              this text

Exit status: 0 when every round was played and the server's totals agree with the client's,
1 when a round failed or a total disagreed, 2 on a usage error, 130 when stopped by Ctrl-C.
)";

namespace {

// The whole text must be the number: "12x", "+5", a leading space and values too large for the
// type all fail. For an unsigned type such as the seed, "-1" fails too.
template <typename T>
bool Number(const std::string& text, T* out) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, *out);
  return ec == std::errc() && ptr == end;
}

// std::stod throws on text that is no number or is out of range, hence the catch. It also accepts
// "nan" and "inf", which the finite check turns away, and stops quietly at trailing text, which
// the length check catches.
bool Real(const std::string& text, double* out) {
  try {
    size_t used = 0;
    *out = std::stod(text, &used);
    return used == text.size() && std::isfinite(*out);
  } catch (...) {
    return false;
  }
}

}  // namespace

std::optional<SimOptions> ParseOptions(const std::vector<std::string>& args, bool* help, std::string* error) {
  SimOptions o;
  *help = false;
  bool database_given = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& name = args[i];
    // Takes the option's name from the current pass, giving messages such as "--cards: 1 to 4
    // cards".
    auto fail = [&](const std::string& why) {
      *error = name + ": " + why;
      return std::nullopt;
    };
    if (name == "--help" || name == "-h") {
      *help = true;
      // Help ends the parsing at once: later arguments are not looked at and the checks after the
      // loop are skipped. A fault earlier in the line is still reported first.
      return o;
    }
    if (name == "--no-progress") {
      o.progress = false;
      continue;
    }
    static const std::vector<std::string> valued = {"--rounds",   "--accounts",  "--cards",    "--theme",
                                                    "--reaction", "--miss-rate", "--powerups", "--seed",
                                                    "--server",   "--server-db", "--csv",      "--plot"};
    // Tested before a value is taken, so a misspelt option at the end is called unknown, not short
    // of a value.
    if (std::find(valued.begin(), valued.end(), name) == valued.end()) return fail("unknown option");
    if (i + 1 >= args.size()) return fail("needs a value");
    // The next argument is taken as it stands, even if it looks like an option: "--csv --plot"
    // names the CSV file "--plot". When an option is repeated, the last value wins.
    const std::string& value = args[++i];
    double real = 0;
    if (name == "--rounds") {
      if (!Number(value, &o.rounds) || o.rounds < 1) return fail("a whole number of rounds, at least 1");
    } else if (name == "--accounts") {
      if (!Number(value, &o.accounts) || o.accounts < 1)
        return fail("a whole number of accounts, at least 1");
    } else if (name == "--cards") {
      if (!Number(value, &o.cards) || o.cards < 1 || o.cards > 4) return fail("1 to 4 cards");
    } else if (name == "--theme") {
      if (!Number(value, &o.theme) || o.theme < 1) return fail("a theme id");
    } else if (name == "--reaction") {
      if (!Real(value, &real) || real < 0 || real > 10) return fail("0 to 10 seconds");
      o.reaction = static_cast<float>(real);
    } else if (name == "--miss-rate") {
      if (!Real(value, &real) || real < 0 || real > 1) return fail("a share from 0 to 1");
      o.miss_rate = real;
    } else if (name == "--powerups") {
      if (value != "use" && value != "never") return fail("use or never");
      o.use_powerups = value == "use";
    } else if (name == "--seed") {
      if (!Number(value, &o.seed)) return fail("a whole number");
    } else if (name == "--server") {
      // Searching backwards from position 0 can only match at the start, so this is a prefix test.
      if (value.rfind("http://", 0) != 0 && value.rfind("https://", 0) != 0)
        return fail("an http:// or https:// URL");
      o.server_url = value;
    } else if (name == "--server-db") {
      o.server_database = value;
      database_given = true;
    } else if (name == "--csv") {
      o.csv = value;
    } else if (name == "--plot") {
      o.plot = value;
    }
  }
  if (database_given && o.server_url.empty()) {
    *error = "--server-db: only with --server (a server of its own is read from its own database)";
    return std::nullopt;
  }
  // Each account is to have at least one round: 5 accounts for 3 rounds is refused.
  if (o.accounts > o.rounds) {
    *error = "--accounts: more accounts than rounds";
    return std::nullopt;
  }
  return o;
}

}  // namespace sim
