// Starting a program from a test and waiting for it: an argument vector
// (no shell), an environment of its own, optional working folder and
// output files (header only, like files.h).
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace ziztest {

struct ChildSetup {
    std::filesystem::path cwd;  // empty: the test's own
    std::filesystem::path out;  // empty: stdout is inherited
    std::filesystem::path err;  // empty: stderr is inherited
};

// Starts args[0] with exactly env as its environment; -1 when it cannot.
inline pid_t start_child(const std::vector<std::string>& args, const std::vector<std::string>& env,
                         const ChildSetup& setup = {}) {
    if (args.empty()) return -1;
    std::vector<std::string> words = args, vars = env;
    std::vector<char*> argv, envp;
    for (std::string& w : words) argv.push_back(w.data());
    for (std::string& v : vars) envp.push_back(v.data());
    argv.push_back(nullptr);
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!setup.cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, setup.cwd.c_str());
    if (!setup.out.empty())
        posix_spawn_file_actions_addopen(&actions, 1, setup.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (!setup.err.empty())
        posix_spawn_file_actions_addopen(&actions, 2, setup.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

struct ChildEnd {
    int status = -1;    // exit status; -1 when it did not exit normally
    bool hung = false;  // still running at the limit, and killed
};

// Waits for the child; with limit_ms >= 0 one still running after that long
// is killed. A pid of -1 (never started) ends with status -1.
inline ChildEnd wait_child(pid_t pid, int limit_ms = -1) {
    ChildEnd end;
    if (pid < 0) return end;
    int raw = 0;
    if (limit_ms < 0) {
        if (::waitpid(pid, &raw, 0) != pid) return end;
    } else {
        pid_t done = 0;
        for (int waited = 0; waited <= limit_ms && (done = ::waitpid(pid, &raw, WNOHANG)) == 0; waited += 5)
            ::usleep(5000);
        if (done == 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &raw, 0);
            end.hung = true;
            return end;
        }
    }
    if (WIFEXITED(raw)) end.status = WEXITSTATUS(raw);
    return end;
}

// This process's environment after the given variables (the first of two
// equal names counts).
inline std::vector<std::string> env_with(std::vector<std::string> first) {
    for (char** e = environ; *e; ++e) first.emplace_back(*e);
    return first;
}

}  // namespace ziztest
