// libFuzzer target: decrypted request fields on the server. The first byte picks the request; the
// typed reads of an accepted text must give back the same fields when the text is rebuilt.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "protocol/requests.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const auto all = protocol::requests::AllRequests();
  const auto& request = all[data[0] % all.size()];
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  const auto info = protocol::requests::ParseInfo(request.path, text);
  if (!info) return 0;
  const protocol::requests::RequestInfo rebuilt{request.path, info->fields, std::nullopt};
  if (rebuilt.Text() != text) std::abort();
  for (size_t i = 0; i < request.fields.size(); ++i) {
    using protocol::requests::FieldKind;
    switch (request.fields[i].kind) {
      case FieldKind::NUMBER:
      case FieldKind::NUMBER64:
        if (std::to_string(info->Number(i)) != info->Text(i)) std::abort();
        break;
      case FieldKind::NUMBER_LIST:
      case FieldKind::PIECE_LIST:
        info->Numbers(i);
        break;
      default:
        break;
    }
  }
  return 0;
}
