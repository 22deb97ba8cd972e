#pragma once

#include <cstddef>

#include "point/PointText.hpp"

// What the reader's files share among themselves, not offered to callers.

// size bytes from std::malloc (at least one, so that null means failure);
// throws std::bad_alloc when there is no room.
PointList::Text allocateText(std::size_t size);
