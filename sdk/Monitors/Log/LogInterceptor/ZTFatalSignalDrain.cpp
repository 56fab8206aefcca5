#include "Monitors/Log/LogInterceptor/ZTFatalSignalDrain.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <time.h>

#include <atomic>
#include <cerrno>
#include <mutex>

namespace {

constexpr int kFatalSignals[] = {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP};
constexpr int kSignalSlots = 65;
// How long a handler waits for the reader's echo at most: 2000 times 1 ms. An echo takes
// microseconds, but a reader thread of a loaded machine may wait long for the processor between its
// read and its write; only a console that does not take the bytes makes the wait run out.
constexpr int kEchoWaitSteps = 2000;

// Who may take bytes out of the pipes.
enum PipeTurn : int { kNobody, kReaderEchoing, kHandlerDraining };

struct Stream {
    std::atomic<int> readFD{-1};
    std::atomic<int> echoFD{-1};
};

Stream streams[2];
std::atomic<int> pipeTurn{kNobody};
// Written only under installMutex, and only while the handler is in no chain for that signal.
struct sigaction previousActions[kSignalSlots];
bool inChain[kSignalSlots];
std::mutex installMutex;

void drain(Stream& stream)
{
    int readFD = stream.readFD.load();
    int echoFD = stream.echoFD.load();
    if (readFD < 0 || echoFD < 0)
        return;
    int flags = fcntl(readFD, F_GETFL);
    if (flags < 0 || fcntl(readFD, F_SETFL, flags | O_NONBLOCK) < 0)
        return;
    char buffer[4096];
    for (;;) {
        ssize_t n = read(readFD, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        for (ssize_t done = 0; done < n;) {
            ssize_t written = write(echoFD, buffer + done, size_t(n - done));
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                return;
            done += written;
        }
    }
}

// The default action (or ignoring) is taken by putting it back and raising the signal again: it is
// blocked while this handler runs, so it arrives as soon as the handler returns. A fault raised by
// an instruction comes back by itself when the instruction runs again.
void handOn(int signal, siginfo_t* info, void* context)
{
    const struct sigaction& previous = previousActions[signal];
    if (previous.sa_flags & SA_SIGINFO) {
        if (previous.sa_sigaction)
            previous.sa_sigaction(signal, info, context);
        return;
    }
    if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
        previous.sa_handler(signal);
        return;
    }
    struct sigaction fallback {};
    fallback.sa_handler = previous.sa_handler;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal, &fallback, nullptr);
    if (previous.sa_handler == SIG_DFL)
        raise(signal);
}

// Waits until the reader has echoed what it read, then holds it off. False when the wait ran out:
// the handler drains all the same, since the process is about to die.
bool takeThePipesFromTheReader()
{
    const struct timespec step {0, 1000000};
    for (int i = 0; i < kEchoWaitSteps; ++i) {
        int nobody = kNobody;
        if (pipeTurn.compare_exchange_strong(nobody, kHandlerDraining))
            return true;
        nanosleep(&step, nullptr);
    }
    return false;
}

void onFatalSignal(int signal, siginfo_t* info, void* context)
{
    int savedErrno = errno;
    if (streams[0].readFD.load() >= 0 || streams[1].readFD.load() >= 0) {
        bool taken = takeThePipesFromTheReader();
        drain(streams[0]);
        drain(streams[1]);
        // A previous handler that lets the process live hands the pipes back to the reader.
        if (taken)
            pipeTurn.store(kNobody);
    }
    errno = savedErrno;
    handOn(signal, info, context);
}

bool isOurs(const struct sigaction& action)
{
    return (action.sa_flags & SA_SIGINFO) && action.sa_sigaction == onFatalSignal;
}

void install()
{
    std::lock_guard lock(installMutex);
    struct sigaction ours {};
    ours.sa_sigaction = onFatalSignal;
    ours.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&ours.sa_mask);
    for (int signal : kFatalSignals) {
        struct sigaction current {};
        if (inChain[signal] || sigaction(signal, nullptr, &current) != 0)
            continue;
        previousActions[signal] = current;
        inChain[signal] = sigaction(signal, &ours, nullptr) == 0;
    }
}

// A handler the host installed over ours keeps ours in its chain: ours then stays where it is and
// is not installed again, so that no chain ever holds it twice.
void uninstall()
{
    std::lock_guard lock(installMutex);
    for (int signal : kFatalSignals) {
        struct sigaction current {};
        if (!inChain[signal] || sigaction(signal, nullptr, &current) != 0 || !isOurs(current))
            continue;
        inChain[signal] = sigaction(signal, &previousActions[signal], nullptr) != 0;
    }
}

}  // namespace

void ZTFatalSignalDrain::arm(int stdoutReadFD, int stdoutEchoFD, int stderrReadFD, int stderrEchoFD)
{
    streams[0].echoFD.store(stdoutEchoFD);
    streams[0].readFD.store(stdoutReadFD);
    streams[1].echoFD.store(stderrEchoFD);
    streams[1].readFD.store(stderrReadFD);
    install();
}

bool ZTFatalSignalDrain::beginEcho()
{
    int nobody = kNobody;
    return pipeTurn.compare_exchange_strong(nobody, kReaderEchoing);
}

void ZTFatalSignalDrain::endEcho()
{
    int echoing = kReaderEchoing;
    pipeTurn.compare_exchange_strong(echoing, kNobody);
}

void ZTFatalSignalDrain::disarm()
{
    for (auto& stream : streams) {
        stream.readFD.store(-1);
        stream.echoFD.store(-1);
    }
    uninstall();
}
