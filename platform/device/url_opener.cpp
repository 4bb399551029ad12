/*
 * Hands web and mail links to an external program, or merely records them, behind one shared
 * check. Both openers ask IsAllowed first and return false for an address it rejects. The system
 * opener then starts its program through two forks and judges success by how the middle child
 * exited.
 */
#include "platform/device/url_opener.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/log.h"

namespace platform {

namespace {
// Only `text` is folded, so `prefix` must already be lowercase.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}
}  // namespace

bool UrlOpener::IsAllowed(std::string_view url) {
  for (const char c : url) {
    // Where char is signed, a UTF-8 byte such as 0xC3 would be negative and count as a control
    // character; as unsigned it is 195 and passes.
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte == 0x7F) return false;
  }
  return StartsWithNoCase(url, "http://") || StartsWithNoCase(url, "https://") ||
         StartsWithNoCase(url, "mailto:");
}

bool SystemUrlOpener::Open(const std::string& url) {
  if (!IsAllowed(url)) {
    Log(LogLevel::Warning, "refused to open a link that is not http, https or mailto");
    return false;
  }
  // Double fork: the opener is reparented to init, so it never lingers as our zombie and the
  // game only waits for the short-lived middle child.
  const pid_t child = ::fork();
  if (child < 0) {
    Log(LogLevel::Warning, std::string("cannot open link: ") + std::strerror(errno));
    return false;
  }
  if (child == 0) {
    ::setsid();
    const pid_t grandchild = ::fork();
    if (grandchild == 0) {
      char* const argv[] = {const_cast<char*>(_program.c_str()), const_cast<char*>(url.c_str()), nullptr};
      ::execvp(_program.c_str(), argv);
      ::_exit(127);
    }
    ::_exit(grandchild < 0 ? 1 : 0);
  }
  int status = 0;
  // A signal may interrupt the wait; retrying makes sure the middle child is reaped and `status`
  // is filled in.
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool RecordingUrlOpener::Open(const std::string& url) {
  if (!IsAllowed(url)) {
    _refused.push_back(url);
    return false;
  }
  _opened.push_back(url);
  return true;
}

}  // namespace platform
