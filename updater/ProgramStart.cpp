/*
 * Starts programs by path or, after a signature check, through the descriptor that was checked,
 * and waits for them. StartVerifiedProgram forks itself and learns through a pipe whether the exec
 * worked. The pids returned are children of this process, and WaitForProgram collects them with
 * waitpid. RequestCallerQuit deals with a process that is not ours to wait for, so it checks the
 * pid through /proc before it sends a signal.
 */
#include "updater/ProgramStart.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

// The vector only points into path and arguments, so both must outlive the start; the closing null
// ends argv.
std::vector<char*> ArgumentVector(const std::string& path, const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    return argv;
}

} // namespace

pid_t SpawnProgram(const std::string& path, const std::vector<std::string>& arguments)
{
    if (path.empty())
        return -1;
    std::vector<char*> argv = ArgumentVector(path, arguments);
    pid_t pid = -1;
    if (posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    return pid;
}

pid_t StartVerifiedProgram(const std::string& path, const std::vector<std::string>& arguments,
                           const std::string& publicKeyPath, SignatureCheck* check)
{
    // Set beforehand, so the early returns below report Unreadable.
    if (check)
        *check = SignatureCheck::Unreadable;
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat info{};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || (info.st_mode & S_IXUSR) == 0) {
        close(fd);
        return -1;
    }
    const SignatureCheck result = VerifyInstallerSignature(fd, publicKeyPath);
    if (check)
        *check = result;
    if (result != SignatureCheck::Valid) {
        close(fd);
        return -1;
    }
    // Built before the fork, so the child has nothing left to allocate before its exec.
    std::vector<char*> argv = ArgumentVector(path, arguments);
    int report[2];
    // Both ends close on exec: the parent reads end of file when the exec worked and the child's
    // errno when it failed.
    if (pipe2(report, O_CLOEXEC) != 0) {
        close(fd);
        return -1;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        // A script's interpreter reads the file through /dev/fd, so the descriptor stays open across exec.
        fcntl(fd, F_SETFD, 0);
        fexecve(fd, argv.data(), environ);
        const int error = errno;
        (void)!write(report[1], &error, sizeof error);
        // _exit skips the exit handlers and stdio buffers the child inherited from the parent.
        _exit(127);
    }
    // While the parent held this write end, the read below would never meet end of file after a
    // successful exec.
    close(report[1]);
    close(fd);
    int error = 0;
    ssize_t got;
    do
        got = read(report[0], &error, sizeof error);
    while (got < 0 && errno == EINTR);
    close(report[0]);
    if (pid < 0)
        return -1;
    if (got > 0) {
        // Collects the child whose exec failed, so that it does not stay as a zombie.
        waitpid(pid, nullptr, 0);
        return -1;
    }
    return pid;
}

ProgramWait WaitForProgram(pid_t pid, int timeoutMs, int* exitCode)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    while (true) {
        int status = 0;
        const pid_t ended = waitpid(pid, &status, timeoutMs < 0 ? 0 : WNOHANG);
        if (ended == pid) {
            if (exitCode)
                *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            return ProgramWait::Ended;
        }
        // A pid that is not a child of this process, or was already collected, ends here as
        // Unknown; an interrupted wait is tried again.
        if (ended < 0 && errno != EINTR)
            return ProgramWait::Unknown;
        if (timeoutMs >= 0 && std::chrono::steady_clock::now() >= until)
            return ProgramWait::Running;
        if (timeoutMs >= 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

bool IsVynManagerOfThisUser(pid_t pid)
{
    if (pid <= 0)
        return false;
    const std::string folder = "/proc/" + std::to_string(pid);
    struct stat info{};
    if (stat(folder.c_str(), &info) != 0 || info.st_uid != getuid())
        return false;
    char target[4096];
    const ssize_t length = readlink((folder + "/exe").c_str(), target, sizeof target - 1);
    if (length <= 0)
        return false;
    const std::string program(target, size_t(length));
    const size_t slash = program.rfind('/');
    return program.substr(slash == std::string::npos ? 0 : slash + 1) == "VynManager";
}

QuitRequest RequestCallerQuit(const std::string& processId)
{
    QuitRequest request;
    if (processId.empty() || processId.find_first_not_of("0123456789") != std::string::npos)
        return request;
    request.decimal = true;
    // Ten digits are enough for 2147483647 and cannot overflow strtoll; 9999999999 gets through
    // here and falls to the range test below.
    if (processId.size() > 10)
        return request;
    const long long pid = std::strtoll(processId.c_str(), nullptr, 10);
    if (pid <= 0 || pid > 0x7fffffff || !IsVynManagerOfThisUser(pid_t(pid)))
        return request;
    request.sent = kill(pid_t(pid), SIGTERM) == 0;
    return request;
}
