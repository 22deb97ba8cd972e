#include "pointdists/Main.hpp"

#include <cstddef>

#include <unistd.h>

#include "point/Failure.hpp"
#include "point/Parallel.hpp"
#include "pointdists/Write.hpp"

int main(int, char** argv) {
    return runProgram(argv[0], [] {
        const PointList points = readIntPts({});
        writeDistances(points, parallel::partsFor(points.size(), std::size_t{1} << 18), STDOUT_FILENO);
    });
}
