#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "Monitors/Log/ZTLogInterceptor.h"
#include "platform/dispatch/DispatchQueue.h"

// The console source: while started, the process's standard output and error go through two pipes.
// One reader thread copies every chunk it reads back to the descriptor the stream had before the
// first capture (so the console still shows it) and turns the chunk into one "system" event of
// level 2, delivered on the serial queue "com.zentari.log-interceptor".
//
// The reader only reads, echoes and hands the chunk to the queue, so a host write blocks only as
// long as the echo to the real descriptor takes. Should the reader ever stop reading while capture
// is on, host writes go on until the kernel's pipe buffer (64 KiB) is full and then block; the
// reader takes no lock but the callback queue's own and ends only when capture stops.
//
// Lasting effects, on purpose: SIGPIPE stays ignored and both streams stay unbuffered after stop.
// The descriptors saved at the first capture stay open for the life of the process.
class ZTStdLogInterceptor : public ZTLogInterceptor, public std::enable_shared_from_this<ZTStdLogInterceptor> {
public:
    static constexpr const char* kCallbackQueueLabel = "com.zentari.log-interceptor";

    explicit ZTStdLogInterceptor(LogCallback callback);
    ~ZTStdLogInterceptor() override;
    ZTStdLogInterceptor(const ZTStdLogInterceptor&) = delete;
    ZTStdLogInterceptor& operator=(const ZTStdLogInterceptor&) = delete;

    void start() override;
    void stop() override;
    LogCallback logCallback() const override;
    void setLogCallback(LogCallback callback) override;

    // The descriptors the streams had before the first capture; -1 while none was saved.
    static int originalStdoutFD();
    static int originalStderrFD();

    // For the uncaught-exception report: hands the event, on the calling thread, to the callback of
    // the most recently created console source (nothing when there is none or it has no callback).
    static void deliverExceptionEvent(const std::shared_ptr<const ZTLogEvent>& event);
    // Where that report writes the exception's text: the saved standard error, else fd 2.
    static int exceptionOutputFD();

    // The event one chunk makes: UTF-8 (bytes that are not, replaced by U+FFFD), one trailing
    // newline character cut off. An empty chunk makes none.
    static std::shared_ptr<const ZTLogEvent> eventFromChunk(const std::string& chunk);

private:
    struct Redirection {
        int streamFD = -1;
        int readFD = -1;
    };

    static void endCaptureAtExit();
    void startCapturing();
    void stopCapturing();
    static Redirection redirect(int streamFD, int savedFD);
    static void restore(const Redirection& redirection, int savedFD);
    void readUntilDrained(Redirection out, Redirection err, int wakeFD);
    void processData(const std::string& chunk);
    void recordLogEvent(std::shared_ptr<const ZTLogEvent> event);

    std::shared_ptr<zentari::platform::DispatchQueue> callbackQueue_;
    mutable std::mutex callbackMutex_;
    LogCallback logCallback_;

    // Guarded by the process-wide capture lock.
    Redirection stdout_;
    Redirection stderr_;
    int wakeWriteFD_ = -1;
    std::thread reader_;
};
