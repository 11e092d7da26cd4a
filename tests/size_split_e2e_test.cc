// Whole runs that split: the size-only split's transcript and files, and, for generated texts in
// every encoding the program is meant for, parts that put back together give the text again.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "support/novel.h"
#include "support/program.h"
#include "support/transcript.h"

namespace karvelin {
namespace {

constexpr std::string_view kGbk = "gbk";

// `chars` characters of paragraphs without any heading.
std::u32string plain_text(size_t chars, uint32_t seed) {
  NovelOptions options;
  options.seed = seed;
  return make_paragraphs(chars, options);
}

// Writes `text` in GBK as plain.txt and returns its bytes.
std::string write_gbk(const TempDir& dir, std::u32string_view text) {
  std::string bytes = encode_as(text, kGbk);
  dir.write("plain.txt", bytes);
  return bytes;
}

TEST(SizeSplitRunTest, AnsweredYesWritesEveryPartAndEndsWithoutTheExitPrompt) {
  TempDir dir;
  const std::u32string text = plain_text(15000, 21);
  const std::string bytes = write_gbk(dir, text);
  const SizeSplit split = size_split(text, kGbk, 0.01);
  ASSERT_EQ(split.num_files, 3u);  // about 30 KB against 10,485.76 bytes

  Transcript expected;
  expected.banner().through_size_prompt(bytes, text.size(), 0);
  add_size_only_header(expected, split, "0.01");
  PartFiles files = add_size_only_writing(expected, split, kGbk, "plain", "plain_按大小分割");

  RunResult run = run_karvelin(dir.path(), "plain.txt\n0.01\ny\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(SameOutput(run.out, expected));
  expect_files(dir, "plain_按大小分割", files);
}

TEST(SizeSplitRunTest, AnsweredNoWritesNothing) {
  TempDir dir;
  const std::u32string text = plain_text(15000, 21);
  const std::string bytes = write_gbk(dir, text);

  Transcript expected;
  expected.banner().through_size_prompt(bytes, text.size(), 0);
  add_size_only_header(expected, size_split(text, kGbk, 0.01), "0.01");
  expected.print(kCancelled);

  // The answer after the cancel is never read: the run is over.
  RunResult run = run_karvelin(dir.path(), "plain.txt\n0.01\nno\n\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(SameOutput(run.out, expected));
  EXPECT_EQ(dir.list(), std::vector<std::string>{"plain.txt"});
}

TEST(SizeSplitRunTest, CutsMoveToTheNextSentenceEndOrStayWhereTheyFall) {
  // 5,000 characters (10,000 bytes) with a single full stop at 1,400: at 0.001 MB that is ten parts
  // of nominally 500 characters. The first two cuts both find the full stop, so part 2 is empty;
  // every later cut finds no break and stays at its nominal place.
  TempDir dir;
  std::u32string hanzi = common_hanzi();
  std::u32string text;
  for (size_t i = 0; i < 5000; ++i) text += hanzi[(i * 7 + 1) % hanzi.size()];
  text[1400] = U'。';
  const std::string bytes = encode_as(text, kGbk);
  dir.write("plain.txt", bytes);
  const SizeSplit split = size_split(text, kGbk, 0.001);
  ASSERT_EQ(split.num_files, 10u);
  ASSERT_EQ(split.parts[0].size(), 1401u);
  ASSERT_TRUE(split.parts[1].empty());
  ASSERT_EQ(split.parts[2].size(), 99u);

  Transcript expected;
  expected.banner().through_size_prompt(bytes, text.size(), 0);
  add_size_only_header(expected, split, "0.001");
  PartFiles files = add_size_only_writing(expected, split, kGbk, "plain", "plain_按大小分割");

  RunResult run = run_karvelin(dir.path(), "plain.txt\n0.001\nyes\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(SameOutput(run.out, expected));
  expect_files(dir, "plain_按大小分割", files);
}

TEST(SizeSplitRunTest, FolderThatCannotBeMadeIsReportedThenTheExitPrompt) {
  TempDir dir;
  const std::u32string text = plain_text(2000, 4);
  const std::string bytes = write_gbk(dir, text);
  dir.write("plain_按大小分割", "in the way");

  Transcript expected;
  expected.banner().through_size_prompt(bytes, text.size(), 0);
  add_size_only_header(expected, size_split(text, kGbk, 5), "5.0");
  expected.error_report("", /*exact=*/false).ask(kExitPrompt);

  RunResult run = run_karvelin(dir.path(), "plain.txt\n5\ny\n\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(SameOutput(run.out, expected));
  EXPECT_TRUE(run.err.starts_with("karvelin: FileError: ")) << run.err;
  EXPECT_EQ(dir.read("plain_按大小分割"), "in the way");
}

// How a codec writes a part: an optional mark, then the text in the mark-less form.
struct Encoding {
  std::string codec;
  std::string mark;
  std::string body_codec;
  bool crlf = false;  // the input's lines end in CR LF; the parts' in LF all the same
};

const Encoding kEncodings[] = {
    {"gbk", "", "gbk"},
    {"gbk", "", "gbk", true},
    {"gb18030", "", "gb18030"},
    {"utf-8", "", "utf-8"},
    {"utf-8-sig", "\xef\xbb\xbf", "utf-8"},
    {"utf-16", "\xff\xfe", "utf-16le"},
    {"big5", "", "big5"},
};

std::string input_bytes(std::u32string_view text, const Encoding& encoding) {
  if (!encoding.crlf) return encode_as(text, encoding.codec);
  std::u32string crlf;
  for (char32_t c : text) {
    if (c == U'\n') crlf += U'\r';
    crlf += c;
  }
  return encode_as(crlf, encoding.codec);
}

// The part files of `folder`, in the order of their part numbers ("<base>_第N部分...").
std::vector<std::string> parts_in_order(const TempDir& dir, const std::string& folder,
                                        const std::string& base) {
  std::vector<std::pair<size_t, std::string>> numbered;
  const std::string prefix = base + "_第";
  for (const std::string& name : dir.list(folder)) {
    EXPECT_TRUE(name.starts_with(prefix)) << name;
    numbered.emplace_back(std::stoul(name.substr(prefix.size())), name);
  }
  std::sort(numbered.begin(), numbered.end());
  std::vector<std::string> bodies;
  for (size_t i = 0; i < numbered.size(); ++i) {
    EXPECT_EQ(numbered[i].first, i + 1) << "part numbers run from 1 without a gap";
    bodies.push_back(dir.read(folder + "/" + numbered[i].second));
  }
  return bodies;
}

std::string label(const Encoding& encoding, uint32_t seed) {
  return encoding.codec + (encoding.crlf ? " with CR LF" : "") + ", seed " + std::to_string(seed);
}

TEST(SplitRoundTripTest, ChapterPartsTogetherAreTheWholeText) {
  for (const Encoding& encoding : kEncodings) {
    for (uint32_t seed : {1u, 2u}) {
      SCOPED_TRACE(label(encoding, seed));
      TempDir dir;
      NovelOptions options;
      options.chapters = 5 + 3 * seed;
      options.chars_per_chapter = 1200 + 500 * seed;
      options.seed = seed;
      options.arabic_numbers = seed == 2;
      options.fits_codec = encoding.codec;
      const Novel novel = generate_novel(options);
      dir.write("book.txt", input_bytes(novel.text, encoding));

      RunResult run = run_karvelin(dir.path(), "book.txt\n0.01\ny\n\n");
      EXPECT_EQ(run.status, 0);
      ASSERT_NE(run.out.find("\n分割完成！文件保存在: book_分割\n"), std::string::npos) << run.out;
      // Read with an encoding that gives the text back, line ends translated.
      EXPECT_NE(run.out.find("文件加载完成，总字符数: " + std::to_string(novel.text.size()) + "\n"),
                std::string::npos);
      EXPECT_NE(run.out.find("找到 " + std::to_string(novel.titles.size()) + " 个章节"),
                std::string::npos);

      // Where, in the joined parts, each chapter begins: the first (with the preface) at 0.
      std::vector<size_t> heading_offsets = {0};
      for (size_t i = 1; i < novel.starts.size(); ++i) {
        heading_offsets.push_back(
            encode_as(std::u32string_view(novel.text).substr(0, novel.starts[i]),
                      encoding.body_codec)
                .size());
      }
      std::string joined;
      std::vector<std::string> parts = parts_in_order(dir, "book_分割", "book");
      EXPECT_GT(parts.size(), 1u);
      for (const std::string& part : parts) {
        ASSERT_TRUE(part.starts_with(encoding.mark)) << "every part has its own mark";
        EXPECT_TRUE(
            std::binary_search(heading_offsets.begin(), heading_offsets.end(), joined.size()))
            << "a part begins at byte " << joined.size() << ", not at a heading";
        joined += part.substr(encoding.mark.size());
      }
      EXPECT_TRUE(joined == encode_as(novel.text, encoding.body_codec));
    }
  }
}

TEST(SplitRoundTripTest, SizeOnlyPartsTogetherAreTheWholeText) {
  for (const Encoding& encoding : kEncodings) {
    for (uint32_t seed : {1u, 2u}) {
      SCOPED_TRACE(label(encoding, seed));
      TempDir dir;
      NovelOptions options;
      options.seed = seed;
      options.indent = seed == 1 ? U"\u3000\u3000" : U"";
      options.fits_codec = encoding.codec;
      const std::u32string text = make_paragraphs(9000 + 4000 * seed, options);
      dir.write("plain.txt", input_bytes(text, encoding));
      const SizeSplit split = size_split(text, encoding.codec, 0.01);
      ASSERT_GT(split.num_files, 1u);

      RunResult run = run_karvelin(dir.path(), "plain.txt\n0.01\ny\n");
      EXPECT_EQ(run.status, 0);
      ASSERT_NE(
          run.out.find("\n按大小分割完成！共生成 " + std::to_string(split.num_files) + " 个文件\n"),
          std::string::npos)
          << run.out;
      EXPECT_NE(run.out.find("文件加载完成，总字符数: " + std::to_string(text.size()) + "\n"),
                std::string::npos);

      std::string joined;
      std::vector<std::string> parts = parts_in_order(dir, "plain_按大小分割", "plain");
      EXPECT_EQ(parts.size(), split.num_files);
      for (const std::string& part : parts) {
        ASSERT_TRUE(part.starts_with(encoding.mark)) << "every part has its own mark";
        joined += part.substr(encoding.mark.size());
      }
      EXPECT_TRUE(joined == encode_as(text, encoding.body_codec));
    }
  }
}

}  // namespace
}  // namespace karvelin
