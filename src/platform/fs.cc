#include "platform/fs.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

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

// Closes `fd`, open on `path`, and refuses the file for `reason`.
[[noreturn]] void refuse_open(int& fd, const char* operation, const std::string& path,
                              const std::string& reason) {
  ::close(fd);
  fd = -1;
  throw FileError(std::string(operation) + " '" + path + "': " + reason);
}

FileIdentity identity_of(const struct stat& info) {
  return {static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
}

// What a file that is not a regular file is, for the message that refuses it.
const char* kind_of(mode_t mode) {
  if (S_ISFIFO(mode)) return "a named pipe";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "a special file";
}

// The reason that refuses a file that is not a regular file, in the same words for reading and
// for writing.
std::string not_regular(mode_t mode) {
  return std::string("not a regular file but ") + kind_of(mode);
}

constexpr char kOpenForWriting[] = "cannot open for writing";

}  // namespace

bool path_exists(const std::string& path) {
  if (path.find('\0') != std::string::npos) return false;
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

std::optional<FileIdentity> file_identity(const std::string& path) {
  if (path.find('\0') != std::string::npos) return std::nullopt;
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return std::nullopt;
  return identity_of(info);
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
  // Without O_NONBLOCK, opening a named pipe waits for a writer, for good if none comes. The kind
  // of file is then tested on the open descriptor, so that nothing can take the place of the file
  // between the test and the reads.
  fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd_ < 0) fail(kOperation, path, errno);
  auto refuse = [&](const std::string& reason) { refuse_open(fd_, kOperation, path, reason); };
  struct stat info;
  if (fstat(fd_, &info) != 0) refuse(strerror(errno));
  if (S_ISDIR(info.st_mode)) refuse(strerror(EISDIR));
  // Anything else that is not a regular file may never end (a device such as /dev/zero) or give
  // different bytes to each of the program's reads of it (a pipe).
  if (!S_ISREG(info.st_mode)) refuse(not_regular(info.st_mode));
  // A regular file's reads do not wait anyway; clear the flag so that they are ordinary reads.
  const int flags = fcntl(fd_, F_GETFL);
  if (flags < 0 || fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK) != 0) refuse(strerror(errno));
  size_ = static_cast<uint64_t>(info.st_size);
  identity_ = identity_of(info);
}

InputFile::~InputFile() {
  if (fd_ >= 0) ::close(fd_);
}

size_t InputFile::read(char* buffer, size_t size) {
  // Never past the size at opening: bytes appended meanwhile are not part of what was opened.
  size = static_cast<size_t>(std::min<uint64_t>(size, size_ - offset_));
  size_t done = 0;
  while (done < size) {
    ssize_t got = ::read(fd_, buffer + done, size - done);
    if (got < 0) {
      if (errno == EINTR) continue;
      fail("cannot read", path_, errno);
    }
    if (got == 0) {
      throw FileError("cannot read '" + path_ + "': the file ended after " +
                      std::to_string(offset_ + done) + " of the " + std::to_string(size_) +
                      " bytes it held when it was opened");
    }
    done += static_cast<size_t>(got);
  }
  offset_ += done;
  return done;
}

OutputFile::OutputFile(const std::string& path, const OutputVet& vet) : path_(path) {
  check_no_nul(kOpenForWriting, path);
  // Not O_TRUNC: which file the path leads to is known only once it is open, and a file that is
  // refused must still hold every byte. Testing the path before the open would leave a gap in
  // which a link could be put in its place. Without O_NONBLOCK, opening a named pipe waits for a
  // reader, for good if none comes; with it, the open fails at once.
  fd_ = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
  if (fd_ < 0) {
    const int error = errno;
    // A named pipe without a reader or a socket fails with "No such device or address": what the
    // path leads to tells the user more. A folder keeps the system's own reason.
    struct stat info;
    if (stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) {
      throw FileError(std::string(kOpenForWriting) + " '" + path +
                      "': " + not_regular(info.st_mode));
    }
    fail(kOpenForWriting, path, error);
  }
  auto refuse = [&](const std::string& reason) { refuse_open(fd_, kOpenForWriting, path, reason); };
  struct stat info;
  if (fstat(fd_, &info) != 0) refuse(strerror(errno));
  // A pipe with a reader, or a device, opens: neither holds what is written to it.
  if (!S_ISREG(info.st_mode)) refuse(not_regular(info.st_mode));
  identity_ = identity_of(info);
  if (vet) {
    std::optional<std::string> reason;
    try {
      reason = vet(identity_);
    } catch (...) {
      ::close(fd_);
      fd_ = -1;
      throw;
    }
    if (reason) refuse(*reason);
  }
  // A regular file's writes do not wait anyway; clear the flag so that they are ordinary writes.
  const int flags = fcntl(fd_, F_GETFL);
  if (flags < 0 || fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK) != 0) refuse(strerror(errno));
  if (ftruncate(fd_, 0) != 0) refuse(strerror(errno));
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

void check_output_path(const std::string& path, const OutputVet& vet) {
  const std::optional<FileIdentity> identity = file_identity(path);
  if (!identity) return;
  if (std::optional<std::string> reason = vet(*identity)) {
    throw FileError(std::string(kOpenForWriting) + " '" + path + "': " + *reason);
  }
}

void OutputFile::close() {
  int fd = fd_;
  fd_ = -1;
  if (fd >= 0 && ::close(fd) != 0) fail("cannot close", path_, errno);
}

}  // namespace karvelin
