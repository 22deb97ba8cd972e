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
// finding line feeds, parsing lines, taking roots, sorting, building the
// subtrees of a tree. Sums stay in one thread, in input order.
namespace parallel {

// How many threads are worth starting for this many bytes or lines: one per
// `grain` of them, at most as many as the machine runs at once and never more
// than `most`. Eight by default, past which reading memory, not computing,
// sets the pace; work that mostly computes may ask for more.
inline std::size_t partsFor(std::size_t amount, std::size_t grain, std::size_t most = 8) {
    const std::size_t machine = std::max(1u, std::thread::hardware_concurrency());
    return std::clamp<std::size_t>(amount / grain, 1, std::min<std::size_t>(machine, most));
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

// What run throws when it cannot start its threads: a type of its own, so
// that a caller falling back to one thread never takes the work's own
// failure for it and runs the work again.
struct ThreadsUnavailable : std::system_error {
    using std::system_error::system_error;
};

// Runs work(part) for every part from 0 to parts - 1 at once, part 0 on the
// calling thread, and returns when all have returned. The first exception
// any part throws is thrown again here, after all have finished. Either
// every part runs or none does: when the threads cannot all be started, the
// ones started leave without running their parts and ThreadsUnavailable is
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
        const auto abandon = [&start] {
            start.store(Start::abandon);
            start.notify_all();
        };
        try {
            threads.reserve(parts > 0 ? parts - 1 : 0);
            for (std::size_t part = 1; part < parts; ++part) threads.emplace_back(worker, part);
        } catch (const std::system_error& failure) {
            abandon();
            throw ThreadsUnavailable(failure.code(), failure.what());
        } catch (...) {
            abandon();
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
    } catch (const ThreadsUnavailable&) {
    }
    for (std::size_t part = 0; part < parts; ++part) work(part);
}

// Sorts items as std::sort does, for orders under which items that are
// equivalent are equal, so that the result cannot depend on the split: the
// given number of parts are sorted at once, then merged in pairs, a round at
// a time, with room for a second copy of the items.
template <class Item>
void sortInParts(std::vector<Item>& items, std::size_t parts) {
    const auto at = [&items](std::size_t offset) { return items.begin() + static_cast<std::ptrdiff_t>(offset); };
    // Where the given part begins; past the last part, the end.
    const auto boundary = [&items, parts](std::size_t part) {
        return part >= parts ? items.size() : pieceOf(items.size(), parts, part).begin;
    };
    forEachPart(parts, [&](std::size_t part) { std::sort(at(boundary(part)), at(boundary(part + 1))); });
    if (parts == 1) return;
    std::vector<Item> merged(items.size());
    for (std::size_t width = 1; width < parts; width *= 2) {
        // Runs of width parts each, from part 2 width k on, are merged two by two.
        const std::size_t pairs = (parts + 2 * width - 1) / (2 * width);
        forEachPart(pairs, [&](std::size_t pair) {
            const std::size_t first = boundary(2 * width * pair);
            const std::size_t split = boundary(2 * width * pair + width);
            const std::size_t last = boundary(2 * width * (pair + 1));
            std::merge(at(first), at(split), at(split), at(last),
                       merged.begin() + static_cast<std::ptrdiff_t>(first));
        });
        items.swap(merged);
    }
}

}  // namespace parallel
