#pragma once

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>

// Every fixed failure text of the system, and the one way a program reports a
// failure: library code throws, only `main` turns the failure into
// "name: message" on standard error and exit status 1.

namespace message {
inline constexpr const char* noParse = "no parse: not point text";
inline constexpr const char* emptyFirst = "first element of an empty list";
inline constexpr const char* emptyLast = "last element of an empty list";
inline constexpr const char* emptyMaximum = "maximum of an empty list";
// cyclecost on empty input; the report's own line end makes the third.
inline constexpr const char* cyclesumEmpty =
    "cyclecost:(20,0)-(22,58): Non-exhaustive patterns in function cyclesum\n\n";
// The builder's texts below are fixed texts of the system, written as a
// place, a bar and a detail: they name no place in this source and stay the
// same when the code moves.
inline constexpr const char* nonTourStart = "grow/Insertion:96|function nonTour";
inline constexpr const char* startTourOKStart = "grow/Insertion:59|function startTourOK";
inline constexpr const char* tableLookup =
    "grow/Insertion:67|the neighbour table holds no entry nn for the point";
// tourshow: the display that cannot be opened (its name and ")" follow; the
// report's line end after "\n" makes the empty line), the server font that
// cannot be loaded, and the start of an X protocol error's line.
inline constexpr const char* noDisplay = "user error (Unable to open X display ";
inline constexpr const char* noFont = "user error (loadQueryFont)";
inline constexpr const char* xError = "Error: ";
}  // namespace message

// A failure whose text is the whole message of the report.
class Failure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The last component of the path by which the program was started.
inline std::string_view invocationName(const char* argv0) {
    std::string_view path = argv0 != nullptr ? argv0 : "";
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Flushes standard output, then writes "name: message" and a line end to
// standard error. Returns the exit status of a failed run.
inline int reportFailure(const char* argv0, std::string_view text) {
    std::fflush(stdout);
    std::string report(invocationName(argv0));
    report += ": ";
    report += text;
    report += '\n';
    std::fwrite(report.data(), 1, report.size(), stderr);
    std::fflush(stderr);
    return 1;
}

// Runs a program's body under the failure convention: 0 after a complete run
// (standard output written out), 1 after any failure, a write error included.
template <class Body>
int runProgram(const char* argv0, Body body) {
    try {
        body();
    } catch (const std::exception& failure) {
        return reportFailure(argv0, failure.what());
    }
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        const int error = errno;
        return reportFailure(argv0, std::string("standard output: ") + std::strerror(error));
    }
    return 0;
}
