/*
 * Picks the clipboard by whether SDL video is running at the time of the call, and passes text to
 * and from SDL. A failed write is only logged.
 */
#include "platform/device/clipboard.h"

#include <SDL.h>

#include "platform/log.h"

namespace platform {

std::unique_ptr<Clipboard> Clipboard::ForCurrentSystem() {
  if (SDL_WasInit(SDL_INIT_VIDEO)) return std::make_unique<SdlClipboard>();
  return std::make_unique<MemoryClipboard>();
}

std::string SdlClipboard::GetText() const {
  char* text = SDL_GetClipboardText();
  std::string result = text ? text : "";
  // SDL hands over ownership of the buffer, so it is freed here, after the copy is made.
  SDL_free(text);
  return result;
}

void SdlClipboard::SetText(const std::string& text) {
  if (SDL_SetClipboardText(text.c_str()) != 0)
    Log(LogLevel::Warning, std::string("clipboard: ") + SDL_GetError());
}

}  // namespace platform
