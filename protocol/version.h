// The version comparison the client (is an update offered?) and the server (does this client get
// one?) share, so both sides agree on every version text.
#pragma once

#include <string_view>

namespace protocol {

// 1 when `a` is newer than `b`, -1 when older, 0 when equal. Versions are dotted decimal numbers
// compared part by part as numbers; more parts is newer ("1.1.1.0" > "1.1.1"). A text with a part that
// is not a number compares equal to anything, so no update is offered on a malformed version.
int CompareVersion(std::string_view a, std::string_view b);

}  // namespace protocol
