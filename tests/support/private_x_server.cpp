// Starts Xvfb on a free display number that the server itself picks (-displayfd).
#include "support/private_x_server.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

// Forks and runs Xvfb with the write end of a pipe as its -displayfd, then reads the number the
// server sends back and keeps it as ":N". The destructor stops the child with SIGTERM and waits
// for it, so no zombie process is left. ScopedDisplay changes DISPLAY for the whole process, so
// nested objects have to end in reverse order to put the first value back.
PrivateXServer::PrivateXServer(int width, int height, int depth) {
    int fds[2];
    if (pipe(fds) != 0) return;
    std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x" + std::to_string(depth);
    std::string fd = std::to_string(fds[1]);
    pid_ = fork();
    if (pid_ == 0) {
        // The server must not outlive a test that crashed.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        close(fds[0]);
        int devnull = open("/dev/null", O_WRONLY);
        if (devnull >= 0) {
            dup2(devnull, STDOUT_FILENO);
            dup2(devnull, STDERR_FILENO);
        }
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
               "-noreset", static_cast<char*>(nullptr));
        _exit(127);
    }
    // While the parent held this end open, a child that exits without writing (127 when Xvfb is
    // not found) would give no end-of-file, and the loop below would sit out its timeout.
    close(fds[1]);
    if (pid_ < 0) {
        close(fds[0]);
        return;
    }
    // The server writes its display number and a newline once it accepts connections.
    std::string number;
    pollfd wait{fds[0], POLLIN, 0};
    // The 10 seconds apply to each byte, not to the whole number.
    while (poll(&wait, 1, 10000) > 0) {
        char c = 0;
        if (read(fds[0], &c, 1) != 1 || c == '\n') break;
        number += c;
    }
    close(fds[0]);
    if (!number.empty()) display_ = ":" + number;
}

PrivateXServer::~PrivateXServer() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
}

ScopedDisplay::ScopedDisplay(const char* display) {
    const char* old = std::getenv("DISPLAY");
    // Kept apart from old_ because an unset DISPLAY and an empty one are different states to
    // restore.
    had_ = old != nullptr;
    if (old) old_ = old;
    if (display) {
        setenv("DISPLAY", display, 1);
    } else {
        unsetenv("DISPLAY");
    }
}

ScopedDisplay::~ScopedDisplay() {
    if (had_) {
        setenv("DISPLAY", old_.c_str(), 1);
    } else {
        unsetenv("DISPLAY");
    }
}
