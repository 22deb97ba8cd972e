#include "point/PointText.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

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

void* reallocate(void* block, std::size_t bytes) {
    void* const moved = std::realloc(block, bytes);
    if (moved == nullptr) throw std::bad_alloc();
    // A large text and its slots are written once from start to end, and a
    // fault for each small page would cost as much as the writing: such a
    // block, which the C library maps on its own, asks for huge pages over
    // the whole of its mapping, so that the mapping stays one and can still
    // be moved by remapping.
    constexpr std::size_t large = std::size_t{32} << 20;
    if (bytes >= large) {
        const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
        const auto first = reinterpret_cast<std::uintptr_t>(moved) & ~(page - 1);
        const auto last = (reinterpret_cast<std::uintptr_t>(moved) + bytes + page - 1) & ~(page - 1);
        madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
    }
    return moved;
}

PointList::Text allocateText(std::size_t size) {
    return PointList::Text(static_cast<char*>(reallocate(nullptr, std::max<std::size_t>(size, 1))));
}

PointList::PointList(std::string_view text) : PointList(copyOf(text), text.size()) {}

PointList::PointList(PointList&& other) noexcept
    : text_(std::move(other.text_)),
      textSize_(std::exchange(other.textSize_, 0)),
      slots_(std::move(other.slots_)),
      lines_(std::exchange(other.lines_, 0)) {}

PointList& PointList::operator=(PointList&& other) noexcept {
    text_ = std::move(other.text_);
    textSize_ = std::exchange(other.textSize_, 0);
    slots_ = std::move(other.slots_);
    lines_ = std::exchange(other.lines_, 0);
    return *this;
}

void PointList::Free::operator()(void* bytes) const {
    std::free(bytes);
}

PointList::LineIndex::LineIndex() {
    reserve(1);
    slots_[0] = {0, Point{0, 0}};
    count_ = 1;
}

void PointList::LineIndex::reserve(std::size_t slots) {
    if (slots <= capacity_) return;
    // Doubling keeps the moves few while a text arrives; realloc moves a
    // large block by remapping, and untouched room costs no memory.
    const std::size_t capacity = std::max({slots, 2 * capacity_, std::size_t{4096}});
    reallocate(slots_, capacity * sizeof(Slot));
    capacity_ = capacity;
}

void PointList::LineIndex::add(const char* text, std::size_t begin, std::size_t end, std::size_t parts) {
    if (parts == 1) return addInTurn(text, begin, end);
    // The parts count their line feeds at once; the counts then tell each
    // part where its slots begin. The line after the k-th line feed has
    // slot k.
    const auto pieceOf = [&](std::size_t part) {
        const parallel::Piece piece = parallel::pieceOf(end - begin, parts, part);
        return parallel::Piece{begin + piece.begin, begin + piece.end};
    };
    std::vector<std::size_t> feedsBefore(parts + 1, 0);
    parallel::forEachPart(parts, [&](std::size_t part) {
        const parallel::Piece piece = pieceOf(part);
        feedsBefore[part + 1] = static_cast<std::size_t>(std::count(text + piece.begin, text + piece.end, '\n'));
    });
    for (std::size_t part = 0; part < parts; ++part) feedsBefore[part + 1] += feedsBefore[part];
    reserve(count_ + feedsBefore[parts]);
    parallel::forEachPart(parts, [&](std::size_t part) {
        const parallel::Piece piece = pieceOf(part);
        fill(slots_.get() + count_ + feedsBefore[part], text, piece.begin, piece.end);
    });
    count_ += feedsBefore[parts];
}

void PointList::LineIndex::addInTurn(const char* text, std::size_t begin, std::size_t end) {
    // One pass, a stretch at a time, with room for a slot at every byte of
    // the stretch: the room not taken is never touched and costs no memory.
    constexpr std::size_t stretch = 65536;
    for (std::size_t from = begin; from < end; from += stretch) {
        const std::size_t to = std::min(end, from + stretch);
        reserve(count_ + (to - from));
        count_ = static_cast<std::size_t>(fill(slots_.get() + count_, text, from, to) - slots_.get());
    }
}

PointList::Slot* PointList::LineIndex::fill(Slot* slot, const char* text, std::size_t begin, std::size_t end) {
    forEachLineFeed(text + begin, text + end, [&](const char* feed) {
        *slot++ = {static_cast<std::uint64_t>(feed + 1 - text), Point{0, 0}};
    });
    return slot;
}

std::size_t PointList::LineIndex::lines(std::size_t size) const {
    return count_ - ((slots_[count_ - 1].startAndState & startMask) == size ? 1 : 0);
}

PointList pointListInParts(std::string_view text, std::size_t parts) {
    PointList::LineIndex index;
    index.add(text.data(), 0, text.size(), parts);
    return PointList(copyOf(text), text.size(), std::move(index));
}

PointList::PointList(Text text, std::size_t size) : text_(std::move(text)), textSize_(size) {
    LineIndex index;
    index.add(text_.get(), 0, size, parallel::partsFor(size, std::size_t{8} << 20));
    lines_ = index.lines(size);
    slots_ = std::move(index.slots_);
}

PointList::PointList(Text text, std::size_t size, LineIndex&& index) : text_(std::move(text)), textSize_(size) {
    lines_ = index.lines(size);
    slots_ = std::move(index.slots_);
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
