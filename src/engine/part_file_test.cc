#include "engine/part_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "platform/errors.h"
#include "support/novel.h"

namespace karvelin {
namespace {

struct Written {
  std::istringstream in;
  std::ostringstream out;
  Console console{in, out};
};

// The size shown is the closed file's, mark included: 2,621 characters of UTF-16 are 5,242 bytes,
// just under 0.005 MB, and the mark takes the file over it.
TEST(PartFileTest, WritesTheEncodedTextAndReportsTheFileSize) {
  TempDir dir;
  const std::u32string text(2621, U'a');
  struct Case {
    std::string codec, name, detail, line;
    size_t bytes;
  } cases[] = {
      {"utf-16", "a.txt", "3章, ", "已生成: a.txt (3章, 0.01MB)\n", 5244},
      {"utf-16le", "b.txt", "", "已生成: b.txt (0.00MB)\n", 5242},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.codec);
    Written w;
    write_part(w.console, dir.file(c.name), std::nullopt, c.name, c.detail, Codec::lookup(c.codec),
               text);
    EXPECT_EQ(w.out.str(), c.line);
    const std::string bytes = dir.read(c.name);
    EXPECT_EQ(bytes.size(), c.bytes);
    EXPECT_TRUE(bytes == encode_as(text, c.codec));
  }
}

// A failure prints nothing. The file is opened before the text is encoded, so a character the
// codec cannot write leaves it empty, and an existing part of that name is emptied too; a path
// that leads to the input is refused before that, and the input is left whole.
TEST(PartFileTest, FailuresPrintNothing) {
  TempDir dir;
  {
    Written w;
    dir.write("c.txt", "an older part");
    EXPECT_THROW(write_part(w.console, dir.file("c.txt"), std::nullopt, "c.txt", "",
                            Codec::lookup("latin1"), U"ab字"),
                 EncodeError);
    EXPECT_EQ(w.out.str(), "");
    EXPECT_EQ(dir.read("c.txt"), "");
  }
  {
    Written w;
    std::filesystem::create_directory(dir.file("d.txt"));
    EXPECT_THROW(write_part(w.console, dir.file("d.txt"), std::nullopt, "d.txt", "",
                            Codec::lookup("utf-8"), U"ab"),
                 FileError);
    EXPECT_EQ(w.out.str(), "");
  }
  {
    Written w;
    dir.write("book.txt", "the whole book");
    std::filesystem::create_symlink("book.txt", dir.file("e.txt"));
    const FileIdentity input = InputFile(dir.file("book.txt")).identity();
    EXPECT_THROW(
        write_part(w.console, dir.file("e.txt"), input, "e.txt", "", Codec::lookup("utf-8"), U"ab"),
        FileError);
    EXPECT_EQ(w.out.str(), "");
    EXPECT_EQ(dir.read("book.txt"), "the whole book");
  }
}

}  // namespace
}  // namespace karvelin
