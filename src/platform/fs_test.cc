#include "platform/fs.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/errors.h"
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

}  // namespace
}  // namespace karvelin
