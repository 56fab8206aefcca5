#pragma once

#include <memory>
#include <string>
#include <thread>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

namespace zentari::platform {

// An Asio io_context with one thread of its own that runs it until the object goes. Socket clients
// run their I/O here and hand their callbacks to a serial DispatchQueue, so no callback of theirs runs
// on this thread. The steady dispatch clock keeps its alarms on the shared instance.
class IoContextThread {
public:
    explicit IoContextThread(const std::string& threadName);
    // Stops the context and waits for its thread; handlers not yet run are destroyed unrun. From a
    // handler of its own, it stops without waiting and the thread ends when that handler returns.
    // Like any io_context, it must not go while another thread is still inside a post to it.
    ~IoContextThread();
    IoContextThread(const IoContextThread&) = delete;
    IoContextThread& operator=(const IoContextThread&) = delete;

    boost::asio::io_context& context() { return *context_; }
    boost::asio::io_context::executor_type executor() { return context_->get_executor(); }
    bool runsInThisThread() const { return context_->get_executor().running_in_this_thread(); }

    // The process's I/O thread, made on first use and never torn down.
    static IoContextThread& shared();

private:
    static void run(const std::shared_ptr<boost::asio::io_context>& context, const std::string& threadName);

    std::shared_ptr<boost::asio::io_context> context_;
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work_;
    std::thread thread_;
};

}  // namespace zentari::platform
