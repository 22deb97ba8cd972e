#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

// Work on large inputs split over a few threads. Only work whose result
// does not depend on how it is split goes here: reading a file's parts,
// finding line feeds, parsing lines, taking roots. Sums stay in one thread,
// in input order.
namespace parallel {

// How many threads are worth starting for this many bytes or lines: one per
// `grain` of them, at most as many as the machine runs at once and never more
// than eight, past which reading memory, not computing, sets the pace.
inline std::size_t partsFor(std::size_t amount, std::size_t grain) {
    const std::size_t machine = std::max(1u, std::thread::hardware_concurrency());
    return std::clamp<std::size_t>(amount / grain, 1, std::min<std::size_t>(machine, 8));
}

// The part-th of parts pieces of [0, size): each size / parts long, the last
// taking what remains.
struct Piece {
    std::size_t begin;
    std::size_t end;
};
inline Piece pieceOf(std::size_t size, std::size_t parts, std::size_t part) {
    const std::size_t length = size / parts;
    return {length * part, part + 1 == parts ? size : length * (part + 1)};
}

// Runs work(part) for every part from 0 to parts - 1 at once, part 0 on the
// calling thread, and returns when all have returned. The first exception
// any part throws is thrown again here, after all have finished. Either
// every part runs or none does: when the threads cannot all be started, the
// ones started leave without running their parts and std::system_error is
// thrown, so that parts which wait for each other never wait for one that
// does not run.
template <class Work>
void run(std::size_t parts, const Work& work) {
    enum class Start { waiting, go, abandon };
    std::atomic<Start> start{Start::waiting};
    std::exception_ptr failure;
    std::mutex failureMutex;
    const auto guarded = [&](std::size_t part) {
        try {
            work(part);
        } catch (...) {
            const std::lock_guard lock(failureMutex);
            if (!failure) failure = std::current_exception();
        }
    };
    const auto worker = [&](std::size_t part) {
        start.wait(Start::waiting);
        if (start.load() == Start::go) guarded(part);
    };
    {
        std::vector<std::jthread> threads;
        try {
            threads.reserve(parts > 0 ? parts - 1 : 0);
            for (std::size_t part = 1; part < parts; ++part) threads.emplace_back(worker, part);
        } catch (...) {
            start.store(Start::abandon);
            start.notify_all();
            throw;
        }
        start.store(Start::go);
        start.notify_all();
        if (parts > 0) guarded(0);
    }
    if (failure) std::rethrow_exception(failure);
}

// The same for parts that do not wait for each other: when threads cannot be
// started, the parts run one after the other on the calling thread instead.
template <class Work>
void forEachPart(std::size_t parts, const Work& work) {
    try {
        run(parts, work);
        return;
    } catch (const std::system_error&) {
    }
    for (std::size_t part = 0; part < parts; ++part) work(part);
}

}  // namespace parallel
