#include "engine/net/picture_decoder.hpp"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <new>
#include <thread>

#include "engine/net/png.hpp"

namespace engine {

namespace {

std::mutex& ReadyMutex() {
    static std::mutex mutex;
    return mutex;
}

std::condition_variable& ReadyWake() {
    static std::condition_variable wake;
    return wake;
}

void Decode(PictureDecoder::Job& job) {
    try {
        job.texture = DecodePng(job.bytes, job.name, job.maxSide, &job.error);
    } catch (const std::bad_alloc&) {
        job.texture = nullptr;
        job.error = "out of memory";
    }
    job.bytes.clear();
    job.bytes.shrink_to_fit();
    {
        std::lock_guard lock(ReadyMutex());
        job.ready.store(true, std::memory_order_release);
    }
    ReadyWake().notify_all();
}

#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)

void Enqueue(std::shared_ptr<PictureDecoder::Job> job) {
    Decode(*job);
}

#else

// One worker for the process, started with the first picture; it finishes its queue and stops
// when the process ends.
class Worker {
  public:
    Worker() : thread_([this] { Run(); }) {}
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

    void Add(std::shared_ptr<PictureDecoder::Job> job) {
        {
            std::lock_guard lock(mutex_);
            queue_.push_back(std::move(job));
        }
        wake_.notify_one();
    }

  private:
    void Run() {
        for (;;) {
            std::shared_ptr<PictureDecoder::Job> job;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
                if (queue_.empty()) return;
                job = std::move(queue_.front());
                queue_.pop_front();
            }
            Decode(*job);
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::shared_ptr<PictureDecoder::Job> > queue_;
    bool stopping_ = false;
    std::thread thread_;  // last: it starts once the rest is in place
};

void Enqueue(std::shared_ptr<PictureDecoder::Job> job) {
    static Worker worker;
    worker.Add(std::move(job));
}

#endif

}  // namespace

std::shared_ptr<PictureDecoder::Job> PictureDecoder::Submit(std::string bytes, std::string name,
                                                            int maxSide) {
    auto job = std::make_shared<Job>();
    job->bytes = std::move(bytes);
    job->name = std::move(name);
    job->maxSide = maxSide;
    Enqueue(job);
    return job;
}

bool PictureDecoder::WaitUntilReady(const Job& job, int milliseconds) {
    std::unique_lock lock(ReadyMutex());
    return ReadyWake().wait_for(lock, std::chrono::milliseconds(milliseconds),
                                [&] { return job.ready.load(std::memory_order_acquire); });
}

}  // namespace engine
