#include "point/PointText.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "point/Failure.hpp"
#include "point/Parallel.hpp"
#include "point/PointTextParts.hpp"
#include "point/Retry.hpp"

namespace {

[[noreturn]] void failReading() {
    throw Failure(std::string("standard input: ") + std::strerror(errno));
}

// Reads the size bytes of the regular file on standard input that start at
// offset into bytes, in the given number of parts at once (from the page
// cache, a file is read far faster by several threads than by one), and
// leaves the file offset after what it read. Gives how many bytes it read:
// fewer if the file shrank meanwhile; none in one part, which leaves the
// file to the reads in turn.
std::size_t readFileParts(char* bytes, std::size_t size, off_t offset, std::size_t parts) {
    if (parts == 1) return 0;
    std::vector<std::size_t> got(parts, 0);
    parallel::forEachPart(parts, [&](std::size_t part) {
        const auto [begin, end] = parallel::pieceOf(size, parts, part);
        std::size_t& done = got[part];
        while (begin + done < end) {
            const ssize_t n = pread(STDIN_FILENO, bytes + begin + done, end - begin - done,
                                    offset + static_cast<off_t>(begin + done));
            if (n == 0) break;
            if (n < 0) {
                if (retryable(STDIN_FILENO, POLLIN)) continue;
                failReading();
            }
            done += static_cast<std::size_t>(n);
        }
    });
    // Only the run of whole parts from the start, and the first short one,
    // are the file as it now is.
    std::size_t total = 0;
    for (std::size_t part = 0; part < parts; ++part) {
        const parallel::Piece piece = parallel::pieceOf(size, parts, part);
        total += got[part];
        if (got[part] != piece.end - piece.begin) break;
    }
    if (lseek(STDIN_FILENO, offset + static_cast<off_t>(total), SEEK_SET) < 0) failReading();
    return total;
}

// Twice the room for text, keeping what it holds.
void grow(PointList::Text& text, std::size_t& capacity) {
    reallocate(text, capacity * 2);
    capacity *= 2;
}

// One read of standard input into [bytes, bytes + room): how many bytes came,
// 0 at its end.
std::size_t readSome(char* bytes, std::size_t room) {
    for (;;) {
        const ssize_t n = read(STDIN_FILENO, bytes, room);
        if (n >= 0) return static_cast<std::size_t>(n);
        if (!retryable(STDIN_FILENO, POLLIN)) failReading();
    }
}

// The rest of standard input, read in turn to its end after the used bytes
// of text, with its line feeds found as each read brings them. Alone, the
// reading thread finds them itself, while the bytes are fresh in its cache.
// Alongside, a second thread follows the reads and finds them (and writes
// their slots), so that the reading thread only copies bytes and keeps up
// with a pipe; the two wait for each other only while the text grows.
class InTurn {
public:
    InTurn(PointList::Text& text, std::size_t& capacity, std::size_t used, PointList::LineIndex& index)
        : text_(text), capacity_(capacity), used_(used), index_(index) {}

    // Gives how many bytes text holds at the end.
    std::size_t alone() {
        aloneUntil(std::numeric_limits<std::size_t>::max());
        return used_;
    }

    // The same with the second thread, or alone when it cannot be started.
    // A short input is read alone: it ends before the thread would start.
    std::size_t alongside() {
        if (aloneUntil(used_ + (std::size_t{1} << 20))) return used_;
        found_ = used_;
        arrived_.store(used_);
        try {
            parallel::run(2, [this](std::size_t part) { part == 0 ? read() : find(); });
        } catch (const parallel::ThreadsUnavailable&) {
            return alone();
        }
        return used_;
    }

private:
    static constexpr std::size_t ended = std::size_t{1} << 63;  // in arrived_, once all is read

    // Reads alone until text holds enough bytes or the input ends; gives
    // whether it ended.
    bool aloneUntil(std::size_t enough) {
        while (used_ < enough) {
            if (used_ == capacity_) grow(text_, capacity_);
            const std::size_t n = readSome(text_.get() + used_, capacity_ - used_);
            if (n == 0) return true;
            index_.add(text_.get(), used_, used_ + n, 1);
            used_ += n;
        }
        return false;
    }

    void read() {
        try {
            for (;;) {
                if (used_ == capacity_) {
                    const std::lock_guard moving(moving_);
                    grow(text_, capacity_);
                }
                const std::size_t n = readSome(text_.get() + used_, capacity_ - used_);
                if (n == 0) break;
                used_ += n;
                arrived_.store(used_, std::memory_order_release);
                arrived_.notify_one();
            }
        } catch (...) {
            announceEnd();
            throw;
        }
        announceEnd();
    }

    // After the last read, or a failed one: the finder finds what came and leaves.
    void announceEnd() {
        arrived_.store(used_ | ended, std::memory_order_release);
        arrived_.notify_one();
    }

    void find() {
        for (;;) {
            const std::size_t arrived = arrived_.load(std::memory_order_acquire);
            const std::size_t end = arrived & ~ended;
            if (end != found_) {
                const std::lock_guard moving(moving_);
                index_.add(text_.get(), found_, end, 1);
                found_ = end;
            } else if ((arrived & ended) != 0) {
                return;
            } else {
                arrived_.wait(arrived, std::memory_order_acquire);
            }
        }
    }

    PointList::Text& text_;
    std::size_t& capacity_;
    std::size_t used_;
    PointList::LineIndex& index_;
    std::size_t found_ = 0;
    std::atomic<std::size_t> arrived_{0};
    std::mutex moving_;  // held while the text is grown, and while it is read for its line feeds
};

// Where standard input stands in a regular file, and how many bytes the file
// holds from there; nothing known of other input.
struct FileRest {
    bool regular = false;
    off_t here = -1;
    std::size_t size = 0;
};

FileRest fileRestOfStandardInput() {
    struct stat status {};
    if (fstat(STDIN_FILENO, &status) != 0 || !S_ISREG(status.st_mode)) return {};
    const off_t here = lseek(STDIN_FILENO, 0, SEEK_CUR);
    if (here < 0 || status.st_size < here) return {true};
    return {true, here, static_cast<std::size_t>(status.st_size - here)};
}

// All of standard input, read in one pass after the given bytes. A regular
// file is read into a buffer of its size, so that the text is held once
// without regrowth; nothing is zero-filled first. What comes in turn, all of
// a pipe's or a terminal's input and what a file gained meanwhile, has its
// line feeds found as each read brings it, while it is fresh in the cache
// and the next bytes are still on their way.
PointList readStandardInput(std::string_view before, FileRest file, std::size_t parts) {
    // One byte beyond a file lets the read that meets the end find room.
    std::size_t capacity = file.size != 0 ? before.size() + file.size + 1 : std::max<std::size_t>(before.size() * 2, 65536);
    auto text = allocateText(capacity);
    std::memcpy(text.get(), before.data(), before.size());
    std::size_t used = before.size();
    if (file.size != 0) used += readFileParts(text.get() + used, file.size, file.here, parts);
    // A file's bytes are found in parts; for other input the parts mean the
    // second thread, and only the lines already read come before it.
    PointList::LineIndex index;
    index.add(text.get(), 0, used, file.regular ? parts : 1);
    InTurn rest(text, capacity, used, index);
    used = parts > 1 && !file.regular ? rest.alongside() : rest.alone();
    return PointList(std::move(text), used, std::move(index));
}

std::string joinedBackwards(const std::vector<std::string>& lines) {
    std::string text;
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
        text += *line;
        text += '\n';
    }
    return text;
}

}  // namespace

PointList readPointText(const std::vector<std::string>& linesAlreadyRead, std::size_t parts) {
    return readStandardInput(joinedBackwards(linesAlreadyRead), fileRestOfStandardInput(), parts);
}

PointList readPointText(const std::vector<std::string>& linesAlreadyRead) {
    const std::string before = joinedBackwards(linesAlreadyRead);
    const FileRest file = fileRestOfStandardInput();
    // Parts pay for a large regular file; other input, however long, comes
    // in turn with its line feeds found alongside.
    const std::size_t amount = file.regular ? before.size() + file.size : std::numeric_limits<std::size_t>::max();
    return readStandardInput(before, file, parallel::partsFor(amount, std::size_t{8} << 20));
}
