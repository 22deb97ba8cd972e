#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include <unistd.h>

#include "point/Failure.hpp"
#include "point/Parallel.hpp"
#include "point/Pipeline.hpp"
#include "point/Point.hpp"
#include "point/Retry.hpp"
#include "pointdists/Main.hpp"

// Writes the result line of alldists(points) to the file descriptor fd: "[",
// the numbers separated by commas, "]" and a line end, in pieces of 8192
// characters, each written as soon as its last character has been produced;
// the comma before a number is produced before the number is computed. The
// work is done in the given number of parts (threads, at least one), with the
// same bytes written and the same failure for every number. A malformed line
// throws Failure(message::noParse) once the pieces completed before its
// number are written; a failed write throws Failure("standard output: " and
// the reason).
inline void writeDistances(const PointList& points, std::size_t parts, int fd);

namespace listing {

// fd in whole pieces of 8192 characters, each written as soon as it is
// complete. What is still held when a failure ends the run is lost.
class PieceWriter {
public:
    explicit PieceWriter(int fd) : fd_(fd) {}

    void put(std::string_view text) {
        while (!text.empty()) {
            // A whole piece of the text goes out as it stands, uncopied.
            const bool direct = used_ == 0 && text.size() >= piece_.size();
            const std::size_t n = std::min(text.size(), piece_.size() - used_);
            if (direct) {
                writeAll(text.data(), n);
            } else {
                std::memcpy(piece_.data() + used_, text.data(), n);
                used_ += n;
                if (used_ == piece_.size()) flush();
            }
            text.remove_prefix(n);
        }
    }

    void flush() {
        writeAll(piece_.data(), used_);
        used_ = 0;
    }

private:
    void writeAll(const char* bytes, std::size_t size) const {
        std::size_t done = 0;
        while (done < size) {
            const ssize_t n = write(fd_, bytes + done, size - done);
            if (n < 0) {
                if (retryable(fd_, POLLOUT)) continue;
                throw Failure(std::string("standard output: ") + std::strerror(errno));
            }
            done += static_cast<std::size_t>(n);
        }
    }

    int fd_;
    std::array<char, 8192> piece_{};
    std::size_t used_ = 0;
};

// The eight decimal digits of x < 10^8, leading zeros included, the first
// in the lowest byte: halves, quarters and eighths split off in all lanes at
// once, each division by 100 or 10 a multiplication and a shift that is exact
// for the lane's range.
inline std::uint64_t eightDigits(std::uint64_t x) {
    std::uint64_t lanes = (x / 10000) | ((x % 10000) << 32);
    std::uint64_t high = ((lanes * 10486) >> 20) & 0x0000007F0000007Fu;
    lanes = high | ((lanes - high * 100) << 16);
    high = ((lanes * 103) >> 10) & 0x000F000F000F000Fu;
    lanes = high | ((lanes - high * 10) << 8);
    return lanes + 0x3030303030303030u;
}

// Stores the eight digits at out and gives the end; trimmed, without their
// leading zeros (all but the last).
inline char* putEight(char* out, std::uint64_t digits, bool trimmed) {
    static_assert(std::endian::native == std::endian::little, "the digits are stored low byte first");
    std::size_t skip = 0;
    if (trimmed) {
        const std::uint64_t zeros = digits ^ 0x3030303030303030u;
        skip = zeros == 0 ? 7 : static_cast<std::size_t>(std::countr_zero(zeros)) / 8;
    }
    const std::uint64_t kept = digits >> (8 * skip);
    std::memcpy(out, &kept, 8);
    return out + 8 - skip;
}

// Writes n in decimal at out, as std::to_chars does, and gives the end. It
// stores up to 20 bytes from out on, some past the end it gives.
inline char* writeNumber(char* out, std::uint64_t n) {
    constexpr std::uint64_t e8 = 100000000;
    if (n < e8) return putEight(out, eightDigits(n), true);
    if (n >= e8 * e8) {
        out = std::to_chars(out, out + 4, n / (e8 * e8)).ptr;
        out = putEight(out, eightDigits(n / e8 % e8), false);
    } else {
        out = putEight(out, eightDigits(n / e8), true);
    }
    return putEight(out, eightDigits(n % e8), false);
}

// One thread, number after number.
inline void putWalking(const PointList& points, PieceWriter& out) {
    auto distances = alldists(points);
    const char* separator = "";
    for (auto number = distances.begin(); number != distances.end(); ++number) {
        out.put(separator);
        separator = ",";
        char digits[20];
        out.put({digits, writeNumber(digits, *number)});
    }
}

// A long list in runs of numbers: workers parse a run's lines and write its
// numbers as text, each with the comma before it; this thread hands the texts
// to the writer in run order.
inline constexpr std::size_t runLength = 4096;

struct RunText {
    std::size_t size;
    char text[runLength * 21];  // a comma and at most 20 digits a number
};

// Number k needs points k and k + 1, parsed afresh since workers share the
// list. It is written only when both parse.
inline bool writeRun(const PointList& points, std::size_t run, RunText& slot) {
    const std::size_t begin = run * runLength;
    const std::size_t end = std::min(points.size() - 1, begin + runLength);
    char* out = slot.text;
    std::optional<Point> previous = points.parseAgain(begin);
    std::size_t k = begin;
    for (; k < end; ++k) {
        if (k != 0) *out++ = ',';
        const std::optional<Point> next = points.parseAgain(k + 1);
        if (!previous || !next) break;
        // Every value is a whole number up to 2^63, held exactly.
        out = writeNumber(out, static_cast<std::uint64_t>(sqrdist(*previous, *next)));
        previous = next;
    }
    slot.size = static_cast<std::size_t>(out - slot.text);
    return k == end;
}

// False, with nothing put, when no threads can be had.
inline bool putInRuns(const PointList& points, std::size_t parts, PieceWriter& out) {
    bool whole = false;
    try {
        whole = pipeline::inOrder<RunText>(
            (points.size() - 1 + runLength - 1) / runLength, parts,
            [&points](std::size_t run, RunText& slot) { return writeRun(points, run, slot); },
            [&out](std::size_t, const RunText& slot) { out.put({slot.text, slot.size}); });
    } catch (const parallel::ThreadsUnavailable&) {
        return false;
    }
    if (!whole) throw Failure(message::noParse);
    return true;
}

}  // namespace listing

inline void writeDistances(const PointList& points, std::size_t parts, int fd) {
    listing::PieceWriter out(fd);
    out.put("[");
    if (parts == 1 || points.size() < 2 || !listing::putInRuns(points, parts, out)) {
        listing::putWalking(points, out);
    }
    out.put("]\n");
    out.flush();
}
