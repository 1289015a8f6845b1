// Linux: the system's curl is started directly, without a shell, and found on the search path.
// Its end is awaited through a process file descriptor, so that a run that takes too long is
// noticed without polling and killed.
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "refresh.hpp"
#include "scan.hpp"

extern char** environ;

namespace skelby {
namespace {

int openProcessFd(pid_t pid)
{
    return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
}

RunResult reap(pid_t pid, RunOutcome outcome)
{
    RunResult result;
    result.outcome = outcome;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (outcome == RunOutcome::Completed)
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

} // namespace

RunResult runRefresh(const std::string& port, std::chrono::milliseconds limit)
{
    std::string url = refreshUrl(port);
    char curl[] = "curl", x[] = "-X", post[] = "POST";
    char* argv[] = {curl, x, post, url.data(), nullptr};
    pid_t pid;
    if (posix_spawnp(&pid, "curl", nullptr, nullptr, argv, environ) != 0)
        return {};

    const int fd = openProcessFd(pid);
    if (fd < 0)
        return reap(pid, RunOutcome::Completed); // a kernel without pidfd: no bound
    pollfd pfd{fd, POLLIN, 0};
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int ready;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        ready = poll(&pfd, 1, static_cast<int>(std::max<long long>(0, left.count())));
        if (ready >= 0 || errno != EINTR)
            break;
    }
    close(fd);
    if (ready > 0)
        return reap(pid, RunOutcome::Completed);
    kill(pid, SIGKILL);
    return reap(pid, RunOutcome::TimedOut);
}

} // namespace skelby
