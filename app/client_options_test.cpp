/*
 * Checks the argument parser from outside: the values it accepts, the wording of its usage errors
 * and the content of the usage text. The first two tests go through a small helper that supplies
 * the program name, while the third reads the usage text and the version constants directly.
 */
#include "app/client_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/core/game.h"

namespace app {
namespace {

// The parser starts reading at index 1, so something must fill index 0. The list is a copy, so the
// insertion leaves the caller's one alone.
ParseOutcome Parse(std::vector<const char*> args, ClientOptions& options, std::string& error) {
  args.insert(args.begin(), "corvella");
  return ParseClientArguments(static_cast<int>(args.size()), args.data(), options, error);
}

TEST(ClientOptions, ValuesFollowTheOptionOrAnEqualsSign) {
  ClientOptions options;
  std::string error;
  ASSERT_EQ(Parse({"--server", "http://127.0.0.1:9", "--seed=42", "--window", "800x600", "--headless",
                   "--script=run.script", "--data-dir", "d"},
                  options, error),
            ParseOutcome::Run)
      << error;
  EXPECT_EQ(options.server_url, "http://127.0.0.1:9");
  // The optional is compared with a plain number, so this also fails when no seed was set.
  EXPECT_EQ(options.seed, 42u);
  EXPECT_EQ(options.width, 800);
  EXPECT_EQ(options.height, 600);
  EXPECT_TRUE(options.headless);
  EXPECT_EQ(options.script, "run.script");
  EXPECT_EQ(options.data_dir, "d");
  EXPECT_TRUE(options.settings.empty());  // the default is chosen at start
  // Goes on with the same options: parsing does not reset them, and this call changes only the
  // seed.
  EXPECT_EQ(Parse({"--seed", "18446744073709551615"}, options, error), ParseOutcome::Run);
  EXPECT_EQ(options.seed, UINT64_MAX);
  EXPECT_EQ(Parse({"--headless", "--version"}, options, error), ParseOutcome::Version);
  EXPECT_EQ(Parse({"-h"}, options, error), ParseOutcome::Help);
}

// A usage error names what was typed, so the player sees which argument to mend.
TEST(ClientOptions, UsageErrorsNameTheArgumentAsTyped) {
  const struct {
    std::vector<const char*> args;
    // Searched for inside the message, so a case may stop short of the full wording.
    const char* error;
  } cases[] = {
      {{"--sead", "5"}, "unknown option '--sead'"},
      {{"--Headless"}, "unknown option '--Headless'"},
      {{"play"}, "unexpected argument 'play'"},
      {{"--seed", "-5"}, "--seed '-5': a whole number from 0"},
      {{"--seed=1e3"}, "--seed '1e3': a whole number"},
      {{"--seed", "18446744073709551616"}, "--seed '18446744073709551616'"},
      {{"--seed"}, "--seed needs a value"},
      {{"--window", "800x"}, "--window '800x': WIDTHxHEIGHT"},
      {{"--window=10x10"}, "--window '10x10'"},
      {{"--driver", "tcp:9"}, "--driver 'tcp:9': stdio or unix:PATH"},
      {{"--headless=yes"}, "--headless=yes: --headless takes no value"},
      {{"--server="}, "--server '': an address"},
      {{"--script", "a", "--driver", "stdio"}, "--script and --driver exclude each other"},
  };
  for (const auto& c : cases) {
    // Fresh for each case, because the parser keeps old fields: a script left from one case would
    // clash with a driver in a later one.
    ClientOptions options;
    std::string error;
    EXPECT_EQ(Parse(c.args, options, error), ParseOutcome::UsageError) << c.error;
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
}

TEST(ClientOptions, HelpExplainsEveryOptionAndTheVersionIsTheGames) {
  // The two spaces match the indent of the option list, so a name mentioned in the middle of a
  // sentence does not count.
  for (const char* option : {"--server", "--headless", "--script", "--driver", "--window", "--seed",
                             "--data-dir", "--settings", "--version", "--help"})
    EXPECT_NE(std::string(CLIENT_USAGE).find("  " + std::string(option)), std::string::npos) << option;
  // Ties the game's own version to the macro that main prints for --version.
  EXPECT_EQ(game::Game::PROJECT_VERSION, CORVELLA_VERSION);
}

}  // namespace
}  // namespace app
