/*
 * Runs a test's child process through posix_spawn, with standard input from /dev/null and standard
 * output and error both written to one log file. start() sets pid_; running(), stop() and kill()
 * reap the child and set pid_ back to -1, so later calls return at once. stop() sends SIGTERM,
 * polls for the exit and falls back to kill(). ReadFile and WaitForPaths let a test wait for files
 * the child creates and read its log.
 */
#include "ProcsimProcess.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Passed to posix_spawn, so the child gets the test's environment as it is when start() runs.
extern char** environ;

namespace e2e {

// SIGTERM first, so that procsim removes its link and its line's folder.
ChildProcess::~ChildProcess() {
    // A shorter grace than stop()'s 10 s default.
    if (pid_ > 0) stop(std::chrono::seconds(3));
}

bool ChildProcess::start(const std::vector<std::string>& argv, const std::string& logPath) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Standard output is opened first; stderr then copies that descriptor, so both streams write
    // into the same log.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // posix_spawn does not search PATH, so argv[0] must be a path to the program.
    const int r = ::posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // With pid_ at -1, stop() and kill() do nothing.
    if (r != 0) pid_ = -1;
    return r == 0;
}

bool ChildProcess::running() {
    if (pid_ <= 0) return false;
    int status = 0;
    // WNOHANG makes waitpid return 0 while the child still runs; a child reaped here makes a later
    // stop() return -1.
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return false;
    }
    return true;
}

int ChildProcess::stop(std::chrono::milliseconds grace) {
    if (pid_ <= 0) return -1;
    ::kill(pid_, SIGTERM);
    const auto end = std::chrono::steady_clock::now() + grace;
    int status = 0;
    while (std::chrono::steady_clock::now() < end) {
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            // A child ended by a signal gives -1, as a killed one does.
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill();
    return -1;
}

void ChildProcess::kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool WaitForPaths(const std::vector<std::string>& paths, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        bool all = true;
        for (const std::string& p : paths) {
            struct stat st {};
            // An empty list counts as present at once.
            all = all && ::stat(p.c_str(), &st) == 0;
        }
        if (all) return true;
        // Checked after a full pass, so a zero timeout still looks once.
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

}  // namespace e2e
