#include "point/PointText.hpp"

#include <algorithm>
#include <bit>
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
#include "point/Retry.hpp"

namespace {

// A token reader over one line. The grammar is flat enough that counters do
// the work of a recursive descent: a coordinate is a run of "(" and "-"
// tokens, a literal, and as many ")" as it opened, so nesting costs no stack.
class Cursor {
public:
    Cursor(const char* first, const char* last)
        : p_(reinterpret_cast<const unsigned char*>(first)),
          end_(reinterpret_cast<const unsigned char*>(last)) {}

    bool atEnd() const { return p_ == end_; }
    unsigned char peek() const { return *p_; }
    void advance() { ++p_; }

    void skipSpace() {
        while (p_ != end_ && isSpace(*p_)) ++p_;
    }

    // Takes c as the next token, after white space.
    bool take(unsigned char c) {
        skipSpace();
        if (p_ == end_ || *p_ != c) return false;
        ++p_;
        return true;
    }

    // A minus sign is a token of its own only when no operator character
    // follows it directly, so "--3" and "-+3" are no coordinates.
    bool takeMinus() {
        skipSpace();
        if (p_ == end_ || *p_ != '-') return false;
        if (p_ + 1 != end_ && isOperator(p_[1])) return false;
        ++p_;
        return true;
    }

    std::size_t takeCloses() {
        std::size_t closes = 0;
        while (take(')')) ++closes;
        return closes;
    }

private:
    static bool isSpace(unsigned char c) {
        return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0xA0;
    }

    static bool isOperator(unsigned char c) {
        return c != 0 && std::strchr("!@#$%&*+./<=>?\\^|:-~", c) != nullptr;
    }

    const unsigned char* p_;
    const unsigned char* end_;
};

int digitValue(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 99;
}

// Digits of the given base from the cursor on, accumulated modulo 2^32.
std::uint32_t takeDigits(Cursor& in, std::uint32_t base) {
    std::uint32_t value = 0;
    while (!in.atEnd() && static_cast<std::uint32_t>(digitValue(in.peek())) < base) {
        value = value * base + static_cast<std::uint32_t>(digitValue(in.peek()));
        in.advance();
    }
    return value;
}

bool startsDigits(const Cursor& in, std::uint32_t base) {
    return !in.atEnd() && static_cast<std::uint32_t>(digitValue(in.peek())) < base;
}

// A number literal at the cursor, its value reduced modulo 2^32.
std::optional<std::uint32_t> takeLiteral(Cursor& in) {
    if (!startsDigits(in, 10)) return std::nullopt;
    if (in.peek() == '0') {
        Cursor ahead = in;
        ahead.advance();
        if (!ahead.atEnd()) {
            const unsigned char mark = ahead.peek();
            const std::uint32_t base = (mark == 'x' || mark == 'X') ? 16 : (mark == 'o' || mark == 'O') ? 8 : 0;
            if (base != 0) {
                ahead.advance();
                if (startsDigits(ahead, base)) {
                    in = ahead;
                    return takeDigits(in, base);
                }
            }
        }
    }
    const std::uint32_t mantissa = takeDigits(in, 10);
    if (in.atEnd() || (in.peek() != 'e' && in.peek() != 'E')) return mantissa;
    in.advance();
    bool negative = false;
    if (!in.atEnd() && (in.peek() == '+' || in.peek() == '-')) {
        negative = in.peek() == '-';
        in.advance();
    }
    if (!startsDigits(in, 10)) return std::nullopt;
    // 10^e is a multiple of 2^32 from e = 32 on, so the exponent saturates there.
    std::uint32_t exponent = 0;
    while (startsDigits(in, 10)) {
        exponent = std::min<std::uint32_t>(exponent * 10 + static_cast<std::uint32_t>(in.peek() - '0'), 32);
        in.advance();
    }
    if (negative && exponent != 0) return std::nullopt;
    std::uint32_t value = mantissa;
    for (std::uint32_t i = 0; i < exponent; ++i) value *= 10;
    return value;
}

struct CoordinateHead {
    std::size_t opens = 0;         // "(" tokens before the literal
    std::size_t leadingOpens = 0;  // of these, the ones before the first "-"
    std::int32_t value = 0;
};

// The "(" and "-" tokens of a coordinate and its literal.
std::optional<CoordinateHead> takeCoordinateHead(Cursor& in) {
    CoordinateHead head;
    bool negative = false;
    bool sawMinus = false;
    for (;;) {
        if (in.take('(')) {
            ++head.opens;
            if (!sawMinus) ++head.leadingOpens;
        } else if (in.takeMinus()) {
            negative = !negative;
            sawMinus = true;
        } else {
            break;
        }
    }
    in.skipSpace();
    const auto literal = takeLiteral(in);
    if (!literal) return std::nullopt;
    head.value = static_cast<std::int32_t>(negative ? 0u - *literal : *literal);
    return head;
}

// The count of leading decimal digits in the eight bytes at p, and the
// number they make, worked on all eight bytes at once.
[[gnu::always_inline]] inline unsigned takeEightDigits(const char* p, std::uint64_t& number) {
    constexpr std::uint64_t ones = 0x0101010101010101u;
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    // High bit of a byte set where the byte is no digit: its high nibble is
    // not 3, or its low nibble is above 9. No carry crosses a byte.
    const std::uint64_t high = (word & (0xF0 * ones)) ^ (0x30 * ones);
    const std::uint64_t highNot3 = (((high & (0x7F * ones)) + 0x7F * ones) | high) & (0x80 * ones);
    const std::uint64_t lowOver9 = (((word & (0x0F * ones)) + 0x06 * ones) & (0x10 * ones)) << 3;
    const std::uint64_t stops = highNot3 | lowOver9;
    const unsigned count = stops == 0 ? 8 : static_cast<unsigned>(std::countr_zero(stops)) / 8;
    if (count == 0) {
        number = 0;
        return 0;
    }
    // The digits move to the top, zeros below read as leading zeros; then
    // pairs, quads and the eight combine in three multiplications. A borrow
    // from a byte past the digits only runs upward, out of the shift.
    std::uint64_t digits = (word - 0x30 * ones) << (8 * (8 - count));
    digits = digits * 10 + (digits >> 8);
    digits = (((digits & 0x000000FF000000FFu) * (100 + (1000000ull << 32))) +
              (((digits >> 16) & 0x000000FF000000FFu) * (1 + (10000ull << 32)))) >> 32;
    number = digits & 0xFFFFFFFFu;
    return count;
}

// The shape nearly every line has, "(x,y)" with decimal coordinates of at
// most ten digits, read without the token machinery. Whatever else a line
// holds goes the general way, which gives the same point for these lines.
[[gnu::always_inline]] inline bool takePlainCoordinate(const char*& p, const char* last, char next, std::int32_t& value) {
    constexpr std::uint64_t powers[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};
    const bool negative = p != last && *p == '-';
    if (negative) ++p;
    const char* const digits = p;
    std::uint64_t magnitude = 0;
    bool more = true;
    while (more && last - p >= 8 && p - digits < 16) {
        std::uint64_t chunk;
        const unsigned count = takeEightDigits(p, chunk);
        magnitude = magnitude * powers[count] + chunk;
        p += count;
        more = count == 8;
    }
    while (more && p != last && p - digits < 16 && static_cast<unsigned char>(*p - '0') < 10) {
        magnitude = magnitude * 10 + static_cast<std::uint64_t>(*p - '0');
        ++p;
    }
    if (p == digits || p - digits > 10 || p == last || *p != next) return false;
    ++p;
    const auto wrapped = static_cast<std::uint32_t>(magnitude);
    value = static_cast<std::int32_t>(negative ? 0u - wrapped : wrapped);
    return true;
}

std::optional<Point> parsePlain(const char* p, const char* last) {
    Point point{};
    if (p == last || *p != '(') return std::nullopt;
    ++p;
    if (!takePlainCoordinate(p, last, ',', point.x) || !takePlainCoordinate(p, last, ')', point.y)) return std::nullopt;
    if (p != last && !(*p == '\r' && p + 1 == last)) return std::nullopt;
    return point;
}

}  // namespace

std::optional<Point> parsePoint(const char* first, const char* last) {
    if (const auto point = parsePlain(first, last)) return point;
    Cursor in(first, last);
    const auto x = takeCoordinateHead(in);
    if (!x) return std::nullopt;
    // The first coordinate closes its own parentheses before the comma; the
    // opens left over belong to the pair and must all come before any "-".
    const std::size_t xCloses = in.takeCloses();
    if (xCloses >= x->opens || !in.take(',')) return std::nullopt;
    const std::size_t pairOpens = x->opens - xCloses;
    if (pairOpens > x->leadingOpens) return std::nullopt;
    const auto y = takeCoordinateHead(in);
    if (!y) return std::nullopt;
    if (in.takeCloses() != y->opens + pairOpens) return std::nullopt;
    in.skipSpace();
    if (!in.atEnd()) return std::nullopt;
    return Point{x->value, y->value};
}

namespace {

enum State : std::uint64_t { unread = 0, parsed = 1, failed = 2 };
constexpr int stateShift = 62;
constexpr std::uint64_t startMask = (std::uint64_t{1} << stateShift) - 1;

// size bytes from std::malloc (at least one, so that null means failure).
PointList::Text allocate(std::size_t size) {
    PointList::Text bytes(static_cast<char*>(std::malloc(std::max<std::size_t>(size, 1))));
    if (!bytes) throw std::bad_alloc();
    return bytes;
}

PointList::Text copyOf(std::string_view text) {
    auto copy = allocate(text.size());
    std::memcpy(copy.get(), text.data(), text.size());
    return copy;
}

// Calls found(feed) for each line feed of [first, last), in order.
template <class Found>
void forEachLineFeed(const char* first, const char* last, const Found& found) {
    static_assert(std::endian::native == std::endian::little, "the line-feed scan reads words low byte first");
    // Eight bytes at a time: the high bit of each byte of `hits` is set
    // exactly where that byte is a line feed (no carry crosses bytes).
    constexpr std::uint64_t lows = 0x7F7F7F7F7F7F7F7Fu;
    const char* p = first;
    for (; last - p >= 8; p += 8) {
        std::uint64_t word;
        std::memcpy(&word, p, 8);
        const std::uint64_t x = word ^ 0x0A0A0A0A0A0A0A0Au;
        for (std::uint64_t hits = ~(((x & lows) + lows) | x | lows); hits != 0; hits &= hits - 1) {
            found(p + std::countr_zero(hits) / 8);
        }
    }
    for (; p != last; ++p) {
        if (*p == '\n') found(p);
    }
}

}  // namespace

PointList::PointList(std::string_view text) : PointList(copyOf(text), text.size()) {}

void PointList::Free::operator()(char* bytes) const {
    std::free(bytes);
}

PointList::PointList(Text text, std::size_t size) : text_(std::move(text)), textSize_(size) {
    const char* const first = text_.get();
    const char* const last = first + size;
    // A large text is cut into parts that count their line feeds at once;
    // the counts then tell each part where its slots begin.
    const std::size_t parts = parallel::partsFor(size, std::size_t{8} << 20);
    std::vector<std::size_t> feedsBefore(parts + 1, 0);
    parallel::forEachPart(parts, [&](std::size_t part) {
        const parallel::Piece piece = parallel::pieceOf(size, parts, part);
        feedsBefore[part + 1] = static_cast<std::size_t>(std::count(first + piece.begin, first + piece.end, '\n'));
    });
    for (std::size_t part = 0; part < parts; ++part) feedsBefore[part + 1] += feedsBefore[part];
    lines_ = feedsBefore[parts] + (size != 0 && last[-1] != '\n' ? 1 : 0);
    slots_ = std::make_unique_for_overwrite<Slot[]>(lines_);
    if (lines_ == 0) return;
    slots_[0] = {0, Point{0, 0}};
    // The line after the k-th line feed has slot k, unless the text ends there.
    parallel::forEachPart(parts, [&](std::size_t part) {
        Slot* slot = slots_.get() + 1 + feedsBefore[part];
        const parallel::Piece piece = parallel::pieceOf(size, parts, part);
        forEachLineFeed(first + piece.begin, first + piece.end, [&](const char* feed) {
            if (feed + 1 != last) *slot++ = {static_cast<std::uint64_t>(feed + 1 - first), Point{0, 0}};
        });
    });
}

std::string_view PointList::line(std::size_t i) const {
    const std::size_t start = slots_[i].startAndState & startMask;
    std::size_t end = i + 1 < lines_ ? (slots_[i + 1].startAndState & startMask) - 1 : textSize_;
    if (i + 1 == lines_ && end > start && text_.get()[end - 1] == '\n') --end;
    return {text_.get() + start, end - start};
}

Point PointList::operator[](std::size_t i) const {
    Slot& slot = slots_[i];
    const auto state = slot.startAndState >> stateShift;
    if (state == parsed) return slot.point;
    if (state == unread) {
        if (const auto point = parsePoint(line(i))) {
            slot.point = *point;
            slot.startAndState |= std::uint64_t{parsed} << stateShift;
            return slot.point;
        }
        slot.startAndState |= std::uint64_t{failed} << stateShift;
    }
    throw Failure(message::noParse);
}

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
    auto text = allocate(capacity);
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
