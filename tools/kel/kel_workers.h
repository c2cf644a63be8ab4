// The worker threads of the commands that share a run of days out among themselves
// (backtest, tomorrow).  Each worker takes days until none are left, so any number of
// workers does the whole work: a thread the system refuses to start (a limit on the
// user's processes, say) leaves its share to those that started, or to the calling thread
// when none did.  What a worker throws is carried out to the caller once every worker
// has ended, where the program's edge reports it (common/host/guarded_main.h), instead of
// ending the program on the spot.
#pragma once

#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

// Runs work() on up to jobs threads; while any runs, the calling thread calls tick()
// every tick_every (a progress line, say).  It returns as soon as the last worker has
// ended, not at the next tick.
template <typename Work, typename Tick>
void run_workers(int jobs, const Work& work, const Tick& tick, std::chrono::milliseconds tick_every) {
    std::exception_ptr failure;
    std::mutex lock;
    std::condition_variable ended;
    int running = 0;
    const auto guarded = [&] {
        try {
            work();
        } catch (...) {
            const std::lock_guard<std::mutex> hold(lock);
            if (!failure) failure = std::current_exception();
        }
        const std::lock_guard<std::mutex> hold(lock);
        if (--running == 0) ended.notify_all();
    };
    std::vector<std::thread> workers;
    workers.reserve(static_cast<size_t>(jobs > 0 ? jobs : 1));
    for (int n = 0; n < jobs; ++n) {
        {
            const std::lock_guard<std::mutex> hold(lock);
            ++running;
        }
        try {
            workers.emplace_back(guarded);
        } catch (const std::system_error&) {
            const std::lock_guard<std::mutex> hold(lock);
            --running;
            break;
        }
    }
    if (workers.empty()) {
        {
            const std::lock_guard<std::mutex> hold(lock);
            ++running;
        }
        guarded();
    }
    for (;;) {
        tick();
        std::unique_lock<std::mutex> hold(lock);
        if (ended.wait_for(hold, tick_every, [&] { return running == 0; })) break;
    }
    for (std::thread& t : workers) t.join();
    if (failure) std::rethrow_exception(failure);
}

template <typename Work>
void run_workers(int jobs, const Work& work) {
    run_workers(jobs, work, [] {}, std::chrono::milliseconds(100));
}
