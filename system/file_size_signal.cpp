/*
 * Queries the signal's current action and replaces only a plain default.
 */
#include "system/file_size_signal.h"

#include <signal.h>

namespace System {

void setFileSizeSignalAside() noexcept {
  struct sigaction current {};
  if (::sigaction(SIGXFSZ, nullptr, &current) != 0) return;
  // With SA_SIGINFO set, sa_handler is not the valid member, so the flag is tested first.
  if ((current.sa_flags & SA_SIGINFO) != 0 || current.sa_handler != SIG_DFL) return;
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGXFSZ, &ignore, nullptr);
}

}  // namespace System
