#pragma once

#include <atomic>
#include <cstddef>
#include <exception>
#include <limits>
#include <memory>

#include "point/Parallel.hpp"

// A long job in order on several threads: workers make its runs side by side
// (parse a run of lines, compute what they give), one thread takes the runs
// in input order (adds them up, writes them out). A run waits in one slot of
// a small ring until it is taken, so the runs held at any time stay a few.
namespace pipeline {

// The most threads worth starting for a pipeline: parsing lines and working
// out their numbers is computing, not reading memory, so threads beyond the
// reader's eight keep paying, up to what the machine runs at once.
inline constexpr std::size_t mostParts = 16;

// Makes runs 0 to runs - 1 on parts - 1 worker threads and takes them in run
// order on the calling thread; in one part, it makes and takes each run in
// turn itself. A worker takes the next run that no other has, waits until a
// slot is free and calls make(run, slot): it fills the Slot and gives false
// when the run fails; should it throw, the run counts as failed and its
// exception is thrown once the runs before it are taken. The calling thread calls take(run, slot) for each run in order once
// its slot is filled, a failed run's too, with what it holds up to the
// failure. After a failed run has been taken, or when take throws, nothing
// further is made or taken. Gives whether every run succeeded and throws
// what take throws; throws parallel::ThreadsUnavailable, before any run is
// made, when the threads cannot be started.
template <class Slot, class Make, class Take>
bool inOrder(std::size_t runs, std::size_t parts, const Make& make, const Take& take);

namespace detail {

template <class Slot>
class Ring {
public:
    Ring(std::size_t runs, std::size_t workers)
        : runs_(runs), size_(2 * workers + 2), slots_(std::make_unique_for_overwrite<Held[]>(size_)) {}

    template <class Make>
    void make(const Make& make) {
        for (;;) {
            const std::size_t run = next_.fetch_add(1);
            if (run >= runs_) return;
            // The slot is free once the run that used it before is taken.
            std::size_t taken = taken_.load(std::memory_order_acquire);
            for (; run >= taken + size_; taken = taken_.load(std::memory_order_acquire)) {
                taken_.wait(taken, std::memory_order_acquire);
            }
            if (taken == stopped) return;
            Held& held = slots_[run % size_];
            try {
                held.failed = !make(run, held.slot);
            } catch (...) {
                held.failed = true;
                held.error = std::current_exception();
            }
            held.holds.store(run + 1, std::memory_order_release);
            held.holds.notify_all();
        }
    }

    template <class Take>
    bool take(const Take& take) {
        try {
            for (std::size_t run = 0; run < runs_; ++run) {
                const Held& held = slots_[run % size_];
                for (std::size_t holds = held.holds.load(std::memory_order_acquire); holds != run + 1;
                     holds = held.holds.load(std::memory_order_acquire)) {
                    held.holds.wait(holds, std::memory_order_acquire);
                }
                if (held.error) std::rethrow_exception(held.error);
                take(run, held.slot);
                if (held.failed) {
                    stop();
                    return false;
                }
                taken_.store(run + 1, std::memory_order_release);
                taken_.notify_all();
            }
        } catch (...) {
            stop();
            throw;
        }
        return true;
    }

private:
    static constexpr std::size_t stopped = std::numeric_limits<std::size_t>::max() / 2;

    struct Held {
        std::atomic<std::size_t> holds{0};  // 1 + the run it holds, 0 before any
        bool failed = false;
        std::exception_ptr error;  // what make threw, if it did
        Slot slot;
    };

    // The workers leave at their next run or wait.
    void stop() {
        next_.store(runs_);
        taken_.store(stopped, std::memory_order_release);
        taken_.notify_all();
    }

    const std::size_t runs_;
    const std::size_t size_;
    std::unique_ptr<Held[]> slots_;
    std::atomic<std::size_t> next_{0};
    std::atomic<std::size_t> taken_{0};
};

}  // namespace detail

template <class Slot, class Make, class Take>
bool inOrder(std::size_t runs, std::size_t parts, const Make& make, const Take& take) {
    if (parts < 2) {
        const auto slot = std::make_unique_for_overwrite<Slot>();
        for (std::size_t run = 0; run < runs; ++run) {
            const bool made = make(run, *slot);
            take(run, *slot);
            if (!made) return false;
        }
        return true;
    }
    detail::Ring<Slot> ring(runs, parts - 1);
    bool whole = true;
    parallel::run(parts, [&](std::size_t part) {
        if (part == 0) {
            whole = ring.take(take);
        } else {
            ring.make(make);
        }
    });
    return whole;
}

}  // namespace pipeline
