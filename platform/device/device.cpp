/*
 * Selects the device's services once, from the mode given at construction, and answers queries by
 * passing them on to the platform helpers. The identifier is worked out on first request and then
 * kept.
 */
#include "platform/device/device.h"

#include "platform/device/device_id.h"
#include "platform/device/system_info.h"
#include "platform/device/system_language.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/random.h"

namespace platform {

Device::Device(DeviceSettings settings, DeviceMode mode) : _settings(std::move(settings)), _mode(mode) {
  if (mode == DeviceMode::System) {
    _clipboard = Clipboard::ForCurrentSystem();
    _opener = std::make_unique<SystemUrlOpener>();
    // The clipboard is looked up when text is shared, so one installed later through SetClipboard
    // is used.
    _share = std::make_unique<ClipboardShare>([this](const std::string& text) { _clipboard->SetText(text); });
  } else {
    _clipboard = std::make_unique<MemoryClipboard>();
    _opener = std::make_unique<RecordingUrlOpener>();
    _share = std::make_unique<RecordingShare>();
  }
}

const std::string& Device::UniqueIdentifier() {
  // Keeping the first result matters most for the fallback, which would otherwise give a new id on
  // each call.
  if (!_unique_id.empty()) return _unique_id;
  std::string problem;
  if (auto id = DeviceId::LoadOrCreate(DataDirectory(), &problem)) {
    _unique_id = *id;
  } else {
    // The server still needs an id; this one lasts for the run and the cause is logged.
    SeededRandom random;
    static constexpr char HEX[] = "0123456789abcdef";
    // Range includes both ends, so 15 reaches the last digit; 32 digits make 128 bits.
    for (int i = 0; i < 32; ++i) _unique_id += HEX[random.Range(0, 15)];
    if (!ReportedUnusable(DataDirectory()))
      Log(LogLevel::Error, "device id not stored (" + problem + "); using one for this run only");
  }
  return _unique_id;
}

std::string Device::Model() const {
  return SystemInfo::DeviceModel();
}
std::string Device::OperatingSystem() const {
  return SystemInfo::OperatingSystem();
}
std::string Device::Language() const {
  return SystemLanguage::Current();
}

ScreenMetrics Device::Screen() const {
  if (_screen) return *_screen;
  if (_mode == DeviceMode::System) {
    // Without metrics from SDL, control falls through to the defaults.
    if (auto metrics = ScreenMetrics::FromSdl(_window)) return *metrics;
  }
  return ScreenMetrics{};
}

std::filesystem::path Device::CacheDirectory() const {
  // The qualifier is needed: a bare CacheDirectory() would find this member and recurse without
  // end.
  return platform::CacheDirectory();
}

}  // namespace platform
