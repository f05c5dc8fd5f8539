#include "platform/open_url.h"

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace vh::platform {

bool OpenUrl(const std::string& url) {
  // A short-lived shell starts the opener in the background and leaves it to init, so no child
  // waits to be reaped; the URL is its argument, never part of the script.
  const char* script = "command -v xdg-open >/dev/null 2>&1 || exit 127; xdg-open \"$1\" >/dev/null 2>&1 </dev/null &";
  const char* argv[] = {"/bin/sh", "-c", script, "sh", url.c_str(), nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0) return false;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace vh::platform
