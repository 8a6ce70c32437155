#include "engine/net/off_frame.hpp"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace engine {

namespace {

std::atomic<int> pending{0};
std::mutex finishedMutex;
std::condition_variable finishedWake;

void Run(const std::function<void()>& work) {
    try {
        work();
    } catch (...) {
        // The work reports its own outcome; an escaping exception only ends it.
    }
    {
        std::lock_guard lock(finishedMutex);
        pending.fetch_sub(1);
    }
    finishedWake.notify_all();
}

#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)

void Enqueue(std::function<void()> work) {
    Run(work);
}

#else

// One worker for the process, started with the first piece of work; it finishes its queue and
// stops when the process ends.
class Worker {
  public:
    Worker() : thread_([this] { Loop(); }) {}
    ~Worker() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    void Add(std::function<void()> work) {
        {
            std::lock_guard lock(mutex_);
            queue_.push_back(std::move(work));
        }
        wake_.notify_one();
    }

  private:
    void Loop() {
        for (;;) {
            std::function<void()> work;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
                if (queue_.empty()) return;
                work = std::move(queue_.front());
                queue_.pop_front();
            }
            Run(work);
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()> > queue_;
    bool stopping_ = false;
    std::thread thread_;  // last: it starts once the rest is in place
};

void Enqueue(std::function<void()> work) {
    static Worker worker;
    worker.Add(std::move(work));
}

#endif

}  // namespace

void RunOffFrame(std::function<void()> work) {
    pending.fetch_add(1);
    Enqueue(std::move(work));
}

int OffFrameWorkPending() {
    return pending.load();
}

void WaitForOffFrameWork(int milliseconds) {
    std::unique_lock lock(finishedMutex);
    const int before = pending.load();
    if (before == 0) return;
    finishedWake.wait_for(lock, std::chrono::milliseconds(milliseconds),
                          [before] { return pending.load() < before; });
}

}  // namespace engine
