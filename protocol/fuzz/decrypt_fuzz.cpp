// libFuzzer target: the "info" value a server receives. Whatever Decrypt accepts must encrypt and
// decrypt back to the same text.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "protocol/security_network.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr std::string_view KEY = "q7w8e9r0t1y2u3i4o5p6a7s8d9f0g1h2";
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto message = protocol::SecurityNetwork::Decrypt(text, KEY);
  if (message) {
    const auto sealed = protocol::SecurityNetwork::Encrypt(*message, KEY);
    if (!sealed || protocol::SecurityNetwork::Decrypt(*sealed, KEY) != message) std::abort();
  }
  return 0;
}
