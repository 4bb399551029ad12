/*
 * Runs the store against real folders, mostly by closing one instance and opening another on the
 * same directory, so that what is checked has passed through the file. The fixture gathers log
 * messages, which lets a test demand silence as well as a warning. Crashes and failed writes are
 * played through the write hook, and damage is made by editing a good file's text. The last test
 * calls the format functions directly, without a store.
 */
#include "platform/prefs/preference_store.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/log.h"
#include "platform/testing/temp_folder.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string. Binary mode keeps the bytes as they are
// for exact comparison.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteFile(const fs::path& path, const std::string& text) {
  // The stream is a temporary, so it is flushed and closed when the statement ends, before a store
  // opens the file.
  std::ofstream(path, std::ios::binary) << text;
}

class PlatformPreferenceStore : public ::testing::Test {
 protected:
  void SetUp() override {
    // The subfolder is not created here, so the store's constructor has to do it.
    _dir = _folder / "prefs";
    _previous_sink = SetLogSink([this](LogLevel, const std::string& m) { _log.push_back(m); });
  }
  // The sink captures this fixture, so it must be replaced before the fixture is destroyed.
  void TearDown() override { SetLogSink(_previous_sink); }

  testing::TempFolder _folder{"prefs"};
  fs::path _dir;
  std::vector<std::string> _log;
  LogSink _previous_sink;
};

// Each entry strains the escaping in some way: separators in the key, line breaks, a backslash
// followed by a literal 'n', NUL bytes, bytes above 0x7F, and an empty value or key. The strings
// with a NUL give their length, since construction from a plain literal would stop at the first
// NUL.
const std::pair<std::string, std::string> ODD_ENTRIES[] = {
    {"isSound", "True"},
    {"a=b", "c=d=e"},
    {"multi\nline\r\n", "back\\slash\\n"},
    {std::string("nul\0key", 7), std::string("\0", 1)},
    {"\xE2\xAD\x90 star", "caf\xC3\xA9"},
    {"empty", ""},
    {"", "empty key"},
};

TEST_F(PlatformPreferenceStore, EntriesSurviveReopeningWithAnyText) {
  {
    PreferenceStore store(_dir);
    ASSERT_EQ(store.Access(), PreferenceAccess::ReadWrite) << store.Problem();
    for (const auto& [key, value] : ODD_ENTRIES) EXPECT_TRUE(store.SetString(key, value));
    EXPECT_TRUE(store.SetString("gone", "x"));
    EXPECT_TRUE(store.DeleteKey("gone"));
  }
  // The first store is out of scope by now; were it still open, this one would be read-only and
  // would log a warning.
  PreferenceStore store(_dir);
  EXPECT_EQ(store.Entries().size(), std::size(ODD_ENTRIES));
  for (const auto& [key, value] : ODD_ENTRIES) {
    EXPECT_TRUE(store.HasKey(key)) << key;
    EXPECT_EQ(store.GetString(key, "default"), value) << key;
  }
  EXPECT_FALSE(store.HasKey("gone"));
  EXPECT_EQ(store.GetString("gone", "default"), "default");
  EXPECT_TRUE(_log.empty());
}

TEST_F(PlatformPreferenceStore, DeleteAllIsWrittenThrough) {
  {
    PreferenceStore store(_dir);
    store.SetString("Theme", "3");
    store.DeleteAll();
  }
  // Had only the memory been cleared, Theme would come back here.
  EXPECT_TRUE(PreferenceStore(_dir).Entries().empty());
}

TEST_F(PlatformPreferenceStore, CrashBeforeRenameKeepsTheOldFile) {
  {
    PreferenceStore store(_dir);
    store.SetString("Theme", "1");
    // With false from the hook, Write stops after syncing the temporary file, so prefs.txt still
    // holds Theme=1.
    store.SetWriteHookForTests([](PreferenceStore::WriteStage) { return false; });  // "dies" here
    EXPECT_FALSE(store.SetString("Theme", "2"));
    EXPECT_TRUE(fs::exists(_dir / "prefs.txt.tmp"));
  }
  PreferenceStore store(_dir);
  EXPECT_EQ(store.GetString("Theme"), "1");
  // Opening the store removed the leftover, without a word in the log.
  EXPECT_FALSE(fs::exists(_dir / "prefs.txt.tmp"));
  EXPECT_TRUE(_log.empty());
}

TEST_F(PlatformPreferenceStore, FailedWriteIsRetriedBySave) {
  PreferenceStore store(_dir);
  bool fail = true;
  // `fail` is captured by reference, so changing it below changes what the installed hook answers.
  store.SetWriteHookForTests([&](PreferenceStore::WriteStage) { return !fail; });
  EXPECT_FALSE(store.SetString("OpenCount", "5"));
  EXPECT_FALSE(store.SetString("OpenCount", "5"));  // same value, still not on disk: tries again
  fail = false;
  EXPECT_TRUE(store.Save());
  EXPECT_NE(ReadFile(_dir / "prefs.txt").find("OpenCount=5\n"), std::string::npos);
}

TEST_F(PlatformPreferenceStore, DamagedFileIsSetAsideAndWhatStillReadsIsKept) {
  {
    PreferenceStore store(_dir);
    store.SetString("PlayCount", "12");
    store.SetString("Theme", "4");
  }
  const std::string good = ReadFile(_dir / "prefs.txt");
  // Entries are written in key order, PlayCount before Theme, so cutting at `theme` leaves the
  // header and the PlayCount line.
  const size_t theme = good.find("Theme"), end = good.find("end ");
  std::string edited = good;
  // The line still reads and the count still fits; just the checksum gives the change away.
  edited.replace(edited.find("12"), 2, "13");
  std::string header = good;
  // Flips one bit, turning the 'v' of the header into a 'w'.
  header[3] ^= 1;
  const struct {
    std::string damaged;
    PreferenceEntries kept;
    // The number of lines expected in SalvageDroppedLines. A damaged header or closing line does
    // not count, which is why the garbage text, a single first line, expects 0.
    size_t unreadable;
  } cases[] = {
      {"garbage that never was a settings file", {}, 0},
      {"", {}, 0},
      {good.substr(0, good.size() - 7), {{"PlayCount", "12"}, {"Theme", "4"}}, 0},  // closing line cut
      {good.substr(0, theme + 3), {{"PlayCount", "12"}}, 1},                        // torn in an entry
      {edited, {{"PlayCount", "13"}, {"Theme", "4"}}, 0},  // the values' own check is their owner's
      {header, {{"PlayCount", "12"}, {"Theme", "4"}}, 0},
      {good.substr(0, theme) + "Theme\\q=4\n" + good.substr(end), {{"PlayCount", "12"}}, 1},
      {good.substr(0, end) + "Theme=5\n" + good.substr(end), {{"PlayCount", "12"}, {"Theme", "4"}}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.damaged);
    // Starts each case without the lock file and set-aside copies of the one before, so that
    // exactly one copy can be expected below.
    fs::remove_all(_dir);
    fs::create_directories(_dir);
    WriteFile(_dir / "prefs.txt", c.damaged);
    _log.clear();
    {
      PreferenceStore store(_dir);
      EXPECT_TRUE(store.Salvaged());
      EXPECT_EQ(store.Entries(), c.kept);
      EXPECT_EQ(store.SalvageDroppedLines().size(), c.unreadable);
      // One message for the damage and none for the rewrite that follows it.
      ASSERT_EQ(_log.size(), 1u);
      EXPECT_NE(_log[0].find("damaged"), std::string::npos);
      EXPECT_NE(_log[0].find(std::to_string(c.kept.size()) + " entries still read"), std::string::npos)
          << _log[0];
      // The damaged file has been renamed away, so prefs.txt exists again just when there were
      // entries to write back.
      EXPECT_EQ(fs::exists(_dir / "prefs.txt"), !c.kept.empty());
    }
    int set_aside = 0;
    for (const auto& entry : fs::directory_iterator(_dir)) {
      if (entry.path().filename().string().starts_with("prefs.txt.damaged-")) {
        ++set_aside;
        // The copy is the damaged file itself under a new name, so it must match byte for byte.
        EXPECT_EQ(ReadFile(entry.path()), c.damaged);
      }
    }
    EXPECT_EQ(set_aside, 1);
    // What was kept is a whole file again: the next start reads it without complaint.
    _log.clear();
    // In the cases that kept nothing there is no file, and this opens like a first run.
    PreferenceStore again(_dir);
    EXPECT_FALSE(again.Salvaged());
    EXPECT_EQ(again.Entries(), c.kept);
    EXPECT_TRUE(_log.empty());
  }
}

TEST_F(PlatformPreferenceStore, SecondInstanceIsReadOnlyAndSaysSo) {
  PreferenceStore first(_dir);
  first.SetString("isBGM", "False");
  {
    // flock belongs to the open file, not to the process, so a second store in the same process is
    // refused just as another program would be.
    PreferenceStore second(_dir);
    EXPECT_EQ(second.Access(), PreferenceAccess::ReadOnly);
    EXPECT_NE(second.Problem().find("another Corvella instance"), std::string::npos) << second.Problem();
    EXPECT_EQ(second.GetString("isBGM"), "False");
    EXPECT_FALSE(second.SetString("isBGM", "True"));
    EXPECT_EQ(second.GetString("isBGM"), "True");  // in effect for this run only
    EXPECT_FALSE(second.Save());
  }
  EXPECT_GE(_log.size(), 1u);
  // The first store writes its own map, so the second one's "True" must not turn up in the file.
  EXPECT_TRUE(first.SetString("Theme", "2"));
  EXPECT_NE(ReadFile(_dir / "prefs.txt").find("isBGM=False"), std::string::npos);
}

TEST_F(PlatformPreferenceStore, LockIsReleasedWithTheInstance) {
  { PreferenceStore first(_dir); }
  // The lock file is still on disk; what matters is the flock, which ended when the first store
  // closed its descriptor.
  PreferenceStore again(_dir);
  EXPECT_EQ(again.Access(), PreferenceAccess::ReadWrite);
}

TEST(PlatformPreferenceFileFormat, RoundTripsAndRejectsBrokenLines) {
  PreferenceEntries entries(std::begin(ODD_ENTRIES), std::end(ODD_ENTRIES));
  const std::string text = EncodePreferenceFile(entries);
  EXPECT_EQ(DecodePreferenceFile(text), entries);
  // An empty map is a valid file of header and closing line, and decodes to an empty map rather
  // than nullopt.
  EXPECT_EQ(DecodePreferenceFile(EncodePreferenceFile({})), PreferenceEntries{});
  std::string problem;
  // The added line is now the last one, and it is not a closing line.
  EXPECT_FALSE(DecodePreferenceFile(text + "x=y\n", &problem));
  EXPECT_FALSE(problem.empty());
  // Both texts fail at their entry line, before the closing line is compared: the first has no
  // '=', the second has just an escaped one and ends in half an escape.
  EXPECT_FALSE(DecodePreferenceFile("corvella-prefs 1\nno separator\nend 1 0000000000000000\n"));
  EXPECT_FALSE(DecodePreferenceFile("corvella-prefs 1\ntrailing\\=x\\\nend 1 0000000000000000\n"));
  // An intact file salvages to exactly what it decodes to, with nothing dropped.
  std::vector<std::string> dropped{"x"};
  // `dropped` starts with an element to show that the call replaces the list instead of adding to
  // it.
  EXPECT_EQ(SalvagePreferenceFile(text, &dropped), entries);
  EXPECT_TRUE(dropped.empty());
}

}  // namespace
}  // namespace platform
