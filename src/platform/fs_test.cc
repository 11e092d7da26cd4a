#include "platform/fs.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>

#include "platform/errors.h"
#include "support/file_error.h"
#include "support/novel.h"

namespace karvelin {
namespace {

TEST(FsTest, CreateDirectories) {
  TempDir dir;
  create_directories(dir.file("a/b/c"));
  create_directories(dir.file("a/b/c"));  // an existing folder is accepted
  create_directories(dir.file("a/b/c/"));
  EXPECT_TRUE(std::filesystem::is_directory(dir.file("a/b/c")));

  dir.write("f", "x");
  EXPECT_THROW(create_directories(dir.file("f")), FileError);
  EXPECT_THROW(create_directories(dir.file("f/g")), FileError);
}

TEST(FsTest, NulNeverShortensAName) {
  TempDir dir;
  std::string name = dir.file("a");
  name += '\0';
  name += "b";
  try {
    OutputFile file(name);
    FAIL();
  } catch (const FileError& error) {
    EXPECT_NE(std::string(error.what()).find("a\\x00b"), std::string::npos) << error.what();
  }
  EXPECT_FALSE(dir.exists("a"));
  EXPECT_FALSE(path_exists(name));
  EXPECT_THROW(create_directories(name), FileError);
}

TEST(FsTest, WriteReadAndSize) {
  TempDir dir;
  {
    OutputFile file(dir.file("x"));
    file.write("hello");
    file.close();
  }
  EXPECT_EQ(file_size(dir.file("x")), 5u);
  {
    OutputFile file(dir.file("x"));  // an existing file is emptied
    file.close();
  }
  EXPECT_EQ(file_size(dir.file("x")), 0u);
  EXPECT_THROW(InputFile{dir.path()}, FileError);  // a folder cannot be read as a file
  EXPECT_THROW(InputFile{dir.file("missing")}, FileError);
  try {
    OutputFile file(dir.file("no/such/folder/x"));
    FAIL();
  } catch (const FileError& error) {
    EXPECT_NE(std::string(error.what()).find(dir.file("no/such/folder/x")), std::string::npos);
  }
}

// Only regular files are read, whatever leads to them; the refusal names the path and the kind.
TEST(FsTest, InputFileRefusesAllButRegularFiles) {
  TempDir dir;
  std::filesystem::create_directory(dir.file("folder.txt"));
  std::filesystem::create_symlink("/dev/zero", dir.file("zero.txt"));
  ASSERT_EQ(mkfifo(dir.file("pipe.txt").c_str(), 0600), 0) << std::strerror(errno);
  // The test holds the pipe's write end: an open that blocks until a writer comes would not
  // hang here, and an InputFile that accepted the pipe would throw nothing.
  const int writer = open(dir.file("pipe.txt").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(writer, 0) << std::strerror(errno);
  dir.write("store/text.txt", "abc");
  std::filesystem::create_symlink("store/text.txt", dir.file("link.txt"));
  std::filesystem::create_symlink("link.txt", dir.file("link-to-link.txt"));

  struct Case {
    std::string name;
    std::string reason;
  } refused[] = {
      {"folder.txt", std::strerror(EISDIR)},
      {"zero.txt", "not a regular file but a character device"},
      {"pipe.txt", "not a regular file but a named pipe"},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.name);
    const std::string message = file_error([&] { InputFile file(dir.file(c.name)); });
    EXPECT_EQ(message, "cannot open '" + dir.file(c.name) + "': " + c.reason);
  }
  close(writer);

  for (const char* name : {"link.txt", "link-to-link.txt"}) {
    SCOPED_TRACE(name);
    InputFile file(dir.file(name));
    std::string bytes(10, '\0');
    bytes.resize(file.read(bytes.data(), bytes.size()));
    EXPECT_EQ(bytes, "abc");
  }
}

// An output path that leads to the input, however it gets there, is refused with a message naming
// that path, and the input keeps every byte; any other file is emptied and written as before,
// one that holds the input's bytes but is another file too.
TEST(FsTest, OutputFileRefusesThePathsThatLeadToTheInput) {
  TempDir dir;
  const std::string book = "第一章\n正文\n";
  dir.write("book.txt", book);
  dir.write("out/other.txt", "an older part");
  dir.write("out/copy.txt", book);
  std::filesystem::create_symlink("../book.txt", dir.file("out/symlink.txt"));
  std::filesystem::create_symlink("symlink.txt", dir.file("out/symlink-to-symlink.txt"));
  std::filesystem::create_hard_link(dir.file("book.txt"), dir.file("out/hardlink.txt"));
  std::filesystem::create_symlink("other.txt", dir.file("out/symlink-to-other.txt"));
  const FileIdentity input_file = InputFile(dir.file("book.txt")).identity();
  const OutputVet input = [&](const FileIdentity& identity) -> std::optional<std::string> {
    if (identity == input_file) return "it is the input file";
    return std::nullopt;
  };

  for (const char* name :
       {"book.txt", "out/symlink.txt", "out/symlink-to-symlink.txt", "out/hardlink.txt"}) {
    SCOPED_TRACE(name);
    const std::string message = file_error([&] {
      OutputFile file(dir.file(name), input);
      file.write("a part");
    });
    EXPECT_EQ(message, "cannot open for writing '" + dir.file(name) + "': it is the input file");
    EXPECT_EQ(dir.read("book.txt"), book);
  }

  struct Case {
    std::string name;     // the path written
    std::string written;  // the file that receives the bytes
  } written[] = {
      {"out/other.txt", "out/other.txt"},
      {"out/copy.txt", "out/copy.txt"},
      {"out/symlink-to-other.txt", "out/other.txt"},
      {"out/new.txt", "out/new.txt"},
  };
  for (const Case& c : written) {
    SCOPED_TRACE(c.name);
    OutputFile file(dir.file(c.name), input);
    file.write("part");
    file.close();
    EXPECT_EQ(dir.read(c.written), "part");
  }
  EXPECT_EQ(dir.read("book.txt"), book);
  EXPECT_TRUE(std::filesystem::is_symlink(dir.file("out/symlink.txt")));
}

// Only a regular file is written, whatever leads to it, and the open never waits: what else the
// path leads to is named in the refusal, in the words loading uses, and is left as it was.
TEST(FsTest, OutputFileRefusesAllButRegularFiles) {
  TempDir dir;
  std::filesystem::create_directory(dir.file("folder.txt"));
  std::filesystem::create_symlink("folder.txt", dir.file("link-to-folder.txt"));
  std::filesystem::create_symlink("/dev/null", dir.file("null.txt"));
  ASSERT_EQ(mkfifo(dir.file("pipe.txt").c_str(), 0600), 0) << std::strerror(errno);
  ASSERT_EQ(mkfifo(dir.file("read-pipe.txt").c_str(), 0600), 0) << std::strerror(errno);
  std::filesystem::create_symlink("pipe.txt", dir.file("link-to-pipe.txt"));
  // A socket file, as a program serving on a local socket leaves one.
  const int server = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(server, 0) << std::strerror(errno);
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  const std::string socket_path = dir.file("socket.txt");
  ASSERT_LT(socket_path.size(), sizeof address.sun_path);
  std::memcpy(address.sun_path, socket_path.c_str(), socket_path.size() + 1);
  ASSERT_EQ(bind(server, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0)
      << std::strerror(errno);
  // A reader on one pipe: its open succeeds, and the file is refused once it is known.
  const int reader = open(dir.file("read-pipe.txt").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0) << std::strerror(errno);

  struct Case {
    std::string name;
    std::string reason;
  } refused[] = {
      {"folder.txt", std::strerror(EISDIR)},
      {"link-to-folder.txt", std::strerror(EISDIR)},
      {"null.txt", "not a regular file but a character device"},
      {"pipe.txt", "not a regular file but a named pipe"},  // no reader: the open fails at once
      {"link-to-pipe.txt", "not a regular file but a named pipe"},
      {"read-pipe.txt", "not a regular file but a named pipe"},
      {"socket.txt", "not a regular file but a socket"},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.file(c.name);
    // An open that waits for a reader would hang the suite: it is given five seconds, then a
    // reader is opened to release it, and the test fails.
    auto opened = std::async(std::launch::async, [&] {
      return file_error([&] {
        OutputFile file(path);
        file.write("a part");
      });
    });
    if (opened.wait_for(std::chrono::seconds(5)) == std::future_status::timeout) {
      ADD_FAILURE() << "the open waited for a reader";
      const int release = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
      opened.wait();
      if (release >= 0) close(release);
    }
    EXPECT_EQ(opened.get(), "cannot open for writing '" + path + "': " + c.reason);
  }
  char byte;
  EXPECT_EQ(read(reader, &byte, 1), 0) << "the pipe's reader got bytes";
  close(reader);
  close(server);
  EXPECT_TRUE(std::filesystem::is_directory(dir.file("folder.txt")));
  EXPECT_TRUE(dir.list("folder.txt").empty());
}

// The vet is asked about the file the path leads to, not the path: a file written earlier
// through another name is refused however it is reached, and keeps its bytes.
TEST(FsTest, OutputFileRefusesWhatTheVetRefuses) {
  TempDir dir;
  FileIdentity earlier;
  {
    OutputFile file(dir.file("part1.txt"));
    file.write("the first part");
    file.close();
    earlier = file.identity();
  }
  EXPECT_EQ(file_identity(dir.file("part1.txt")), earlier);
  const OutputVet vet = [&](const FileIdentity& identity) -> std::optional<std::string> {
    if (identity == earlier) return "it is the same file as the earlier part";
    return std::nullopt;
  };
  std::filesystem::create_symlink("part1.txt", dir.file("symlink.txt"));
  std::filesystem::create_hard_link(dir.file("part1.txt"), dir.file("hardlink.txt"));
  std::filesystem::create_symlink("missing.txt", dir.file("dangling.txt"));

  for (const char* name : {"part1.txt", "symlink.txt", "hardlink.txt"}) {
    SCOPED_TRACE(name);
    const std::string expected =
        "cannot open for writing '" + dir.file(name) + "': it is the same file as the earlier part";
    EXPECT_EQ(file_error([&] { OutputFile file(dir.file(name), vet); }), expected);
    // Told as early as the path is known, without opening anything.
    EXPECT_EQ(file_error([&] { check_output_path(dir.file(name), vet); }), expected);
  }
  EXPECT_EQ(dir.read("part1.txt"), "the first part");

  // A path that leads to nothing yet passes the early test without the vet being asked; the open
  // then makes a new file (through the link, for the dangling one) that the vet lets pass.
  std::string with_nul = dir.file("a");
  with_nul += '\0';
  for (const std::string& path : {dir.file("new.txt"), dir.file("dangling.txt"), with_nul}) {
    EXPECT_FALSE(file_identity(path).has_value());
    check_output_path(path, [](const FileIdentity&) -> std::optional<std::string> {
      ADD_FAILURE() << "asked about a path that leads to nothing";
      return std::nullopt;
    });
  }
  for (const char* name : {"new.txt", "dangling.txt"}) {
    SCOPED_TRACE(name);
    OutputFile file(dir.file(name), vet);
    file.write("another part");
    file.close();
  }
  EXPECT_EQ(dir.read("missing.txt"), "another part");
}

// A file cut short while it is read is an error naming it, however much was read before the cut;
// the bytes read before it were the file's own.
TEST(FsTest, InputFileThatShrinksWhileReadIsAnError) {
  constexpr size_t kSize = 100000;
  std::string bytes(kSize, '\0');
  for (size_t i = 0; i < kSize; ++i) bytes[i] = static_cast<char>('a' + i % 26);
  struct Case {
    size_t read_before;  // bytes read before the cut
    size_t cut_to;       // the file's size after it
  } cases[] = {
      {0, 0},                   // emptied before the first read
      {0, kSize - 1},           // one byte short, found at the end
      {4096, 50000},            // cut ahead of the reads
      {50000, 50000},           // cut exactly where the reads are
      {60000, 30000},           // cut behind the reads
      {kSize - 1, kSize - 10},  // all but the last byte read
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("read " + std::to_string(c.read_before) + ", cut to " + std::to_string(c.cut_to));
    TempDir dir;
    dir.write("book.txt", bytes);
    InputFile file(dir.file("book.txt"));
    EXPECT_EQ(file.size(), kSize);
    std::string got(c.read_before, '\0');
    ASSERT_EQ(file.read(got.data(), got.size()), c.read_before);
    EXPECT_TRUE(got == bytes.substr(0, c.read_before));
    std::filesystem::resize_file(dir.file("book.txt"), c.cut_to);

    const std::string message = file_error([&] {
      std::string block(8192, '\0');
      while (file.read(block.data(), block.size()) != 0) {
      }
    });
    EXPECT_NE(message.find("cannot read '" + dir.file("book.txt") + "'"), std::string::npos)
        << message;
    EXPECT_NE(message.find(" of the " + std::to_string(kSize) + " bytes"), std::string::npos)
        << message;
  }
}

// Bytes appended after the open are not part of what was opened: the reads end where the file
// ended then, and that is no error.
TEST(FsTest, InputFileReadsTheBytesItHeldWhenOpened) {
  TempDir dir;
  dir.write("log.txt", "first line\n");
  InputFile file(dir.file("log.txt"));
  {
    OutputFile grow(dir.file("log.txt"));  // emptied, then longer than before
    grow.write("a new first line\nand a second\n");
    grow.close();
  }
  std::string got(64, '\0');
  got.resize(file.read(got.data(), got.size()));
  EXPECT_EQ(got, "a new first");
  EXPECT_EQ(file.read(got.data(), got.size()), 0u);
}

}  // namespace
}  // namespace karvelin
