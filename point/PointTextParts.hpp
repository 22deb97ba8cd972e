#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "point/PointText.hpp"

// The reader's inner entries: what its files share, and the forms of the
// public entries that take their number of parts from the caller, so that
// tests can compare one part with several on any machine.

// std::realloc(block, bytes), throwing std::bad_alloc when there is no room;
// a large block asks for huge pages.
void* reallocate(void* block, std::size_t bytes);

// The same for a block the point list owns: it then owns the moved block,
// the old one being gone with the move.
template <class T>
void reallocate(std::unique_ptr<T, PointList::Free>& block, std::size_t bytes) {
    using Element = typename std::unique_ptr<T, PointList::Free>::element_type;
    auto* const moved = static_cast<Element*>(reallocate(static_cast<void*>(block.get()), bytes));
    static_cast<void>(block.release());
    block.reset(moved);
}

// size bytes from std::malloc (at least one, so that null means failure);
// throws std::bad_alloc when there is no room.
PointList::Text allocateText(std::size_t size);

// The slots of a text's lines, one for each line feed found so far and one
// for the start, each holding where its line starts. The text may move
// between calls (it grows as it is read); only offsets are kept.
class PointList::LineIndex {
public:
    LineIndex();

    // Finds the line feeds of text[begin, end), which follows the bytes
    // already given, in the given number of parts at once.
    void add(const char* text, std::size_t begin, std::size_t end, std::size_t parts);

    // How many lines the first size bytes hold, all given: a slot that
    // starts at the end, after a final line feed, starts no line.
    std::size_t lines(std::size_t size) const;

private:
    friend class PointList;

    void reserve(std::size_t slots);
    void addInTurn(const char* text, std::size_t begin, std::size_t end);
    // Writes from slot on the slots of the lines after the line feeds of
    // text[begin, end); gives the slot past the last one written.
    static Slot* fill(Slot* slot, const char* text, std::size_t begin, std::size_t end);

    std::unique_ptr<Slot[], Free> slots_;
    std::size_t count_ = 0;
    std::size_t capacity_ = 0;
};

// PointList(text), with its line feeds found in the given number of parts.
PointList pointListInParts(std::string_view text, std::size_t parts);

// readPointText, reading a regular file and finding its line feeds in the
// given number of parts.
PointList readPointText(const std::vector<std::string>& linesAlreadyRead, std::size_t parts);
