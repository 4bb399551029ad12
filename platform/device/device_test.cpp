#include "platform/device/device.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/device/device_id.h"
#include "platform/device/system_info.h"
#include "platform/device/system_language.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/prefs/preference_store.h"
#include "platform/testing/temp_folder.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// Folders under one folder of this process's own, removed at exit.
fs::path TestDir(const std::string& name) {
  // Static, so the root outlives the single tests and is removed once. A second call with the same
  // name empties the folder but returns the same path.
  static const testing::TempFolder root("device");
  fs::path dir = root / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Two Device objects, one after the other, stand for two runs of the program: the second must find
// the id that the first one stored. A different directory counts as another installation and gets
// its own id.
TEST(PlatformDeviceId, StableAcrossInstancesAndDistinctPerInstallation) {
  const fs::path dir = TestDir("id");
  SetDataDirectory(dir / "data");
  std::string first, second;
  {
    Device device;
    first = device.UniqueIdentifier();
  }
  {
    Device device;
    second = device.UniqueIdentifier();
  }
  // An empty path drops the override again, so later tests do not use this folder.
  SetDataDirectory({});
  EXPECT_TRUE(DeviceId::IsWellFormed(first)) << first;
  EXPECT_EQ(first, second);
  EXPECT_EQ(ReadFile(dir / "data" / DeviceId::FILE_NAME), first + "\n");
  EXPECT_NE(DeviceId::LoadOrCreate(dir / "other").value(), first);
  // Publish must have removed its temporary file after linking it into place.
  for (const auto& entry : fs::directory_iterator(dir / "data")) {
    EXPECT_FALSE(entry.path().string().ends_with(".tmp")) << entry.path();
  }
}

// The file exists but fails IsWellFormed, which takes the replacing path through Publish. The
// second load proves that the new id was stored and not merely returned.
TEST(PlatformDeviceId, DamagedIdFileIsReplaced) {
  const fs::path dir = TestDir("damaged-id");
  std::ofstream(dir / DeviceId::FILE_NAME) << "not-an-id\n";
  // Swallows the expected warning about the unreadable file.
  const LogSink previous = SetLogSink([](LogLevel, const std::string&) {});
  const auto id = DeviceId::LoadOrCreate(dir);
  SetLogSink(previous);
  ASSERT_TRUE(id);
  EXPECT_TRUE(DeviceId::IsWellFormed(*id));
  EXPECT_EQ(DeviceId::LoadOrCreate(dir), id);
}

// A data folder that cannot be made is one line in the log, however many parts want it.
TEST(PlatformDataFolder, UnusableFolderIsReportedOnce) {
  const fs::path dir = TestDir("unusable");
  // A plain file as the parent makes creating "data" below it fail, whatever rights the user has.
  std::ofstream(dir / "file") << "a file where the folder's parent should be\n";
  const fs::path data = dir / "file" / "data";
  SetDataDirectory(data);
  std::vector<std::string> log;
  const LogSink previous = SetLogSink([&](LogLevel, const std::string& m) { log.push_back(m); });
  {
    PreferenceStore store(data);
    // Without a folder the store still keeps values in memory: SetString reports that nothing was
    // saved, yet GetString returns the new value.
    EXPECT_EQ(store.Access(), PreferenceAccess::ReadOnly);
    EXPECT_FALSE(store.SetString("Theme", "1"));
    EXPECT_EQ(store.GetString("Theme"), "1");
    Device device;
    // The device still answers with a well-formed id although none can be stored.
    EXPECT_TRUE(DeviceId::IsWellFormed(device.UniqueIdentifier()));
    PreferenceStore again(data);
  }
  SetLogSink(previous);
  SetDataDirectory({});
  // Two stores and one device wanted the folder, but only the first failure may reach the log.
  ASSERT_EQ(log.size(), 1u) << log.back();
  EXPECT_NE(log[0].find("cannot use the folder " + data.string()), std::string::npos) << log[0];
  EXPECT_TRUE(ReportedUnusable(data));
  // The report is kept per folder, so the usable parent is not marked.
  EXPECT_FALSE(ReportedUnusable(dir));
}

// The cases cover each part of a locale name: codeset, territory, modifier, letter case ("KO_kr"),
// and names that stand for no known language. Chinese is the one language that depends on the
// territory.
TEST(PlatformSystemLanguage, LocaleNamesMapToLanguageNames) {
  const std::pair<const char*, const char*> cases[] = {
      {"en_US.UTF-8", "English"},
      {"zh_TW.UTF-8", "ChineseTraditional"},
      {"zh_HK", "ChineseTraditional"},
      {"zh_CN.GB2312", "ChineseSimplified"},
      {"zh_SG", "ChineseSimplified"},
      {"zh", "Chinese"},
      {"ca_ES.UTF-8", "Catalan"},
      {"pt_BR", "Portuguese"},
      {"de_DE@euro", "German"},
      {"sr_RS@latin", "SerboCroatian"},
      {"nb_NO.UTF-8", "Norwegian"},
      {"KO_kr", "Korean"},
      {"C", "Unknown"},
      {"POSIX", "Unknown"},
      {"tlh", "Unknown"},
      {"", "Unknown"},
  };
  for (const auto& [locale, name] : cases) EXPECT_EQ(SystemLanguage::FromLocale(locale), name) << locale;
}

// LC_ALL comes before LC_MESSAGES, and that before LANG. The first step also shows that a variable
// set to an empty string is passed over, as if it were not set.
TEST(PlatformSystemLanguage, VariablesAreReadInPosixOrder) {
  ::setenv("LC_ALL", "", 1);
  ::setenv("LC_MESSAGES", "fr_FR.UTF-8", 1);
  ::setenv("LANG", "de_DE.UTF-8", 1);
  EXPECT_EQ(SystemLanguage::Current(), "French");
  ::setenv("LC_ALL", "ja_JP.UTF-8", 1);
  EXPECT_EQ(SystemLanguage::Current(), "Japanese");
  ::unsetenv("LC_ALL");
  ::unsetenv("LC_MESSAGES");
  // With both stronger variables gone, LANG decides.
  EXPECT_EQ(SystemLanguage::Current(), "German");
  ::unsetenv("LANG");
  EXPECT_EQ(SystemLanguage::Current(), "Unknown");
}

// PRETTY_NAME carries a bracket of its own, "(bookworm)". The expected text is built from NAME and
// VERSION_ID, which leaves the kernel details as the only bracket.
TEST(PlatformSystemInfo, OperatingSystemAndModelDescriptions) {
  const fs::path dir = TestDir("sysinfo");
  std::ofstream(dir / "os-release") << "# comment\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n"
                                       "NAME=\"Debian GNU/Linux\"\nVERSION_ID=\"12\"\nID=debian\n";
  const std::string os = SystemInfo::OperatingSystem(dir / "os-release");
  EXPECT_TRUE(os.starts_with("Debian GNU/Linux 12 (Linux ")) << os;
  EXPECT_TRUE(os.ends_with(")")) << os;
  // The first and the last "(" are the same one, so there is exactly one.
  EXPECT_EQ(os.find('('), os.rfind('(')) << os;

  const std::string bare = SystemInfo::OperatingSystem(dir / "missing");
  // Without the file the kernel name and release take the place of the system's name, followed by
  // the same details.
  EXPECT_TRUE(bare.starts_with("Linux ")) << bare;
  EXPECT_NE(bare.find(" ("), std::string::npos) << bare;

  fs::create_directories(dir / "dmi");
  // The empty folder has no product name, so the machine architecture is used.
  EXPECT_TRUE(SystemInfo::DeviceModel(dir / "dmi").ends_with(" PC"));
  std::ofstream(dir / "dmi" / "product_name") << "ThinkPad X1\n";
  std::ofstream(dir / "dmi" / "sys_vendor") << "LENOVO\n";
  EXPECT_EQ(SystemInfo::DeviceModel(dir / "dmi"), "ThinkPad X1 (LENOVO)");
}

// A default Device touches neither screen, clipboard nor browser, so the test can read back what
// it was given.
TEST(PlatformDevice, HeadlessDefaultsAndInjection) {
  Device device({"com.example.app", "2.0.0"});
  EXPECT_EQ(device.AppId(), "com.example.app");
  EXPECT_EQ(device.AppVersion(), "2.0.0");
  EXPECT_EQ(device.Screen(), ScreenMetrics{});
  ScreenMetrics phone;
  phone.width = 2340;
  phone.height = 1080;
  phone.safe_area = {80, 0, 2180, 1080};
  phone.dpi = 420;
  device.SetScreenForTests(phone);
  EXPECT_EQ(device.Screen(), phone);

  device.GetClipboard().SetText("ABC123");
  EXPECT_EQ(device.GetClipboard().GetText(), "ABC123");

  EXPECT_TRUE(device.OpenUrl("mailto:help@example.com?subject=Hi%20there"));
  EXPECT_FALSE(device.OpenUrl("file:///etc/passwd"));
  // The cast throws, and so fails the test, if the default mode ever uses another opener.
  auto& recorder = dynamic_cast<RecordingUrlOpener&>(device.GetUrlOpener());
  EXPECT_EQ(recorder.Opened(), std::vector<std::string>{"mailto:help@example.com?subject=Hi%20there"});
  EXPECT_EQ(recorder.Refused(), std::vector<std::string>{"file:///etc/passwd"});

  SetCacheDirectory(TestDir("cache"));
  // TestDir gives the same path again, so the comparison holds although the folder is made anew.
  EXPECT_EQ(device.CacheDirectory(), TestDir("cache"));
  SetCacheDirectory({});
  ::setenv("XDG_CACHE_HOME", "/xdg/cache", 1);
  EXPECT_EQ(device.CacheDirectory(), fs::path("/xdg/cache/corvella"));
  ::setenv("XDG_CACHE_HOME", "relative/ignored", 1);
  // A relative XDG_CACHE_HOME is ignored, as the XDG rules demand, and the path under ".cache" is
  // used.
  EXPECT_TRUE(device.CacheDirectory().string().ends_with("/.cache/corvella"));
  ::unsetenv("XDG_CACHE_HOME");
}

TEST(PlatformDevice, SdlScreenAndClipboardWhenVideoIsUp) {
  // Video is not up yet, so there is no display to ask.
  EXPECT_FALSE(ScreenMetrics::FromSdl());
  ::setenv("SDL_VIDEODRIVER", "dummy", 0);  // no display needed
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  const auto metrics = ScreenMetrics::FromSdl();
  ASSERT_TRUE(metrics);
  EXPECT_GT(metrics->width, 0);
  // On a desktop the safe area is the full screen.
  EXPECT_EQ(metrics->safe_area, (PixelRect{0, 0, metrics->width, metrics->height}));
  Device device({}, DeviceMode::System);
  EXPECT_EQ(device.Screen(), *metrics);
  // The three bytes are one UTF-8 character, which shows that text beyond ASCII survives the
  // clipboard.
  device.GetClipboard().SetText("copied \xE2\xAD\x90");
  EXPECT_EQ(device.GetClipboard().GetText(), "copied \xE2\xAD\x90");
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// Schemes match in any letter case. Blanks and line breaks are refused, and so is a leading "-",
// which a program could take for an option.
TEST(PlatformUrlOpener, OnlyWebAndMailAddressesPass) {
  const std::pair<const char*, bool> cases[] = {
      {"https://example.com/a?b=c", true},
      {"HTTP://EXAMPLE.COM", true},
      {"mailto:a@b.c", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"https://a b", false},
      {"https://a\nb", false},
      {"-https://x", false},
      {"", false},
  };
  for (const auto& [url, allowed] : cases) EXPECT_EQ(UrlOpener::IsAllowed(url), allowed) << url;
}

// A small script stands in for the system's opener and reports its argument count and first
// argument. It writes to a temporary name and then moves the file, so the test cannot see a
// half-written report.
TEST(PlatformUrlOpener, SystemOpenerPassesTheAddressAsOneArgument) {
  const fs::path dir = TestDir("opener");
  const fs::path program = dir / "fake-xdg-open";
  std::ofstream(program)
      << "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > \"$0.out.tmp\" && mv \"$0.out.tmp\" \"$0.out\"\n";
  fs::permissions(program, fs::perms::owner_all);
  // A shell that evaluated this address would run touch and create "pwned". It holds no blanks,
  // because IsAllowed would refuse those before the opener starts.
  const std::string url =
      "https://example.com/?q=';touch${IFS}" + (dir / "pwned").string() + ";'&x=$(id)|`id`";
  SystemUrlOpener opener(program.string());
  ASSERT_TRUE(opener.Open(url));
  // The opener runs detached; wait (bounded) for the fake one to report.
  const fs::path out = program.string() + ".out";
  // At most 500 waits of 10 ms, about five seconds.
  for (int i = 0; i < 500 && !fs::exists(out); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // "1|" means that one argument arrived, with the address unchanged.
  EXPECT_EQ(ReadFile(out), "1|" + url);
  EXPECT_FALSE(fs::exists(dir / "pwned"));
  EXPECT_FALSE(opener.Open("file:///etc/passwd"));
}

}  // namespace
}  // namespace platform
