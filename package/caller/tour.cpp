// Reads point text on standard input and writes the insertion tour through
// the points as point text.
#include <cstdio>
#include <string>

#include "grow/Insertion.hpp"
#include "point/Failure.hpp"
#include "point/Point.hpp"

int main(int, char** argv) {
    return runProgram(argv[0], [] {
        const std::string text = showPoints(Insertion::insertion(readAll(readIntPts({}))));
        std::fwrite(text.data(), 1, text.size(), stdout);
    });
}
