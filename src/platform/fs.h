// The file system. Paths are bytes, passed to the system as they stand; a path holding a NUL byte
// cannot name a file and is an error, never cut short. Every failure is a FileError whose message
// names the operation, the path and the system's reason.
#ifndef KARVELIN_PLATFORM_FS_H_
#define KARVELIN_PLATFORM_FS_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace karvelin {

// Which file a path leads to, links followed: the device that holds it and its inode there. Two
// paths that lead to the same identity name one file, through a symbolic link or a hard link.
struct FileIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

// Whether `path` names something (a file or a folder); a path that cannot be tested does not.
bool path_exists(const std::string& path);

// The file `path` leads to at this moment, links followed; none when it leads to nothing (a
// missing file, a dangling link) or cannot be tested. Never throws.
std::optional<FileIdentity> file_identity(const std::string& path);

// Creates the folder `path` and any missing folder above it; an existing folder is accepted.
void create_directories(const std::string& path);

// The size in bytes of the file at `path`.
uint64_t file_size(const std::string& path);

// A regular file open for reading bytes, closed when the object goes. The reads give as many
// bytes as the file held when it was opened: no more (what is appended later is not read) and no
// fewer (a file cut short while it is read, by another program truncating it, is an error, never
// a shorter text).
class InputFile {
 public:
  // Refuses anything but a regular file, links followed: a folder, a named pipe, a device. The
  // open itself never waits, as it would on a named pipe without a writer.
  explicit InputFile(const std::string& path);
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile();

  // Reads up to `size` bytes; fewer only at the end of the file as it was opened, 0 there.
  size_t read(char* buffer, size_t size);
  // The size of the file when it was opened: the number of bytes the reads give in all.
  uint64_t size() const { return size_; }
  // The file that was opened, whatever path led to it.
  FileIdentity identity() const { return identity_; }

 private:
  std::string path_;
  int fd_ = -1;
  uint64_t size_ = 0;
  FileIdentity identity_;
  uint64_t offset_ = 0;  // the bytes read so far
};

// Says why the file of this identity must not be written, or nothing when it may be.
using OutputVet = std::function<std::optional<std::string>(const FileIdentity&)>;

// A regular file open for writing bytes: created, or emptied when it exists. Closed when the
// object goes (close() reports a failure of the final close; the destructor cannot).
class OutputFile {
 public:
  // Refuses anything but a regular file, links followed: a folder, a named pipe, a socket, a
  // device, each named in the message. The open never waits, as a plain open would on a named
  // pipe without a reader. When `vet` is given, it is asked about the opened file, and a reason it
  // gives refuses the file with that reason, before a byte of it is emptied: a link left under an
  // output's name must never make the program write over a file it must keep.
  explicit OutputFile(const std::string& path, const OutputVet& vet = {});
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();

  // The file that was opened, whatever path led to it.
  FileIdentity identity() const { return identity_; }
  // Writes all of `bytes`.
  void write(std::string_view bytes);
  void close();

 private:
  std::string path_;
  int fd_ = -1;
  FileIdentity identity_;
};

// Asks `vet` about the file that `path` leads to at this moment, links followed, without opening
// or creating anything, and throws the FileError that OutputFile(path, vet) would throw for the
// reason it gives. A path that leads to nothing, or cannot be tested, passes: opening it will
// tell. This tells early what an OutputFile would refuse; only the vet at the open is sure.
void check_output_path(const std::string& path, const OutputVet& vet);

}  // namespace karvelin

#endif  // KARVELIN_PLATFORM_FS_H_
