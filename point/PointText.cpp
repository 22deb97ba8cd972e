#include "point/PointText.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "point/Failure.hpp"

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

}  // namespace

std::optional<Point> parsePoint(const char* first, const char* last) {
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

}  // namespace

PointList::PointList(std::string text) : text_(std::move(text)) {
    const std::size_t lines = static_cast<std::size_t>(std::count(text_.begin(), text_.end(), '\n')) +
                              (!text_.empty() && text_.back() != '\n' ? 1 : 0);
    slots_.reserve(lines);
    std::size_t start = 0;
    for (std::size_t i = 0; i < lines; ++i) {
        slots_.push_back({start, Point{0, 0}});
        const auto* feed = static_cast<const char*>(std::memchr(text_.data() + start, '\n', text_.size() - start));
        start = feed == nullptr ? text_.size() : static_cast<std::size_t>(feed - text_.data()) + 1;
    }
}

std::string_view PointList::line(std::size_t i) const {
    const std::size_t start = slots_[i].startAndState & startMask;
    std::size_t end = i + 1 < slots_.size() ? (slots_[i + 1].startAndState & startMask) - 1 : text_.size();
    if (i + 1 == slots_.size() && end > start && text_[end - 1] == '\n') --end;
    return std::string_view(text_).substr(start, end - start);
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

// All of standard input, read in one pass. A regular file is read into a
// buffer of its size, so that the text is held once without regrowth.
std::string readStandardInput(std::string text) {
    std::size_t used = text.size();
    struct stat status {};
    if (fstat(STDIN_FILENO, &status) == 0 && S_ISREG(status.st_mode)) {
        const off_t here = lseek(STDIN_FILENO, 0, SEEK_CUR);
        // One byte beyond the file's size lets the read that meets the end
        // find room without growing the buffer.
        if (here >= 0 && status.st_size > here) text.resize(used + static_cast<std::size_t>(status.st_size - here) + 1);
    }
    for (;;) {
        if (used == text.size()) text.resize(std::max<std::size_t>(text.size() * 2, 65536));
        const ssize_t n = read(STDIN_FILENO, text.data() + used, text.size() - used);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            throw Failure(std::string("standard input: ") + std::strerror(errno));
        }
        used += static_cast<std::size_t>(n);
    }
    text.resize(used);
    return text;
}

}  // namespace

PointList readPointText(const std::vector<std::string>& linesAlreadyRead) {
    std::string text;
    for (auto line = linesAlreadyRead.rbegin(); line != linesAlreadyRead.rend(); ++line) {
        text += *line;
        text += '\n';
    }
    return PointList(readStandardInput(std::move(text)));
}
