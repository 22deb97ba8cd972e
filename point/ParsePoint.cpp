#include "point/PointText.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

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
