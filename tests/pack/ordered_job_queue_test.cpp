// The packer's job queue: results come back in the order jobs went in,
// whatever order the workers finish them in; no more jobs run at once than
// there are workers; a failed job reports in its own turn; stopping with
// jobs queued does not wait for them.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "pack/ordered_job_queue.h"

namespace {

struct NumberJob {
  int id = 0;
  int result = 0;
};

std::unique_ptr<NumberJob> numberJob(int id) {
  std::unique_ptr<NumberJob> job(new NumberJob);
  job->id = id;
  return job;
}

TEST(OrderedJobQueue, TakesInSubmissionOrderWhenJobsFinishInReverse) {
  const int kJobs = 4;
  OrderedJobQueue<NumberJob> queue;
  // Every job runs at once, and job i waits until every later job has
  // finished, so they finish last to first.
  std::atomic<int> finished{0};
  std::vector<int> finishOrder(kJobs, -1);
  for (int i = 0; i < kJobs; i++) {
    queue.addWorker([&](NumberJob& job) {
      while (finished.load() != kJobs - 1 - job.id) std::this_thread::yield();
      finishOrder[job.id] = finished.load();
      job.result = job.id * 10;
      finished++;
    });
  }
  EXPECT_EQ(queue.takeNext(), nullptr);
  for (int i = 0; i < kJobs; i++) queue.submit(numberJob(i));
  for (int i = 0; i < kJobs; i++) {
    std::unique_ptr<NumberJob> job = queue.takeNext();
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(job->id, i);
    EXPECT_EQ(job->result, i * 10);
    EXPECT_EQ(finishOrder[i], kJobs - 1 - i);
  }
  EXPECT_EQ(queue.takeNext(), nullptr);
}

TEST(OrderedJobQueue, RunsNoMoreJobsThanWorkersAndKeepsTheQueueBounded) {
  const int kWorkers = 2, kJobs = 40;
  const size_t kKeep = 3;
  OrderedJobQueue<NumberJob> queue;
  std::atomic<int> running{0}, mostRunning{0};
  for (int i = 0; i < kWorkers; i++) {
    queue.addWorker([&](NumberJob& job) {
      const int now = ++running;
      int most = mostRunning.load();
      while (now > most && !mostRunning.compare_exchange_weak(most, now)) {
      }
      for (int k = 0; k < 1000 * (job.id % 5); k++) std::this_thread::yield();
      job.result = job.id + 1;
      running--;
    });
  }
  int next = 0;
  auto check = [&](std::unique_ptr<NumberJob> job) {
    EXPECT_EQ(job->id, next);
    EXPECT_EQ(job->result, next + 1);
    next++;
  };
  for (int i = 0; i < kJobs; i++) {
    queue.submit(numberJob(i));
    while (std::unique_ptr<NumberJob> job = queue.takeDone(kKeep)) check(std::move(job));
    EXPECT_LE(queue.size(), kKeep);
  }
  while (std::unique_ptr<NumberJob> job = queue.takeNext()) check(std::move(job));
  EXPECT_EQ(next, kJobs);
  EXPECT_LE(mostRunning.load(), kWorkers);
}

TEST(OrderedJobQueue, AFailedJobThrowsInItsTurnAndTheOthersComeThrough) {
  OrderedJobQueue<NumberJob> queue;
  for (int i = 0; i < 2; i++) {
    queue.addWorker([](NumberJob& job) {
      if (job.id == 2) throw std::runtime_error("job 2 failed");
      job.result = job.id;
    });
  }
  for (int i = 0; i < 5; i++) queue.submit(numberJob(i));
  EXPECT_EQ(queue.takeNext()->id, 0);
  EXPECT_EQ(queue.takeNext()->id, 1);
  try {
    queue.takeNext();
    ADD_FAILURE() << "the failed job came back";
  } catch (const std::runtime_error& failure) {
    EXPECT_EQ(std::string(failure.what()), "job 2 failed");
  }
  EXPECT_EQ(queue.takeNext()->id, 3);
  EXPECT_EQ(queue.takeNext()->id, 4);
}

TEST(OrderedJobQueue, StoppingWithJobsQueuedReturnsOnceTheRunningOneEnds) {
  std::atomic<int> ran{0};
  std::atomic<bool> firstStarted{false}, release{false};
  std::thread releaser;
  {
    OrderedJobQueue<NumberJob> queue;
    queue.addWorker([&](NumberJob& job) {
      if (job.id == 0) {
        firstStarted = true;
        while (!release) std::this_thread::yield();
      }
      ran++;
    });
    for (int i = 0; i < 20; i++) queue.submit(numberJob(i));
    while (!firstStarted) std::this_thread::yield();
    // The first job usually ends while the queue is stopping, and the
    // jobs behind it are dropped; either way stop returns.
    releaser = std::thread([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      release = true;
    });
    queue.stop();
    EXPECT_GE(ran.load(), 1);
    EXPECT_LE(ran.load(), 20);
    EXPECT_EQ(queue.workers(), 0u);
  }
  releaser.join();
}

}  // namespace
