#pragma once
// The clipboard: SDL's system clipboard when a window system is up, an in-memory one when headless.

#include <memory>
#include <string>

namespace platform {

class Clipboard {
 public:
  virtual ~Clipboard() = default;
  virtual std::string GetText() const = 0;
  virtual void SetText(const std::string& text) = 0;

  // SDL's clipboard when SDL video is initialised, else an in-memory clipboard.
  static std::unique_ptr<Clipboard> ForCurrentSystem();
};

class MemoryClipboard final : public Clipboard {
 public:
  std::string GetText() const override { return _text; }
  void SetText(const std::string& text) override { _text = text; }

 private:
  std::string _text;
};

class SdlClipboard final : public Clipboard {
 public:
  std::string GetText() const override;
  void SetText(const std::string& text) override;
};

}  // namespace platform
