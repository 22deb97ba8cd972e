#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Runs a built program as a user would: bytes on standard input, standard
// output and standard error captured whole, the exit status reported.
struct BinaryRun {
    std::string out;
    std::string err;
    int status = -1;  // exit status, or 128 + signal number when killed
};

struct BinaryOptions {
    std::string argv0;  // empty: the path itself
    // Environment changes: a value sets the variable, nullopt unsets it.
    std::vector<std::pair<std::string, std::optional<std::string>>> env;
    std::string stdoutPath;  // non-empty: standard output goes to this file instead
    // Standard input and output as non-blocking pipes, the input held back
    // for a moment, so that the program meets descriptors that are not ready.
    bool nonBlocking = false;
};

BinaryRun runBinary(const std::string& path, std::string_view input, const BinaryOptions& options = {});
