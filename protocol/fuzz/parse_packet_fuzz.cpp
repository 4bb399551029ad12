// libFuzzer target: server answers. Whatever ParsePacket accepts must come back unchanged through the
// writer; anything else must be refused without a crash.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "protocol/records.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  const auto packet = protocol::ParsePacket(body);
  if (packet) {
    const auto again = protocol::ParsePacket(protocol::WritePacket(*packet));
    if (!again || !(*again == *packet)) std::abort();
  }
  return 0;
}
