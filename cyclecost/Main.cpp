#include <cstdio>
#include <string>

#include "cyclecost/CycleSum.hpp"
#include "cyclecost/DoubleText.hpp"
#include "point/Failure.hpp"
#include "point/Point.hpp"

int main(int, char** argv) {
    return runProgram(argv[0], [] {
        const PointList points = readIntPts({});
        // Formed from the finished sum only, so a failure leaves stdout empty.
        const std::string line = doubleText(cyclesum(points)) + '\n';
        std::fwrite(line.data(), 1, line.size(), stdout);
    });
}
