/*
 * Runs jobs on a pool of threads that all serve one asio io_context. Work enters through
 * asio::post or a timer's completion handler, and a worker waiting in io.run() picks it up, so
 * with several workers different jobs can run at the same time. The work guard keeps run() from
 * returning while there is nothing to do; stop() lifts it, ends the loop and joins the threads.
 */
#include "core/runtime.h"

#include <asio.hpp>

#include <thread>
#include <vector>

namespace mv {

struct Runtime::Impl {
  asio::io_context io;
  asio::executor_work_guard<asio::io_context::executor_type> guard{io.get_executor()};
  std::vector<std::thread> threads;
};

Runtime::Runtime(std::size_t threads) : impl_(std::make_unique<Impl>()) {
  for (std::size_t i = 0; i < threads; ++i) {
    impl_->threads.emplace_back([this] { impl_->io.run(); });
  }
}

Runtime::~Runtime() { stop(); }

void Runtime::stop() {
  impl_->guard.reset();
  // Does not drain the queue: a job already running is finished and joined below, but jobs still
  // waiting are not started.
  impl_->io.stop();
  for (auto& t : impl_->threads) {
    if (t.joinable()) t.join();
  }
  impl_->threads.clear();
}

void Runtime::spawn(std::function<void()> job) { asio::post(impl_->io, std::move(job)); }

void Runtime::spawn_after(std::chrono::milliseconds delay, std::function<void()> job) {
  auto timer = std::make_shared<asio::steady_timer>(impl_->io, delay);
  // The handler shares ownership of the timer. Otherwise the timer would be destroyed when
  // spawn_after returns, which cancels the wait, and the job would not run.
  timer->async_wait([timer, job = std::move(job)](const asio::error_code& ec) {
    if (!ec) job();
  });
}

namespace {

struct Periodic : std::enable_shared_from_this<Periodic> {
  Periodic(asio::io_context& io, std::chrono::milliseconds p, std::function<bool()> j)
      : timer(io), period(p), job(std::move(j)) {}

  // The next wait is armed only after the job returns, so runs of one job do not overlap. The
  // pending handler keeps the object alive; once the job returns false, no new handler holds it
  // and it is freed.
  void run() {
    if (!job()) return;
    deadline += period;
    timer.expires_at(deadline);
    timer.async_wait([self = shared_from_this()](const asio::error_code& ec) {
      if (!ec) self->run();
    });
  }

  asio::steady_timer timer;
  std::chrono::milliseconds period;
  std::function<bool()> job;
  std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::now();
};

}  // namespace

void Runtime::every(std::chrono::milliseconds period, std::function<bool()> job) {
  auto p = std::make_shared<Periodic>(impl_->io, period, std::move(job));
  asio::post(impl_->io, [p] { p->run(); });
}

}  // namespace mv
