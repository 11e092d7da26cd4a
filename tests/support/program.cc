/*
 * Runs the program under test as a child process, with its standard input, output and error
 * connected through three pipes. run_program forks, and the child resets its signals and limits,
 * rewires descriptors 0 to 2 and execs. The parent then runs a poll loop that writes the input as
 * the pipe accepts it and reads both outputs until each reaches end of file or the time limit
 * passes. While output arrives, the loop checks it for a trigger text that sends SIGINT or runs an
 * intervention, which appends more answers. After the loop the parent reaps the child and records
 * its exit status or the signal that ended it.
 */
#include "support/program.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

// Passed to execve so that the child runs with the test process's own environment.
extern char** environ;

namespace karvelin {

namespace {

// Both ends of a pipe, closed when the object goes.
class Pipe {
 public:
  Pipe() {
    // With O_CLOEXEC, every pipe end closes at exec; only the dup2 copies on descriptors 0 to 2
    // survive, because dup2 clears the flag on the new descriptor.
    if (pipe2(fds_, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  ~Pipe() {
    close_read();
    close_write();
  }
  int read_end() const { return fds_[0]; }
  int write_end() const { return fds_[1]; }
  void close_read() { close_fd(fds_[0]); }
  void close_write() { close_fd(fds_[1]); }

 private:
  // Resetting to -1 makes a second close a no-op, and run_program checks for -1 to tell whether
  // standard input is already closed.
  static void close_fd(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
  int fds_[2] = {-1, -1};
};

// In the child between fork and exec: only async-signal-safe calls, and _exit on failure.
[[noreturn]] void exec_child(const RunOptions& options, const Pipe& in, const Pipe& out,
                             const Pipe& err, char* const argv[]) {
  // The test process ignores SIGPIPE; ignored signals survive exec, and the program must meet
  // the defaults a shell would give it.
  signal(SIGPIPE, SIG_DFL);
  signal(SIGINT, SIG_DFL);
  signal(SIGXFSZ, SIG_DFL);
  if (options.file_size_limit) {
    // Soft and hard limits are both set, so the program cannot raise the limit again; with SIGXFSZ
    // at its default, a write past the limit ends the program with that signal.
    const rlimit limit = {*options.file_size_limit, *options.file_size_limit};
    // Setup failures exit with 126 and a failed exec with 127, so a test can tell them apart from
    // the program's own statuses.
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
  }
  sigset_t none;
  sigemptyset(&none);
  // The signal mask also survives exec; clearing it lets the SIGINT sent by run_program reach the
  // program.
  sigprocmask(SIG_SETMASK, &none, nullptr);
  int out_fd = out.write_end();
  if (!options.stdout_file.empty()) {
    out_fd = open(options.stdout_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out_fd < 0) _exit(126);
  }
  if (dup2(in.read_end(), STDIN_FILENO) < 0 || dup2(out_fd, STDOUT_FILENO) < 0 ||
      dup2(err.write_end(), STDERR_FILENO) < 0) {
    _exit(126);
  }
  if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) _exit(126);
  execve(options.binary.c_str(), argv, environ);
  _exit(127);
}

// Writes then fail with EAGAIN instead of blocking when the pipe is full, and reads fail with
// EAGAIN instead of waiting, so a single loop can serve all three pipes.
void set_nonblocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

}  // namespace

RunResult run_program(const RunOptions& options) {
  // A program that stops reading early must not kill the test with SIGPIPE on our next write.
  signal(SIGPIPE, SIG_IGN);
  // The destructors close any ends still open on every way out, including a throw from poll.
  Pipe in, out, err;
  std::string argv0 = options.binary;
  // execve takes non-const strings, so argv points into a local copy of the path; the program gets
  // no arguments beyond its name.
  char* const argv[] = {argv0.data(), nullptr};

  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) exec_child(options, in, out, err, argv);

  // The parent must drop the child's ends: while it holds a write end of out or err, reads on that
  // pipe never see end of file and the loop would run until the time limit.
  in.close_read();
  out.close_write();
  err.close_write();
  set_nonblocking(in.write_end());
  set_nonblocking(out.read_end());
  set_nonblocking(err.read_end());

  RunResult result;
  std::string input = options.input;
  size_t written = 0;
  bool interrupted = false;
  // Starts true when no intervention is set, so input_done needs no separate case for it.
  bool intervened = !options.intervene;
  // Standard input is closed once everything is written, unless more is to come.
  auto input_done = [&] {
    return written == input.size() && intervened && !options.interrupt_when;
  };
  bool out_open = true, err_open = true;
  const auto deadline = std::chrono::steady_clock::now() + options.time_limit;
  // With empty input and no trigger, the program sees end of input before it reads anything.
  if (input_done()) in.close_write();

  while (out_open || err_open) {
    pollfd fds[3];
    nfds_t count = 0;
    if (out_open) fds[count++] = {out.read_end(), POLLIN, 0};
    if (err_open) fds[count++] = {err.read_end(), POLLIN, 0};
    // POLLOUT is watched only while bytes remain, because a writable pipe with nothing to send
    // would make poll return at once on every round.
    bool feeding = in.write_end() >= 0 && written < input.size();
    if (feeding) fds[count++] = {in.write_end(), POLLOUT, 0};

    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // The cast truncates, so less than one millisecond left already counts as a timeout.
    if (left.count() <= 0) {
      result.timed_out = true;
      break;
    }
    int ready = poll(fds, count, static_cast<int>(left.count()));
    if (ready < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error(std::string("poll failed: ") + std::strerror(errno));
    }
    for (nfds_t i = 0; i < count; ++i) {
      if (fds[i].revents == 0) continue;
      if (fds[i].fd == in.write_end()) {
        ssize_t n = write(fds[i].fd, input.data() + written, input.size() - written);
        if (n > 0) written += static_cast<size_t>(n);
        // The program has closed its standard input or ended: the rest of the answers are moot.
        if (n < 0 && errno != EAGAIN && errno != EINTR) written = input.size();
        continue;
      }
      char buffer[65536];
      ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
      bool is_out = fds[i].fd == out.read_end();
      // A read of 0 is end of file; other errors also close the stream, so the loop cannot spin on
      // it.
      if (n <= 0) {
        (is_out ? out_open : err_open) = false;
        continue;
      }
      (is_out ? result.out : result.err).append(buffer, static_cast<size_t>(n));
      // The search covers all output so far, so a trigger split across two reads is still found;
      // the SIGINT is sent once at most.
      if (is_out && options.interrupt_when && !interrupted &&
          result.out.find(*options.interrupt_when) != std::string::npos) {
        kill(pid, SIGINT);
        interrupted = true;
      }
      // act runs in the test process before the answers are queued; written is kept, so the
      // answers follow the input already sent.
      if (is_out && !intervened && result.out.find(options.intervene->when) != std::string::npos) {
        options.intervene->act();
        intervened = true;
        input += options.intervene->answers;
      }
    }
    // Closed after the round, not during it: the descriptors polled must stay what they were.
    if (in.write_end() >= 0 && input_done()) in.close_write();
  }

  if (result.timed_out) kill(pid, SIGKILL);
  // The program may still be reading after closing its outputs, for example when the interrupt
  // text never appeared; end of input keeps waitpid from waiting on it.
  in.close_write();
  int wstatus = 0;
  while (waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(wstatus)) {
    result.status = WEXITSTATUS(wstatus);
  } else if (WIFSIGNALED(wstatus)) {
    result.signaled = true;
    result.status = WTERMSIG(wstatus);
  }
  if (result.timed_out) {
    // A non-fatal failure, so the caller still gets the partial result to inspect.
    ADD_FAILURE() << options.binary << " did not end within " << options.time_limit.count()
                  << " s and was killed; its output so far:\n"
                  << result.out;
  }
  return result;
}

// Uses the default binary and time limit, and standard input closes after the input.
RunResult run_karvelin(const std::string& cwd, std::string_view input) {
  RunOptions options;
  options.cwd = cwd;
  options.input = std::string(input);
  return run_program(options);
}

RunResult run_karvelin_interrupted(const std::string& cwd, std::string_view input,
                                   std::string_view interrupt_when) {
  RunOptions options;
  options.cwd = cwd;
  options.input = std::string(input);
  options.interrupt_when = std::string(interrupt_when);
  return run_program(options);
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  size_t start = 0;
  // Each round takes the text up to the next line feed and moves past it, so "a\n\nb" yields "a",
  // "", "b", and "a\n" yields only "a".
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    result.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return result;
}

}  // namespace karvelin
