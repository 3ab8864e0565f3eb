// interrupt.h: a run stopped when the user or the system asks: SIGINT,
// SIGTERM and SIGHUP on POSIX, Ctrl-C and Ctrl-Break in a Windows console.
//
// Such a request does not end the process where it stands. It is noted, and
// the run stops before the next entry or file it would begin (Interrupted),
// finishing the one under way and the writes in flight, so that every file
// it leaves is whole or named by a failure line, and every line it printed
// reaches standard output. A second request of the same kind ends the
// process at once, as the system would have.
#ifndef COMMON_INTERRUPT_H_
#define COMMON_INTERRUPT_H_

// Catches the requests from here on; each program calls it at its start. A
// signal that the process was started ignoring stays ignored.
void CatchInterrupts();

// True once a request came. Any thread may ask.
bool Interrupted();

// The exit code of a run that ends with |code|: when it was interrupted,
// prints "interrupted" as one line on standard error and gives 128 + the
// signal's number (130 for Ctrl-C and Ctrl-Break); else |code|. Called
// after the console was flushed.
int InterruptedExitCode(int code);

// Notes a request as the signal |signal| makes it. For the backends, and for
// tests.
void NoteInterrupt(int signal);

#endif  // COMMON_INTERRUPT_H_
