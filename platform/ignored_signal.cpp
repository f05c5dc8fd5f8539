/*
 * Ignores a signal only when a query shows its action is still the default.
 */
#include "platform/ignored_signal.h"

#include <signal.h>

namespace vh::platform {

void IgnoreUnlessHandled(int signal) {
  struct sigaction current {};
  if (sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) ::signal(signal, SIG_IGN);
}

}  // namespace vh::platform
