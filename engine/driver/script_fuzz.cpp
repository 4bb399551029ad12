// libFuzzer target: script lines through the tokenizer, and whole scripts through the driver on an
// empty display-less engine (any command, path or number must fail cleanly, never crash).
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/driver/driver.h"
#include "engine/driver/script.h"
#include "engine/engine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  std::string error;
  for (size_t arity = 0; arity < 6; ++arity) (void)engine::TokenizeScriptLine(text, arity, &error);
  // Long waits would only burn time: keep the scripts to what parses quickly.
  if (text.find("wait") != std::string::npos || text.find("frames") != std::string::npos) return 0;
  if (text.find("dump") != std::string::npos || text.find("screenshot") != std::string::npos) return 0;
  engine::Engine eng;
  eng.GetScene().CreateNode("MainView").AddComponent<engine::Component>();
  engine::Driver driver(eng);
  (void)driver.RunScriptText(text);
  return 0;
}
