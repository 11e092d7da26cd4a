#include "platform/fs.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/errors.h"

namespace karvelin {

namespace {

[[noreturn]] void fail(const char* operation, const std::string& path, int error) {
  throw FileError(std::string(operation) + " '" + path + "': " + strerror(error));
}

// The system takes paths as C strings: a NUL would silently name a different, shorter path.
void check_no_nul(const char* operation, const std::string& path) {
  if (path.find('\0') == std::string::npos) return;
  std::string shown;
  for (char c : path) shown += c == '\0' ? std::string("\\x00") : std::string(1, c);
  throw FileError(std::string(operation) + " '" + shown + "': the name holds a NUL character");
}

}  // namespace

bool path_exists(const std::string& path) {
  if (path.find('\0') != std::string::npos) return false;
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

void create_directories(const std::string& path) {
  static const char kOperation[] = "cannot create folder";
  check_no_nul(kOperation, path);
  // Make each missing folder from the top down; an existing folder is accepted at every level.
  for (size_t pos = 0;;) {
    size_t slash = path.find('/', pos);
    std::string prefix = path.substr(0, slash);
    if (!prefix.empty() && mkdir(prefix.c_str(), 0777) != 0) {
      int error = errno;
      struct stat info;
      if (stat(prefix.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        fail(kOperation, prefix, error);
    }
    if (slash == std::string::npos) break;
    pos = slash + 1;
  }
}

uint64_t file_size(const std::string& path) {
  static const char kOperation[] = "cannot read the size of";
  check_no_nul(kOperation, path);
  struct stat info;
  if (stat(path.c_str(), &info) != 0) fail(kOperation, path, errno);
  return static_cast<uint64_t>(info.st_size);
}

InputFile::InputFile(const std::string& path) : path_(path) {
  static const char kOperation[] = "cannot open";
  check_no_nul(kOperation, path);
  fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) fail(kOperation, path, errno);
  struct stat info;
  if (fstat(fd_, &info) != 0 || S_ISDIR(info.st_mode)) {
    int error = S_ISDIR(info.st_mode) ? EISDIR : errno;
    ::close(fd_);
    fd_ = -1;
    fail(kOperation, path, error);
  }
}

InputFile::~InputFile() {
  if (fd_ >= 0) ::close(fd_);
}

size_t InputFile::read(char* buffer, size_t size) {
  size_t done = 0;
  while (done < size) {
    ssize_t got = ::read(fd_, buffer + done, size - done);
    if (got < 0) {
      if (errno == EINTR) continue;
      fail("cannot read", path_, errno);
    }
    if (got == 0) break;
    done += static_cast<size_t>(got);
  }
  return done;
}

uint64_t InputFile::size() const {
  struct stat info;
  if (fstat(fd_, &info) != 0) fail("cannot read the size of", path_, errno);
  return static_cast<uint64_t>(info.st_size);
}

OutputFile::OutputFile(const std::string& path) : path_(path) {
  static const char kOperation[] = "cannot open for writing";
  check_no_nul(kOperation, path);
  fd_ = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd_ < 0) fail(kOperation, path, errno);
}

OutputFile::~OutputFile() {
  if (fd_ >= 0) ::close(fd_);
}

void OutputFile::write(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t done = ::write(fd_, bytes.data(), bytes.size());
    if (done < 0) {
      if (errno == EINTR) continue;
      fail("cannot write", path_, errno);
    }
    bytes.remove_prefix(static_cast<size_t>(done));
  }
}

void OutputFile::close() {
  int fd = fd_;
  fd_ = -1;
  if (fd >= 0 && ::close(fd) != 0) fail("cannot close", path_, errno);
}

}  // namespace karvelin
