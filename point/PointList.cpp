#include "point/PointText.hpp"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "point/Failure.hpp"
#include "point/Parallel.hpp"
#include "point/PointTextParts.hpp"

namespace {

enum State : std::uint64_t { unread = 0, parsed = 1, failed = 2 };
constexpr int stateShift = 62;
constexpr std::uint64_t startMask = (std::uint64_t{1} << stateShift) - 1;

PointList::Text copyOf(std::string_view text) {
    auto copy = allocateText(text.size());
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

PointList::Text allocateText(std::size_t size) {
    PointList::Text bytes(static_cast<char*>(std::malloc(std::max<std::size_t>(size, 1))));
    if (!bytes) throw std::bad_alloc();
    return bytes;
}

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
