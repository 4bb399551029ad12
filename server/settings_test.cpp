/*
 * Checks how Settings takes values from a command line and from a JSON file, what its error texts
 * say, and when Validate reports a problem. Files are written into a temporary folder, so the
 * parser runs on real input. ApplyArguments and LoadFile return false and fill the error string on
 * bad input, whereas Validate returns an optional problem, so an engaged result means the settings
 * are not acceptable.
 */
#include "server/settings.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <vector>

#include "platform/testing/temp_folder.h"

namespace server {
namespace {

TEST(Settings, CommandLineOverridesTheFileWhereverItStands) {
  platform::testing::TempFolder folder("settings");
  std::string path = (folder / "settings.json").string();
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before ApplyArguments opens it.
  std::ofstream(path)
      << R"({"listen_port": 9000, "cipher_key": "k", "social_accounts": [{"id": "7", "name": "Q"}]})";
  Settings s;
  // The port comes before --settings, so a plain left-to-right pass would let the file's 9000
  // replace 9100.
  const char* argv[] = {"corvella-server", "--listen-port=9100", "--settings",
                        path.c_str(),      "--threads",          "3"};
  // Starts out true so that the later check proves ApplyArguments clears it.
  bool help = true;
  std::string error;
  ASSERT_TRUE(s.ApplyArguments(6, argv, &help, &error)) << error;
  EXPECT_FALSE(help);
  EXPECT_EQ(s.listen_port, 9100);
  EXPECT_EQ(s.threads, 3);
  EXPECT_EQ(s.cipher_key, "k");
  ASSERT_EQ(s.social_accounts.size(), 1u);
  EXPECT_EQ(s.social_accounts[0].name, "Q");
  EXPECT_TRUE(s.Validate());  // a 1-character key is not acceptable
}

TEST(Settings, RefusesWhatItDoesNotKnow) {
  Settings s;
  bool help = false;
  std::string error;
  const char* unknown[] = {"corvella-server", "--listen-prot=1"};
  EXPECT_FALSE(s.ApplyArguments(2, unknown, &help, &error));
  // The space after the name shows that the message leaves out the equals sign and the value.
  EXPECT_NE(error.find("--listen-prot "), std::string::npos) << error;  // as typed, dashes and all
  const char* bad_number[] = {"corvella-server", "--listen-port", "eighty"};
  EXPECT_FALSE(s.ApplyArguments(3, bad_number, &help, &error));
  EXPECT_NE(error.find("--listen-port has a malformed value 'eighty'"), std::string::npos) << error;
  const char* missing[] = {"corvella-server", "--threads"};
  EXPECT_FALSE(s.ApplyArguments(2, missing, &help, &error));
  platform::testing::TempFolder folder("settings");
  std::string path = (folder / "typo.json").string();
  std::ofstream(path) << R"({"cipher_kye": "x"})";
  EXPECT_FALSE(s.LoadFile(path, &error));
  EXPECT_NE(error.find("cipher_kye"), std::string::npos);
}

TEST(Settings, ErrorsSayWhatAndWhere) {
  struct Case {
    std::vector<const char*> argv;
    const char* says;
  };
  const Case cases[] = {
      {{"--listen-prot=1"}, "unknown option --listen-prot "},
      {{"--listen-port", "eighty"}, "option --listen-port has a malformed value 'eighty'"},
      {{"--refusals_per_minute"}, "option --refusals_per_minute needs a value"},
  };
  for (const Case& c : cases) {
    std::vector<const char*> argv = {"corvella-server"};
    argv.insert(argv.end(), c.argv.begin(), c.argv.end());
    Settings s;
    bool help = false;
    std::string error;
    EXPECT_FALSE(s.ApplyArguments(static_cast<int>(argv.size()), argv.data(), &help, &error));
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
  }
  Settings s;
  auto problem = s.Validate();
  ASSERT_TRUE(problem);
  EXPECT_NE(problem->find("cipher_key is missing"), std::string::npos) << *problem;
  EXPECT_NE(problem->find("--settings"), std::string::npos) << *problem;

  platform::testing::TempFolder folder("settings");
  std::string path = (folder / "broken.json").string();
  std::ofstream(path) << "{\n  \"listen_port\": 9000,\n  \"threads\": 4,,\n}\n";
  std::string error;
  EXPECT_FALSE(s.LoadFile(path, &error));
  EXPECT_NE(error.find("line 3, column 16"), std::string::npos) << error;
}

TEST(Settings, CommittedDevelopmentSettingsAreValid) {
  Settings s;
  std::string error;
  ASSERT_TRUE(s.LoadFile(std::string(CORVELLA_SERVER_DIR) + "/dev-settings.json", &error)) << error;
  // The message is evaluated only when the expectation fails, so the optional is dereferenced only
  // when it holds a problem.
  EXPECT_FALSE(s.Validate()) << *s.Validate();
  EXPECT_EQ(s.catalogue_path, std::string(CORVELLA_SERVER_DIR) + "/catalogue.json");
}

}  // namespace
}  // namespace server
