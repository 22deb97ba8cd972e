#pragma once

#include <cstddef>
#include <string>

// The text with its line number `line` (0-based, followed by a line feed)
// replaced by `by`: a malformed line put anywhere in a long list.
inline std::string withLineReplaced(const std::string& text, std::size_t line, const std::string& by) {
    std::size_t at = 0;
    for (std::size_t i = 0; i < line; ++i) at = text.find('\n', at) + 1;
    return text.substr(0, at) + by + text.substr(text.find('\n', at));
}
