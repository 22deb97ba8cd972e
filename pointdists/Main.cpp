#include "pointdists/Main.hpp"

#include <cstddef>

#include <unistd.h>

#include "point/Failure.hpp"
#include "point/Parallel.hpp"
#include "point/Pipeline.hpp"
#include "pointdists/Write.hpp"

int main(int, char** argv) {
    return runProgram(argv[0], [] {
        const PointList points = readIntPts({});
        // A worker is worth starting for every 2^14 lines, about a millisecond
        // of one thread's work. The thread that writes mostly waits for them,
        // so it does not count against the machine; one worker alone would
        // only do the walk's work on another thread.
        const std::size_t workers = parallel::partsFor(points.size(), std::size_t{1} << 14, pipeline::mostParts - 1);
        writeDistances(points, workers == 1 ? 1 : workers + 1, STDOUT_FILENO);
    });
}
