#pragma once
// Sharing plain text through the system's chooser. The desktop has none: windowed, the text goes to
// the clipboard; headless runs record each share for the tests to read.

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace platform {

class ShareService {
 public:
  virtual ~ShareService() = default;
  virtual void Share(const std::string& subject, const std::string& body) = 0;
};

class RecordingShare final : public ShareService {
 public:
  void Share(const std::string& subject, const std::string& body) override {
    _shared.emplace_back(subject, body);
  }
  // (subject, body) of every share, in order.
  const std::vector<std::pair<std::string, std::string>>& Shared() const { return _shared; }

 private:
  std::vector<std::pair<std::string, std::string>> _shared;
};

class ClipboardShare final : public ShareService {
 public:
  explicit ClipboardShare(std::function<void(const std::string&)> copy) : _copy(std::move(copy)) {}
  void Share(const std::string& subject, const std::string& body) override;

 private:
  std::function<void(const std::string&)> _copy;
};

}  // namespace platform
