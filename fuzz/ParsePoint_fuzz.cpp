// Feeds arbitrary bytes to the point-text reader: no crash, no sanitizer
// report, and every point that parses prints as text that reads back as it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "point/Point.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const PointList points(std::string(reinterpret_cast<const char*>(data), size));
    for (std::size_t i = 0; i < points.size(); ++i) {
        std::optional<Point> point;
        try {
            point = points[i];
        } catch (const std::exception&) {
            continue;
        }
        const std::string text = showPoints({*point});
        const auto again = parsePoint(text.data(), text.data() + text.size() - 1);
        if (!again || *again != *point) std::abort();
    }
    return 0;
}
