#include "platform/dispatch/IoContextThread.h"

#include <pthread.h>

namespace zentari::platform {

IoContextThread::IoContextThread(const std::string& threadName)
    : context_(std::make_shared<boost::asio::io_context>(1)),
      work_(boost::asio::make_work_guard(*context_)),
      thread_([context = context_, threadName] { run(context, threadName); })
{
}

IoContextThread::~IoContextThread()
{
    work_.reset();
    context_->stop();
    if (thread_.get_id() == std::this_thread::get_id())
        thread_.detach();
    else
        thread_.join();
}

IoContextThread& IoContextThread::shared()
{
    static auto* io = new IoContextThread("zt-dispatch-io");
    return *io;
}

void IoContextThread::run(const std::shared_ptr<boost::asio::io_context>& context, const std::string& threadName)
{
    pthread_setname_np(pthread_self(), threadName.substr(0, 15).c_str());
    // A handler that throws must not end the thread that every other handler relies on.
    while (!context->stopped()) {
        try {
            context->run();
        } catch (...) {
        }
    }
}

}  // namespace zentari::platform
