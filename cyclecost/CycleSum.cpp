#include "cyclecost/CycleSum.hpp"

#include <atomic>
#include <cstddef>
#include <limits>
#include <memory>
#include <optional>

#include "point/Extended.hpp"
#include "point/Failure.hpp"
#include "point/Parallel.hpp"
#include "point/Point.hpp"

namespace {

// The walk keeps the previous point and the sum, nothing else; the sum is
// never regrouped, since another order can change its last bit.
double walk(const PointList& points) {
    const Point first = points[0];
    Point previous = first;
    double sum = 0.0;
    for (std::size_t i = 1; i < points.size(); ++i) {
        const Point point = points[i];
        sum = extended::add(dist(previous, point), sum);
        previous = point;
    }
    return extended::add(dist(previous, first), sum);
}

// The same sum for a long list, with the parsing and the roots, most of the
// work, done by other threads. Edge k runs from point k to point k + 1, the
// last one back to the first. Workers take runs of edges in turn and leave
// their roots in one of a ring of buffers; this thread adds them in edge
// order as each buffer fills, so the sum is the walk's to the last bit. A
// worker waits while the buffer of its run still holds roots not yet added,
// so the roots held at any time stay a few buffers' worth.
class RootPipeline {
public:
    RootPipeline(const PointList& points, std::size_t workers)
        : points_(points),
          runs_((points.size() + runLength - 1) / runLength),
          buffers_(2 * workers + 2),
          ring_(std::make_unique<Buffer[]>(buffers_)) {}

    // Part 0 adds, the others take roots.
    void work(std::size_t part) {
        if (part == 0) {
            add();
        } else {
            takeRoots();
        }
    }

    double sum() const { return sum_; }

private:
    static constexpr std::size_t runLength = 4096;
    static constexpr std::size_t stopped = std::numeric_limits<std::size_t>::max() / 2;

    struct Buffer {
        std::atomic<std::size_t> holds{0};  // 1 + the run whose roots it holds, 0 before any
        bool failed = false;                // a line of the run is not point text
        double roots[runLength];
    };

    std::optional<Point> point(std::size_t i) const {
        return parsePoint(points_.line(i == points_.size() ? 0 : i));
    }

    void takeRoots() {
        for (;;) {
            const std::size_t run = nextRun_.fetch_add(1);
            if (run >= runs_) return;
            // The buffer is free once the run that used it before is added.
            for (std::size_t added = added_.load(std::memory_order_acquire); run >= added + buffers_;
                 added = added_.load(std::memory_order_acquire)) {
                added_.wait(added, std::memory_order_acquire);
            }
            if (added_.load(std::memory_order_acquire) == stopped) return;
            Buffer& buffer = ring_[run % buffers_];
            const std::size_t begin = run * runLength;
            const std::size_t end = std::min(points_.size(), begin + runLength);
            std::optional<Point> previous = point(begin);
            for (std::size_t edge = begin; previous && edge < end; ++edge) {
                const std::optional<Point> next = point(edge + 1);
                if (next) buffer.roots[edge - begin] = dist(*previous, *next);
                previous = next;
            }
            buffer.failed = !previous;
            buffer.holds.store(run + 1, std::memory_order_release);
            buffer.holds.notify_all();
        }
    }

    void add() {
        for (std::size_t run = 0; run < runs_; ++run) {
            Buffer& buffer = ring_[run % buffers_];
            for (std::size_t holds = buffer.holds.load(std::memory_order_acquire); holds != run + 1;
                 holds = buffer.holds.load(std::memory_order_acquire)) {
                buffer.holds.wait(holds, std::memory_order_acquire);
            }
            if (buffer.failed) {
                // The workers leave at their next wait or run.
                nextRun_.store(runs_);
                added_.store(stopped, std::memory_order_release);
                added_.notify_all();
                throw Failure(message::noParse);
            }
            const std::size_t edges = std::min(runLength, points_.size() - run * runLength);
            for (std::size_t k = 0; k < edges; ++k) sum_ = extended::add(buffer.roots[k], sum_);
            added_.store(run + 1, std::memory_order_release);
            added_.notify_all();
        }
    }

    const PointList& points_;
    const std::size_t runs_;
    const std::size_t buffers_;
    std::unique_ptr<Buffer[]> ring_;
    std::atomic<std::size_t> nextRun_{0};
    std::atomic<std::size_t> added_{0};
    double sum_ = 0.0;
};

}  // namespace

double cyclesum(const PointList& points) {
    if (points.empty()) throw Failure(message::cyclesumEmpty);
    const std::size_t parts = parallel::partsFor(points.size(), std::size_t{1} << 18);
    if (parts == 1) return walk(points);
    RootPipeline pipeline(points, parts - 1);
    try {
        parallel::run(parts, [&pipeline](std::size_t part) { pipeline.work(part); });
    } catch (const parallel::ThreadsUnavailable&) {
        return walk(points);  // no threads to be had
    }
    return pipeline.sum();
}
