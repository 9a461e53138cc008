// Runs a tool or the game as a child process for the tools' tests: a hard time limit (timeout's
// 124 means it hung), the exit code (128 + signal when it was killed) and all it printed.
#pragma once
#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace tools_test {

struct ProcessResult {
    int exitCode = -1;
    std::string output;
};

inline ProcessResult RunCommand(const std::string& command, int timeoutSeconds) {
    ProcessResult r;
    FILE* p = ::popen(("timeout " + std::to_string(timeoutSeconds) + " " + command + " 2>&1").c_str(), "r");
    if (!p) return r;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
    int status = ::pclose(p);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return r;
}

}  // namespace tools_test
