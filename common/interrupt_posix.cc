// interrupt_posix.cc: CatchInterrupts for POSIX, through sigaction.
#include <signal.h>

#include <initializer_list>

#include "common/interrupt.h"

namespace {

void OnSignal(int signal) { NoteInterrupt(signal); }

}  // namespace

void CatchInterrupts() {
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction old_action;
    if (::sigaction(signal, nullptr, &old_action) != 0 || old_action.sa_handler == SIG_IGN) {
      continue;
    }
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    // Interrupted reads and writes go on (the run stops between entries);
    // the handler is taken once, so that a second signal ends the process.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    ::sigaction(signal, &action, nullptr);
  }
}
