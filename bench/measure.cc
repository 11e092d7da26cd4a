// Runs one command and reports its wall time and the peak resident memory of the largest process
// it started (itself or any descendant it waited for), so that pipelines can be measured too.
//
//   karvelin_bench_measure RESULT_FILE COMMAND [ARG...]
//
// The command inherits standard input, output and error. RESULT_FILE receives one line:
// "<seconds> <peak kB> <exit status>". The tool's own exit status is the command's.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: karvelin_bench_measure RESULT_FILE COMMAND [ARG...]\n";
    return 2;
  }
  const auto start = std::chrono::steady_clock::now();
  pid_t child = fork();
  if (child < 0) {
    std::perror("fork");
    return 2;
  }
  if (child == 0) {
    execvp(argv[2], argv + 2);
    std::perror(argv[2]);
    _exit(127);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) {
      std::perror("waitpid");
      return 2;
    }
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  struct rusage usage;
  std::memset(&usage, 0, sizeof usage);
  getrusage(RUSAGE_CHILDREN, &usage);  // ru_maxrss in kB on Linux
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::ofstream(argv[1]) << seconds << " " << usage.ru_maxrss << " " << code << "\n";
  return code;
}
