#pragma once

#include <cerrno>

#include <poll.h>

// Whether a read or write on fd that failed with errno should simply be made
// again: after an interrupting signal, or when a non-blocking descriptor is
// not ready yet, in which case this first waits until it is (events: POLLIN
// or POLLOUT), as a blocking one would have.
inline bool retryable(int fd, short events) {
    if (errno == EINTR) return true;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return false;
    pollfd ready{fd, events, 0};
    while (poll(&ready, 1, -1) < 0 && errno == EINTR) {
    }
    return true;
}
