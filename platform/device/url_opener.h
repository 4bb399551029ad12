#pragma once
// Opening a link with the operating system (browser, mail client). Only http, https and mailto
// addresses are passed on, as one argument to xdg-open and never through a shell; headless runs
// record what would have been opened.

#include <string>
#include <string_view>
#include <vector>

namespace platform {

class UrlOpener {
 public:
  virtual ~UrlOpener() = default;
  // False when the address is refused or the opener could not be started.
  virtual bool Open(const std::string& url) = 0;

  // http:, https: or mailto: (any case), with no spaces or control characters.
  static bool IsAllowed(std::string_view url);
};

// Starts xdg-open detached from the game; the game never waits for the browser.
class SystemUrlOpener final : public UrlOpener {
 public:
  explicit SystemUrlOpener(std::string program = "xdg-open") : _program(std::move(program)) {}
  bool Open(const std::string& url) override;

 private:
  std::string _program;
};

class RecordingUrlOpener final : public UrlOpener {
 public:
  bool Open(const std::string& url) override;
  const std::vector<std::string>& Opened() const { return _opened; }
  const std::vector<std::string>& Refused() const { return _refused; }

 private:
  std::vector<std::string> _opened;
  std::vector<std::string> _refused;
};

}  // namespace platform
