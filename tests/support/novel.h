// Test texts of our own: Chinese prose and whole novels generated from the common characters in
// tests/common-hanzi.txt, their bytes in any codec, and a scratch folder for files.
#ifndef KARVELIN_TESTS_SUPPORT_NOVEL_H_
#define KARVELIN_TESTS_SUPPORT_NOVEL_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace karvelin {

// The common characters of tests/common-hanzi.txt, in file order.
std::u32string common_hanzi();

// The common characters that the codec `codec` can encode (all of them for the GB codecs and the
// Unicode ones; the traditional-looking subset for "big5").
std::u32string hanzi_for(std::string_view codec);

// `chars` characters of prose: runs of characters of `alphabet` (the common characters when it
// is empty) ended by ，。！？. No line feed, no whitespace, never a punctuation mark first and
// never 第 first, so a line of it cannot read as a heading. The same seed gives the same text.
std::u32string chinese_prose(size_t chars, uint32_t seed, std::u32string_view alphabet = {});

// `n` in Chinese numerals: 1 -> 一, 10 -> 十, 12 -> 十二, 20 -> 二十, 101 -> 一百零一,
// 10000 -> 一万; 0 -> 零.
std::u32string chinese_number(size_t n);

struct NovelOptions {
  size_t chapters = 10;
  size_t chars_per_chapter = 2000;  // prose characters per chapter, indentation and line ends aside
  bool preface = true;              // a titled preface before the first heading
  std::u32string indent = U"\u3000\u3000";  // put before every paragraph
  uint32_t seed = 1;
  // Headings as 第12章 rather than 第十二章 (and 第一百零一章 for 101).
  bool arabic_numbers = false;
  // When set, only characters that this codec can encode are used (e.g. "big5").
  std::string fits_codec = {};
};

struct Novel {
  std::u32string text = {};
  std::vector<std::u32string> titles = {};  // every heading line, e.g. 第三章 风起
  std::vector<size_t> starts = {};          // the offset of each heading in `text`

  // The text of chapter `i` as the program cuts it: from its heading up to the next heading (or
  // the end); the first chapter from the start of the text, preface included.
  std::u32string_view chapter(size_t i) const;
  // From heading `i` up to the next heading (or the end).
  std::u32string_view from_heading(size_t i) const;
};

// A novel: an optional preface, then headings "第N章 <title>" each on its own line, followed by
// indented paragraphs that each end in a line feed.
Novel generate_novel(const NovelOptions& options);
std::u32string make_novel(const NovelOptions& options);
// A novel with the default options but these three.
Novel novel_of(size_t chapters, size_t chars_per_chapter, uint32_t seed);

// A text without any heading: about `chars` prose characters in indented paragraphs, each ending
// in a line feed (options.indent, options.seed and options.fits_codec apply).
std::u32string make_paragraphs(size_t chars, const NovelOptions& options = {});

// `text` encoded with the program's codec of that name (a marked codec writes its mark).
std::string encode_as(std::u32string_view text, std::string_view codec);

// `bytes` decoded whole with the program's codec of that name; throws DecodeError as the codec
// does.
std::u32string decode_as(std::string_view bytes, std::string_view codec);

// A fresh folder under /tmp, removed with everything in it when the object goes.
class TempDir {
 public:
  TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir();

  const std::string& path() const { return path_; }
  // path() + "/" + name.
  std::string file(std::string_view name) const;

  // Writes `bytes` to `name` (a path relative to the folder), creating missing folders on the way.
  void write(std::string_view name, std::string_view bytes) const;
  // The bytes of `name`; throws std::runtime_error when it cannot be read.
  std::string read(std::string_view name) const;
  bool exists(std::string_view name) const;
  // The names of the entries of the folder `name` ("" for the folder itself), sorted.
  std::vector<std::string> list(std::string_view name = {}) const;

 private:
  std::string path_;
};

}  // namespace karvelin

#endif  // KARVELIN_TESTS_SUPPORT_NOVEL_H_
