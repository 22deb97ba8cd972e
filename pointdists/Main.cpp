#include "pointdists/Main.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <string>
#include <string_view>

#include <unistd.h>

#include "point/Failure.hpp"
#include "point/Retry.hpp"

namespace {

// Standard output in whole pieces of 8192 characters, each written as soon
// as it is complete. What is still held when a failure ends the run is lost.
class PieceWriter {
public:
    void put(std::string_view text) {
        while (!text.empty()) {
            const std::size_t n = std::min(text.size(), piece_.size() - used_);
            std::memcpy(piece_.data() + used_, text.data(), n);
            used_ += n;
            text.remove_prefix(n);
            if (used_ == piece_.size()) flush();
        }
    }

    void flush() {
        std::size_t done = 0;
        while (done < used_) {
            const ssize_t n = write(STDOUT_FILENO, piece_.data() + done, used_ - done);
            if (n < 0) {
                if (retryable(STDOUT_FILENO, POLLOUT)) continue;
                throw Failure(std::string("standard output: ") + std::strerror(errno));
            }
            done += static_cast<std::size_t>(n);
        }
        used_ = 0;
    }

private:
    std::array<char, 8192> piece_{};
    std::size_t used_ = 0;
};

void writeDistances(const PointList& points) {
    PieceWriter out;
    out.put("[");
    auto distances = alldists(points);
    const char* separator = "";
    // The comma goes out before its number is computed: when it completes a
    // piece, that piece is written even if the number then fails.
    for (auto number = distances.begin(); number != distances.end(); ++number) {
        out.put(separator);
        separator = ",";
        char digits[24];
        out.put({digits, std::to_chars(digits, digits + sizeof digits, *number).ptr});
    }
    out.put("]\n");
    out.flush();
}

}  // namespace

int main(int, char** argv) {
    return runProgram(argv[0], [] { writeDistances(readIntPts({})); });
}
