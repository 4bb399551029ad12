#pragma once
// The device services the game reads through one object: identity of the device and the app,
// the screen, the clipboard, opening links and the cache directory. Headless runs get an
// in-memory clipboard, a recording link opener and the default screen; tests replace any part.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/device/clipboard.h"
#include "platform/device/screen_metrics.h"
#include "platform/device/share_service.h"
#include "platform/device/url_opener.h"

struct SDL_Window;

namespace platform {

struct DeviceSettings {
  std::string app_id = "com.quenvale.corvella";
  std::string app_version = "1.1.1";
};

enum class DeviceMode {
  System,    // SDL clipboard and screen (when SDL video is up), xdg-open for links
  Headless,  // in-memory clipboard, recorded links, default screen
};

class Device {
 public:
  explicit Device(DeviceSettings settings = {}, DeviceMode mode = DeviceMode::Headless);

  // Generated on first use in DataDirectory() and stable for the installation. When the data
  // directory cannot hold it, an id for this run only (logged).
  const std::string& UniqueIdentifier();
  std::string Model() const;
  std::string OperatingSystem() const;  // "Name version (details)"
  std::string Language() const;         // "English", "ChineseTraditional", ... (SystemLanguage)
  const std::string& AppId() const { return _settings.app_id; }
  const std::string& AppVersion() const { return _settings.app_version; }

  // The injected metrics when set, else SDL's (of `window` when given), else the headless defaults.
  ScreenMetrics Screen() const;
  void SetWindow(SDL_Window* window) { _window = window; }
  void SetScreenForTests(std::optional<ScreenMetrics> metrics) { _screen = metrics; }

  Clipboard& GetClipboard() { return *_clipboard; }
  void SetClipboard(std::unique_ptr<Clipboard> clipboard) { _clipboard = std::move(clipboard); }

  bool OpenUrl(const std::string& url) { return _opener->Open(url); }
  UrlOpener& GetUrlOpener() { return *_opener; }
  void SetUrlOpener(std::unique_ptr<UrlOpener> opener) { _opener = std::move(opener); }

  // The share chooser (windowed: the clipboard; headless: recorded).
  ShareService& GetShare() { return *_share; }
  void SetShare(std::unique_ptr<ShareService> share) { _share = std::move(share); }

  std::filesystem::path CacheDirectory() const;

 private:
  DeviceSettings _settings;
  DeviceMode _mode;
  std::string _unique_id;
  std::optional<ScreenMetrics> _screen;
  SDL_Window* _window = nullptr;
  std::unique_ptr<Clipboard> _clipboard;
  std::unique_ptr<UrlOpener> _opener;
  std::unique_ptr<ShareService> _share;
};

}  // namespace platform
