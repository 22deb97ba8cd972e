// Feeds arbitrary bytes to the point-text reader: no crash, no sanitizer
// report; the shortcut for plain lines agrees with the general grammar (a
// leading blank sends a line past the shortcut); and every point that parses
// prints as text that reads back as the same point.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "point/Point.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const PointList points(std::string_view(reinterpret_cast<const char*>(data), size));
    for (std::size_t i = 0; i < points.size(); ++i) {
        const std::string_view line = points.line(i);
        const auto point = parsePoint(line);
        if (point != parsePoint(" " + std::string(line))) std::abort();
        try {
            if (points[i] != point) std::abort();
        } catch (const std::exception&) {
            if (point) std::abort();
            continue;
        }
        const std::string text = showPoints({*point});
        if (parsePoint(std::string_view(text).substr(0, text.size() - 1)) != point) std::abort();
    }
    return 0;
}
