#pragma once

// While the console is captured, what the host wrote last may still be in the pipes when it crashes
// or fails an assertion, and would die with it. These handlers of the fatal signals (abort, segment
// and bus faults, arithmetic, illegal-instruction and trap signals) copy what is left in the pipes
// to the descriptors the streams had before the capture, then hand the signal to the handler that
// was installed before. They do only what is safe in a signal handler: atomic loads, read, write,
// fcntl, sigaction, raise.
//
// Installed when capture starts; when it stops, put back while they are still the installed
// handlers (a host handler installed later is left alone and still reaches them, and they then
// only hand on). Never installed twice in one chain.
class ZTFatalSignalDrain {
public:
    // The read ends of the two pipes and the descriptors their contents belong to; -1 for a
    // stream that is not captured.
    static void arm(int stdoutReadFD, int stdoutEchoFD, int stderrReadFD, int stderrEchoFD);
    // Stops draining before the pipes are closed.
    static void disarm();

    // The reader thread and a handler take turns at the pipes. Bytes the reader has read are no
    // longer in the pipe, so a handler waits (bounded) until the reader's echo is done and then
    // keeps the pipes to itself while it drains them; the reader never reads in that time. Returns
    // false while a handler drains: the reader must not read then, and tries again shortly.
    static bool beginEcho();
    static void endEcho();
};
