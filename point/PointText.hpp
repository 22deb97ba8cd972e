#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A point of the plane with signed 32-bit integer coordinates. Points are
// equal when both coordinates are; they order by x, then y.
struct Point {
    std::int32_t x;
    std::int32_t y;

    friend bool operator==(Point, Point) = default;
    friend auto operator<=>(Point, Point) = default;
};

// Parses one line of point text (the bytes of the line, without its line
// feed). Gives the point, or nothing when the line is not point text. Any
// depth of parentheses and minus signs and any length of literal is accepted
// in linear time and constant stack; values wrap modulo 2^32. Allocates
// nothing and never throws.
std::optional<Point> parsePoint(const char* first, const char* last);
inline std::optional<Point> parsePoint(std::string_view line) {
    return parsePoint(line.data(), line.data() + line.size());
}

// Walks the positions of a sequence whose element at a position is worked
// out only when dereferenced, by at(sequence, position), and given as a
// value, not a reference; two iterators compare by position and must walk
// one sequence.
template <class Sequence, class Value, Value (*at)(const Sequence&, std::size_t)>
class PositionIterator {
public:
    using iterator_concept = std::forward_iterator_tag;
    // Dereferencing gives a value, not a reference.
    using iterator_category = std::input_iterator_tag;
    using value_type = Value;
    using difference_type = std::ptrdiff_t;

    PositionIterator() = default;
    PositionIterator(const Sequence& sequence, std::size_t position) : sequence_(&sequence), position_(position) {}

    Value operator*() const { return at(*sequence_, position_); }
    PositionIterator& operator++() {
        ++position_;
        return *this;
    }
    PositionIterator operator++(int) {
        const PositionIterator before = *this;
        ++position_;
        return before;
    }
    friend bool operator==(PositionIterator, PositionIterator) = default;

private:
    const Sequence* sequence_ = nullptr;
    std::size_t position_ = 0;
};

// The points of a text, one per line, each parsed on its first read and only
// then. Reading a line that is not point text throws Failure(message::noParse),
// at that read and at every later read of it. The whole text is held once;
// each line costs 16 bytes beside it. Not safe for concurrent first reads. A
// range of points: its iterators read them in order.
class PointList {
public:
    // Blocks from std::malloc (the text, the line index), released with
    // std::free, so that the reader can grow them with std::realloc, which
    // moves a large block by remapping its pages instead of copying them.
    struct Free {
        void operator()(void* bytes) const;
    };
    using Text = std::unique_ptr<char, Free>;

    // Where the lines of a text start, found as the text arrives; the
    // reader's own, defined beside it.
    class LineIndex;

    PointList() = default;
    // A list moved from is empty, its count gone with its lines.
    PointList(PointList&& other) noexcept;
    PointList& operator=(PointList&& other) noexcept;
    // The lines of a text; a final line without its line feed counts.
    explicit PointList(std::string_view text);
    // The same, taking over size bytes of text.
    PointList(Text text, std::size_t size);
    // The same, with the line feeds of all size bytes already in index.
    PointList(Text text, std::size_t size, LineIndex&& index);

    std::size_t size() const { return lines_; }
    bool empty() const { return lines_ == 0; }

    // The point of line i (0-based, i < size()).
    Point operator[](std::size_t i) const;

private:
    static Point pointAt(const PointList& points, std::size_t i) { return points[i]; }

public:
    // Walks the lines in order; dereferencing reads that line's point as
    // operator[] does, parse and failure alike.
    using iterator = PositionIterator<PointList, Point, &PointList::pointAt>;
    using const_iterator = iterator;

    iterator begin() const { return {*this, 0}; }
    iterator end() const { return {*this, lines_}; }

    // The text of line i, without its line feed.
    std::string_view line(std::size_t i) const;

    // The point of line i parsed afresh, none when the line is not point
    // text. It leaves the line's parse state alone, so that many threads may
    // ask at once, as they may not read first through operator[].
    std::optional<Point> parseAgain(std::size_t i) const { return parsePoint(line(i)); }

private:
    // The line's start in text_, with its parse state in the top two bits,
    // and the point once parsed.
    struct Slot {
        std::uint64_t startAndState;
        Point point;
    };

    Text text_;
    std::size_t textSize_ = 0;
    std::unique_ptr<Slot[], Free> slots_;
    std::size_t lines_ = 0;
};

// Reads standard input to its end and gives the point list of the lines
// already read (most recent first, so the last of them becomes the first
// point) followed by the lines of standard input. Parses nothing. Throws
// Failure when standard input cannot be read.
PointList readPointText(const std::vector<std::string>& linesAlreadyRead);

// Every point of the list in order, read now: the first line that is not
// point text throws as operator[] does.
inline std::vector<Point> readAll(const PointList& points) {
    std::vector<Point> all;
    all.reserve(points.size());
    for (const Point point : points) all.push_back(point);
    return all;
}
