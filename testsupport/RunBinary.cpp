/*
 * Runs a program in a forked child with its three standard streams redirected, and collects what
 * it writes. The child rearranges descriptors, environment and signals before it executes the
 * program; the parent meanwhile feeds the input and reads both outputs in one poll loop. The loop
 * ends when all three parent ends are closed, and only then is the child waited for and its status
 * decoded.
 */
#include "testsupport/RunBinary.hpp"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <stdexcept>
#include <tuple>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

void check(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(what);
}

}  // namespace

BinaryRun runBinary(const std::string& path, std::string_view input, const BinaryOptions& options) {
    int in[2], out[2], err[2];
    check(pipe(in) == 0 && pipe(out) == 0 && pipe(err) == 0, "pipe");
    const pid_t pid = fork();
    check(pid >= 0, "fork");
    if (pid == 0) {
        dup2(in[0], 0);
        if (options.stdoutPath.empty()) {
            dup2(out[1], 1);
        } else {
            const int fd = open(options.stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd < 0) _exit(127);
            dup2(fd, 1);
        }
        dup2(err[1], 2);
        if (options.nonBlocking) {
            fcntl(0, F_SETFL, fcntl(0, F_GETFL) | O_NONBLOCK);
            fcntl(1, F_SETFL, fcntl(1, F_GETFL) | O_NONBLOCK);
        }
        // The duplicates on 0, 1 and 2 stay open. A leftover write end of the input pipe would
        // keep the program from ever seeing end of input.
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
        for (const auto& [name, value] : options.env) {
            if (value) setenv(name.c_str(), value->c_str(), 1);
            else unsetenv(name.c_str());
        }
        // An ignored signal stays ignored across exec, and the parent ignores this one from its
        // first run on, so the default is restored here.
        signal(SIGPIPE, SIG_DFL);
        const std::string argv0 = options.argv0.empty() ? path : options.argv0;
        char* argv[] = {const_cast<char*>(argv0.c_str()), nullptr};
        execv(path.c_str(), argv);
        // Reached only when exec fails; _exit skips the exit handlers and stdio buffers inherited
        // from the parent.
        _exit(127);
    }
    // While the parent held the output write ends itself, its reads would never reach end of file.
    close(in[0]);
    close(out[1]);
    close(err[1]);

    // Feed standard input while draining both outputs, so that no pipe fills up.
    BinaryRun run;
    std::size_t written = 0;
    int inFd = in[1];
    if (input.empty()) {
        close(inFd);
        inFd = -1;
    }
    int outFd = out[0], errFd = err[0];
    // A program that exits without reading its input then makes the write fail instead of killing
    // the test process.
    std::signal(SIGPIPE, SIG_IGN);
    if (options.nonBlocking) poll(nullptr, 0, 200);
    while (inFd >= 0 || outFd >= 0 || errFd >= 0) {
        // poll skips negative descriptors, so a stream set to -1 keeps its place and reports no
        // events.
        pollfd fds[3] = {{inFd, POLLOUT, 0}, {outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
        if (poll(fds, 3, -1) < 0) {
            if (errno == EINTR) continue;
            check(false, "poll");
        }
        if (inFd >= 0 && fds[0].revents != 0) {
            const ssize_t n = write(inFd, input.data() + written, input.size() - written);
            if (n > 0) written += static_cast<std::size_t>(n);
            if (n < 0 || written == input.size()) {
                close(inFd);
                inFd = -1;
            }
        }
        char buffer[65536];
        for (auto [fd, text, index] : {std::tuple{&outFd, &run.out, 1}, std::tuple{&errFd, &run.err, 2}}) {
            // Any event leads to a read, since a closed writer may show only as a hang-up, and the
            // read returning 0 is what closes the stream.
            if (*fd >= 0 && fds[index].revents != 0) {
                const ssize_t n = read(*fd, buffer, sizeof buffer);
                if (n > 0) {
                    text->append(buffer, static_cast<std::size_t>(n));
                } else if (n == 0 || errno != EINTR) {
                    close(*fd);
                    *fd = -1;
                }
            }
        }
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // An exit status of 1 stays 1; death by signal 6 gives 134.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}
