#include "point/PointText.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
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
// offset into bytes, a large file in parts at once (from the page cache, a
// file is read far faster by several threads than by one), and leaves the
// file offset after what it read. Gives how many bytes it read: fewer if the
// file shrank meanwhile.
std::size_t readFileParts(char* bytes, std::size_t size, off_t offset) {
    const std::size_t parts = parallel::partsFor(size, std::size_t{8} << 20);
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

// All of standard input, read in one pass after the given bytes. A regular
// file is read into a buffer of its size, so that the text is held once
// without regrowth; nothing is zero-filled first.
PointList readStandardInput(std::string_view before) {
    std::size_t capacity = std::max<std::size_t>(before.size() * 2, 65536);
    struct stat status {};
    off_t here = -1;
    std::size_t fileRest = 0;
    if (fstat(STDIN_FILENO, &status) == 0 && S_ISREG(status.st_mode)) {
        here = lseek(STDIN_FILENO, 0, SEEK_CUR);
        // One byte beyond the file lets the read that meets the end find room.
        if (here >= 0 && status.st_size >= here) {
            fileRest = static_cast<std::size_t>(status.st_size - here);
            capacity = before.size() + fileRest + 1;
        }
    }
    auto text = allocateText(capacity);
    std::memcpy(text.get(), before.data(), before.size());
    std::size_t used = before.size();
    if (fileRest != 0) used += readFileParts(text.get() + used, fileRest, here);
    // Whatever is left, all of it from a pipe or a terminal, and from a file
    // what it gained since: read in turn to the end.
    for (;;) {
        if (used == capacity) {
            char* const larger = static_cast<char*>(std::realloc(text.get(), capacity * 2));
            if (larger == nullptr) throw std::bad_alloc();
            static_cast<void>(text.release());
            text.reset(larger);
            capacity *= 2;
        }
        const ssize_t n = read(STDIN_FILENO, text.get() + used, capacity - used);
        if (n == 0) break;
        if (n < 0) {
            if (retryable(STDIN_FILENO, POLLIN)) continue;
            failReading();
        }
        used += static_cast<std::size_t>(n);
    }
    return PointList(std::move(text), used);
}

}  // namespace

PointList readPointText(const std::vector<std::string>& linesAlreadyRead) {
    std::string text;
    for (auto line = linesAlreadyRead.rbegin(); line != linesAlreadyRead.rend(); ++line) {
        text += *line;
        text += '\n';
    }
    return readStandardInput(text);
}
