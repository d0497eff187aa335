#pragma once
// A process id that names no running process, for tests of what a killed
// writer leaves: the id of a child that has already ended and been reaped.
#include <sys/wait.h>
#include <unistd.h>

namespace kvx::testing {

inline long GonePid() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return static_cast<long>(child);
}

}  // namespace kvx::testing
