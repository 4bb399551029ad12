/*
 * Joins subject and body with a line break for the copy callback.
 */
#include "platform/device/share_service.h"

namespace platform {

void ClipboardShare::Share(const std::string& subject, const std::string& body) {
  if (_copy) _copy(subject.empty() ? body : subject + "\n" + body);
}

}  // namespace platform
