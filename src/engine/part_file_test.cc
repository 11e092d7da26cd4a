#include "engine/part_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "support/file_error.h"
#include "support/novel.h"

namespace karvelin {
namespace {

// A run of parts named `names`, written into the folder "parts" of `dir`; the input is "book.txt"
// of `dir`, held open from the start as the engine holds it.
struct PartRun {
  PartRun(const TempDir& dir, std::vector<std::string> part_names,
          std::string_view codec_name = "utf-8")
      : names(std::move(part_names)),
        codec(Codec::lookup(codec_name)),
        input_path(dir.file("book.txt")),
        folder(dir.file("parts")) {
    if (std::filesystem::exists(input_path)) input = std::make_unique<InputFile>(input_path);
    std::filesystem::create_directories(this->folder);
  }

  PartWriter& writer() {
    if (!writer_) {
      writer_ = std::make_unique<PartWriter>(
          console, codec, input_path, input ? std::optional(input->identity()) : std::nullopt,
          folder, PathStyle::kPosix, names.size(), [this](uint64_t part) { return names[part]; });
    }
    return *writer_;
  }

  std::vector<std::string> names;
  Codec codec;
  std::string input_path;
  std::string folder;
  std::unique_ptr<InputFile> input;
  std::istringstream in;
  std::ostringstream out;
  Console console{in, out};

 private:
  std::unique_ptr<PartWriter> writer_;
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
    PartRun run(dir, {c.name}, c.codec);
    EXPECT_EQ(run.writer().write(0, c.detail, text), dir.file("parts/" + c.name));
    EXPECT_EQ(run.out.str(), c.line);
    const std::string bytes = dir.read("parts/" + c.name);
    EXPECT_EQ(bytes.size(), c.bytes);
    EXPECT_TRUE(bytes == encode_as(text, c.codec));
  }
}

// A failure prints nothing. The file is opened before the text is encoded, so a character the
// codec cannot write leaves it empty, and an existing part of that name is emptied too; a path
// that leads to the input is refused before that, and the input is left whole.
TEST(PartFileTest, FailuresPrintNothing) {
  TempDir dir;
  dir.write("book.txt", "the whole book");
  {
    PartRun run(dir, {"c.txt"}, "latin1");
    dir.write("parts/c.txt", "an older part");
    EXPECT_THROW(run.writer().write(0, "", U"ab字"), EncodeError);
    EXPECT_EQ(run.out.str(), "");
    EXPECT_EQ(dir.read("parts/c.txt"), "");
  }
  {
    PartRun run(dir, {"d.txt"});
    std::filesystem::create_directory(dir.file("parts/d.txt"));
    EXPECT_THROW(run.writer().write(0, "", U"ab"), FileError);
    EXPECT_EQ(run.out.str(), "");
  }
  {
    PartRun run(dir, {"e.txt"});
    std::filesystem::create_symlink("../book.txt", dir.file("parts/e.txt"));
    EXPECT_THROW(run.writer().write(0, "", U"ab"), FileError);
    EXPECT_EQ(run.out.str(), "");
    EXPECT_EQ(dir.read("book.txt"), "the whole book");
  }
}

// Paths that lead to the input, or two parts' paths that lead to one file, are found before the
// first part is opened: nothing is written, and every file keeps its bytes.
TEST(PartFileTest, PathsThatLeadToTheInputOrToAnotherPartAreRefusedBeforeAnythingIsWritten) {
  const std::vector<std::string> names = {"p1.txt", "p2.txt", "p3.txt"};
  struct Case {
    std::string name;
    // Prepares the folder "parts" of `dir` next to "book.txt", whose path the run holds open.
    std::function<void(const TempDir&)> prepare;
    std::string refused;  // the part refused
    std::string reason;   // with the folder's path as <parts>
  } cases[] = {
      {"a symbolic link to the input under the last part's name",
       [](const TempDir& dir) {
         std::filesystem::create_symlink(dir.file("book.txt"), dir.file("parts/p3.txt"));
       },
       "p3.txt", "it is the input file"},
      {"a hard link to the input under the second part's name",
       [](const TempDir& dir) {
         std::filesystem::create_hard_link(dir.file("book.txt"), dir.file("parts/p2.txt"));
       },
       "p2.txt", "it is the input file"},
      {"a link to the input's path, after a new file was saved over the input",
       [](const TempDir& dir) {
         std::filesystem::create_symlink(dir.file("book.txt"), dir.file("parts/p2.txt"));
         dir.write("book.txt.new", "the book, edited");
         std::filesystem::rename(dir.file("book.txt.new"), dir.file("book.txt"));
       },
       "p2.txt", "it is the input file"},
      {"a link from the last part's name to the first part's file",
       [](const TempDir& dir) {
         dir.write("parts/p1.txt", "an older first part");
         std::filesystem::create_symlink("p1.txt", dir.file("parts/p3.txt"));
       },
       "p3.txt", "it is the same file as the earlier part '<parts>/p1.txt'"},
      {"a hard link from the second part's name to an older third part",
       [](const TempDir& dir) {
         dir.write("parts/p3.txt", "an older third part");
         std::filesystem::create_hard_link(dir.file("parts/p3.txt"), dir.file("parts/p2.txt"));
       },
       "p3.txt", "it is the same file as the earlier part '<parts>/p2.txt'"},
      {"two links elsewhere to one file",
       [](const TempDir& dir) {
         dir.write("other.txt", "another book");
         std::filesystem::create_symlink("../other.txt", dir.file("parts/p1.txt"));
         std::filesystem::create_symlink("../other.txt", dir.file("parts/p2.txt"));
       },
       "p2.txt", "it is the same file as the earlier part '<parts>/p1.txt'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    dir.write("book.txt", "the whole book");
    PartRun run(dir, names);
    c.prepare(dir);
    std::vector<std::pair<std::string, std::string>> before;
    for (const std::string& name : dir.list("parts")) {
      before.emplace_back(name, dir.read("parts/" + name));
    }
    const std::string book = dir.read("book.txt");

    std::string reason = c.reason;
    if (size_t at = reason.find("<parts>"); at != std::string::npos) {
      reason.replace(at, 7, run.folder);
    }
    EXPECT_EQ(file_error([&] { run.writer().write(0, "", U"第一部分"); }),
              "cannot open for writing '" + run.folder + "/" + c.refused + "': " + reason);
    EXPECT_EQ(run.out.str(), "");
    EXPECT_EQ(dir.read("book.txt"), book);
    std::vector<std::pair<std::string, std::string>> after;
    for (const std::string& name : dir.list("parts")) {
      after.emplace_back(name, dir.read("parts/" + name));
    }
    EXPECT_EQ(after, before);
  }
}

// What changes while the parts are written is found when the part is opened: the parts before it
// stay as written, the input and the earlier parts keep their bytes.
TEST(PartFileTest, EachOpenRefusesTheInputAndTheFilesOfEarlierParts) {
  const std::vector<std::string> names = {"p1.txt", "p2.txt", "p3.txt"};
  struct Case {
    std::string name;
    // Done after the first part is written.
    std::function<void(const TempDir&)> change;
    std::string reason;  // the third part's refusal, with the folder's path as <parts>
  } cases[] = {
      {"a hard link to the input appears",
       [](const TempDir& dir) {
         std::filesystem::create_hard_link(dir.file("book.txt"), dir.file("parts/p3.txt"));
       },
       "it is the input file"},
      {"the input is saved over and a link to its path appears",
       [](const TempDir& dir) {
         dir.write("book.txt.new", "the book, edited");
         std::filesystem::rename(dir.file("book.txt.new"), dir.file("book.txt"));
         std::filesystem::create_symlink(dir.file("book.txt"), dir.file("parts/p3.txt"));
       },
       "it is the input file"},
      {"a link to the first part appears",
       [](const TempDir& dir) {
         std::filesystem::create_symlink("p1.txt", dir.file("parts/p3.txt"));
       },
       "it is the same file as the earlier part '<parts>/p1.txt'"},
      {"the first part is moved to the third part's name",
       [](const TempDir& dir) {
         std::filesystem::rename(dir.file("parts/p1.txt"), dir.file("parts/p3.txt"));
       },
       "it is the same file as the earlier part '<parts>/p1.txt'"},
      // Already there before the run: the dangling link leads to nothing until the first part
      // is written through its own name.
      {"a link to the first part's name, there from the start", nullptr,
       "it is the same file as the earlier part '<parts>/p1.txt'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    dir.write("book.txt", "the whole book");
    PartRun run(dir, names);
    if (!c.change) std::filesystem::create_symlink("p1.txt", dir.file("parts/p3.txt"));
    run.writer().write(0, "", U"第一部分");
    if (c.change) c.change(dir);
    const std::string book = dir.read("book.txt");
    run.writer().write(1, "", U"第二部分");

    std::string reason = c.reason;
    if (size_t at = reason.find("<parts>"); at != std::string::npos) {
      reason.replace(at, 7, run.folder);
    }
    EXPECT_EQ(file_error([&] { run.writer().write(2, "", U"第三部分"); }),
              "cannot open for writing '" + run.folder + "/p3.txt': " + reason);
    EXPECT_EQ(run.out.str(), "已生成: p1.txt (0.00MB)\n已生成: p2.txt (0.00MB)\n");
    EXPECT_EQ(dir.read("book.txt"), book);
    EXPECT_EQ(dir.read("parts/p2.txt"), "第二部分");
    EXPECT_EQ(dir.read("parts/p3.txt"), c.reason == "it is the input file" ? book : "第一部分");
  }
}

// The file the text was read from stays the input when its path leads nowhere any more.
TEST(PartFileTest, TheInputMovedUnderAPartsNameIsRefused) {
  TempDir dir;
  dir.write("book.txt", "the whole book");
  PartRun run(dir, {"p1.txt", "p2.txt"});
  run.writer().write(0, "", U"第一部分");
  std::filesystem::rename(dir.file("book.txt"), dir.file("parts/p2.txt"));
  EXPECT_EQ(file_error([&] { run.writer().write(1, "", U"第二部分"); }),
            "cannot open for writing '" + run.folder + "/p2.txt': it is the input file");
  EXPECT_EQ(dir.read("parts/p2.txt"), "the whole book");
}

}  // namespace
}  // namespace karvelin
