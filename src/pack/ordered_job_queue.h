// Jobs run on worker threads and come back in the order they were
// submitted, so the caller writes results one after another as if it had
// run them itself. Each worker has a runner of its own, called only on its
// thread, which may therefore hold state (a packer) without locks.
//
//   OrderedJobQueue<Job> jobs;
//   for each worker: jobs.addWorker([state](Job& job) { ... });
//   jobs.submit(std::move(job)); ...
//   while (std::unique_ptr<Job> done = jobs.takeNext()) write(*done);
//
// A worker takes the oldest job nobody has started. The queue holds what
// was submitted and not taken; the caller bounds it (takeDone waits once
// more than a given number are queued), which bounds the memory.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

template <class Job>
class OrderedJobQueue {
 public:
  using Runner = std::function<void(Job&)>;

  OrderedJobQueue() = default;
  ~OrderedJobQueue() { stop(); }
  OrderedJobQueue(const OrderedJobQueue&) = delete;
  OrderedJobQueue& operator=(const OrderedJobQueue&) = delete;

  void addWorker(Runner runner) {
    threads_.emplace_back([this, runner = std::move(runner)] { work(runner); });
  }
  size_t workers() const { return threads_.size(); }

  void submit(std::unique_ptr<Job> job) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      slots_.emplace_back();
      slots_.back().job = std::move(job);
    }
    jobReady_.notify_one();
  }

  // The oldest job once it has run; null when nothing is queued. What a
  // runner threw is thrown here, in its job's turn.
  std::unique_ptr<Job> takeNext() { return take(0, true); }
  // The oldest job if it has run; while more than `keep` jobs are queued,
  // waits for it. Null when it is not done and the queue may stay as it is.
  std::unique_ptr<Job> takeDone(size_t keep) { return take(keep, false); }

  size_t size() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return slots_.size();
  }

  // Jobs being run finish; the others are dropped with the queue.
  void stop() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    jobReady_.notify_all();
    for (std::thread& thread : threads_) thread.join();
    threads_.clear();
  }

 private:
  struct Slot {
    std::unique_ptr<Job> job;
    bool started = false, done = false;
    std::exception_ptr failure;
  };

  std::unique_ptr<Job> take(size_t keep, bool wait) {
    Slot front;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      if (slots_.empty()) return nullptr;
      if (!slots_.front().done) {
        if (!wait && slots_.size() <= keep) return nullptr;
        jobDone_.wait(lock, [this] { return slots_.front().done; });
      }
      front = std::move(slots_.front());
      slots_.pop_front();
    }
    if (front.failure) std::rethrow_exception(front.failure);
    return std::move(front.job);
  }

  void work(const Runner& runner) {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      Slot* slot = nullptr;
      jobReady_.wait(lock, [&] {
        if (stopping_) return true;
        for (Slot& queued : slots_) {
          if (!queued.started) {
            slot = &queued;
            return true;
          }
        }
        return false;
      });
      if (stopping_) return;
      slot->started = true;
      lock.unlock();
      // Only the taker touches a slot once it is done, and slots are taken
      // from the front only when done, so `slot` stays valid (a deque keeps
      // its elements in place when others are added or taken at the ends).
      std::exception_ptr failure;
      try {
        runner(*slot->job);
      } catch (...) {
        failure = std::current_exception();
      }
      lock.lock();
      slot->failure = failure;
      slot->done = true;
      jobDone_.notify_all();
    }
  }

  mutable std::mutex mutex_;
  std::condition_variable jobReady_, jobDone_;
  std::deque<Slot> slots_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};
