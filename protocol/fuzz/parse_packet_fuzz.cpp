// libFuzzer target: server answers. Whatever ParsePacket accepts must come back unchanged through the
// writer, and the writer's text must equal the document tree's dump; anything else must be refused
// without a crash.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include <nlohmann/json.hpp>

#include "protocol/records.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  const auto packet = protocol::ParsePacket(body);
  if (packet) {
    const std::string text = protocol::WritePacket(*packet);
    const auto again = protocol::ParsePacket(text);
    if (!again || !(*again == *packet)) std::abort();
    if (text != protocol::ToJson(*packet).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace))
      std::abort();
  }
  return 0;
}
