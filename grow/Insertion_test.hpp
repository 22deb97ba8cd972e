#pragma once

#include <ostream>
#include <string>

#include "grow/Insertion.hpp"

// Readable points and queue entries in test failures.
inline void PrintTo(Point p, std::ostream* out) {
    *out << '(' << p.x << ',' << p.y << ')';
}

namespace Insertion {
inline void PrintTo(const QueueEntry& entry, std::ostream* out) {
    *out << '(' << entry.sqrdist << ", ";
    ::PrintTo(entry.tour, out);
    *out << ", ";
    ::PrintTo(entry.outside, out);
    *out << ')';
}
}  // namespace Insertion

// The text of the Failure that call throws, or "no failure".
template <class Call>
std::string failureText(Call call) {
    try {
        call();
    } catch (const Failure& failure) {
        return failure.what();
    }
    return "no failure";
}
