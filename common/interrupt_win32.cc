// interrupt_win32.cc: CatchInterrupts for Windows, through the console's
// control handler, which the system calls on a thread of its own.
#include <windows.h>

#include <csignal>

#include "common/interrupt.h"

namespace {

BOOL WINAPI OnControl(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  // A second request is left to the next handler: the system's, which ends
  // the process.
  if (Interrupted()) return FALSE;
  NoteInterrupt(SIGINT);
  return TRUE;
}

}  // namespace

void CatchInterrupts() { ::SetConsoleCtrlHandler(OnControl, TRUE); }
