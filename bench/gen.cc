// Generates the benchmark's input files: one long novel of our own Chinese prose, cut at several
// sizes, in GBK and in UTF-8, and a text of the same prose without any heading; then texts of very
// short lines, each beside a text of the same size and encoding with lines of a usual length: line
// feeds only beside ASCII prose, and lines of two characters beside Chinese prose in UTF-8; then
// the novel's chapters laid out in other shapes, each beside the same chapters in the usual layout
// in UTF-8: each chapter on one line, the whole novel on one line, and lines of headings only.
//
//   karvelin_bench_gen ALPHABET OUT_DIR
//
// ALPHABET is a UTF-8 file of common characters (whitespace ignored). Every file is written under
// a temporary name and renamed when complete, so an interrupted run never leaves a file that looks
// finished. The same alphabet always gives the same bytes: the prose comes from std::mt19937's raw
// output, which the standard fixes.
#include <errno.h>
#include <iconv.h>
#include <string.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr uint64_t kMiB = 1024 * 1024;
constexpr std::string_view kIndent = "\u3000\u3000";

// Each chapter is drawn from the same stream, so the smaller novels are the start of the larger
// ones and every size holds the same kind of text.
struct NovelFile {
  std::string name;
  uint64_t target_bytes;  // GBK bytes; the file ends with the chapter that reaches this
  bool utf8;              // the same chapters as the GBK file of the same target, in UTF-8
};

const NovelFile kNovels[] = {
    {"novel-10mb-gbk.txt", 10 * kMiB, false},   {"novel-50mb-gbk.txt", 50 * kMiB, false},
    {"novel-100mb-gbk.txt", 100 * kMiB, false}, {"novel-100mb-utf8.txt", 100 * kMiB, true},
    {"novel-200mb-gbk.txt", 200 * kMiB, false},
};
constexpr std::string_view kPlainName = "plain-100mb-gbk.txt";
constexpr uint64_t kPlainBytes = 100 * kMiB;

constexpr std::string_view kLineFeedsName = "linefeeds-100mb.txt";
constexpr std::string_view kAsciiProseName = "prose-100mb-ascii.txt";
constexpr uint64_t kLineFeedsBytes = 100 * kMiB;
constexpr std::string_view kShortLinesName = "short-lines-70mb-utf8.txt";
constexpr std::string_view kUtf8ProseName = "prose-70mb-utf8.txt";
constexpr uint64_t kShortLines = 10'000'000;  // of two characters (three bytes each) and a LF
constexpr uint64_t kShortLinesBytes = kShortLines * 7;

// Words for the ASCII prose: no digit, and no "Chapter", so that no line reads as a heading.
constexpr std::string_view kWords[] = {
    "the",     "of",      "and",      "a",        "to",     "in",      "he",      "was",
    "that",    "it",      "his",      "her",      "with",   "as",      "had",     "for",
    "she",     "not",     "at",       "but",      "on",     "they",    "by",      "from",
    "we",      "were",    "which",    "there",    "all",    "been",    "one",     "when",
    "would",   "their",   "said",     "could",    "road",   "river",   "house",   "window",
    "morning", "night",   "letter",   "door",     "garden", "walked",  "looked",  "turned",
    "waited",  "spoke",   "heard",    "little",   "old",    "long",    "quiet",   "silver",
    "winter",  "village", "mountain", "stranger", "father", "mother",  "brother", "again",
    "before",  "through", "under",    "without",  "toward", "because", "perhaps", "never",
};
constexpr size_t kLineWidth = 72;

// The same chapters (from the first heading on) in the usual layout and in two shapes without
// paragraph line feeds, and a text of headings alone, all in UTF-8.
constexpr std::string_view kUsualName = "novel-60mb-utf8.txt";
constexpr uint64_t kUsualBytes = 60 * kMiB;  // the file ends with the chapter that reaches this
constexpr std::string_view kChapterLinesName = "chapter-lines-60mb-utf8.txt";
constexpr std::string_view kOneLineName = "one-line-60mb-utf8.txt";
constexpr std::string_view kDenseName = "dense-40mb-utf8.txt";
constexpr uint64_t kDenseBytes = 40 * kMiB;  // the file ends with the line that reaches this

class Draw {
 public:
  explicit Draw(uint32_t seed) : engine_(seed) {}
  size_t between(size_t low, size_t high) { return low + engine_() % (high - low + 1); }
  size_t below(size_t n) { return engine_() % n; }

  // Mostly commas, as in real prose.
  std::string_view punctuation() {
    uint32_t r = engine_() % 40;
    if (r < 22) return "，";
    if (r < 34) return "。";
    if (r < 37) return "！";
    return "？";
  }

 private:
  std::mt19937 engine_;
};

// The alphabet as UTF-8 characters; `openers` are those that may begin a paragraph: no numeral
// and no 第, so that a paragraph never reads as a heading.
struct Alphabet {
  std::vector<std::string> all;
  std::vector<std::string> openers;
};

Alphabet read_alphabet(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Alphabet alphabet;
  const std::string_view excluded = "第一二三四五六七八九十百千万零两";
  for (size_t i = 0; i < bytes.size();) {
    auto b = static_cast<unsigned char>(bytes[i]);
    size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    std::string c = bytes.substr(i, n);
    i += n;
    if (n < 3) continue;  // ASCII whitespace and line ends
    alphabet.all.push_back(c);
    if (excluded.find(c) == std::string_view::npos) alphabet.openers.push_back(c);
  }
  if (alphabet.openers.empty()) throw std::runtime_error("no usable characters in " + path);
  return alphabet;
}

std::string& pick(std::string& out, const std::vector<std::string>& from, Draw& draw) {
  return out += from[draw.below(from.size())];
}

// About `chars` characters of indented paragraphs of 80 to 400 characters, each ending in LF.
void paragraphs(std::string& out, size_t chars, const Alphabet& alphabet, Draw& draw) {
  while (chars > 0) {
    size_t length = std::min(chars, draw.between(80, 400));
    chars -= length;
    out += kIndent;
    pick(out, alphabet.openers, draw);
    for (size_t written = 1; written < length;) {
      size_t run = draw.between(4, 18);
      for (size_t i = written == 1 ? 1 : 0; i < run && written < length; ++i, ++written) {
        pick(out, alphabet.all, draw);
      }
      out += draw.punctuation();
      ++written;
    }
    out += '\n';
  }
}

// The text before the first heading: a title line and a short paragraph, as most novels have.
void preface(std::string& out, const Alphabet& alphabet, Draw& draw) {
  out += "序言\n";
  paragraphs(out, 600, alphabet, draw);
}

// Chapter `n`: its heading "第n章 title" on its own line, then its paragraphs.
void chapter(std::string& out, size_t n, const Alphabet& alphabet, Draw& draw) {
  out += "第" + std::to_string(n) + "章 ";
  size_t title = draw.between(2, 6);
  for (size_t i = 0; i < title; ++i) pick(out, alphabet.all, draw);
  out += '\n';
  paragraphs(out, draw.between(2000, 4080), alphabet, draw);
}

// The seed of the novel's stream of chapters.
constexpr uint32_t kNovelSeed = 20240601;

// UTF-8 to GBK through the C library's converter.
class ToGbk {
 public:
  ToGbk() : cd_(iconv_open("GBK", "UTF-8")) {
    if (cd_ == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv cannot open GBK");
  }
  ToGbk(const ToGbk&) = delete;
  ToGbk& operator=(const ToGbk&) = delete;
  ~ToGbk() { iconv_close(cd_); }

  std::string operator()(const std::string& utf8) {
    std::string out(utf8.size(), '\0');  // GBK is never longer than UTF-8 for these characters
    char* in = const_cast<char*>(utf8.data());
    size_t in_left = utf8.size();
    char* o = out.data();
    size_t out_left = out.size();
    if (iconv(cd_, &in, &in_left, &o, &out_left) == static_cast<size_t>(-1)) {
      throw std::runtime_error(std::string("iconv: ") + strerror(errno));
    }
    out.resize(out.size() - out_left);
    return out;
  }

 private:
  iconv_t cd_;
};

// A file written under "<name>.part" and renamed when complete.
class Output {
 public:
  Output(const std::string& dir, std::string_view name)
      : final_(dir + "/" + std::string(name)), temp_(final_ + ".part"), out_(temp_) {
    if (!out_) throw std::runtime_error("cannot write " + temp_);
  }
  void write(const std::string& bytes) {
    out_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    size_ += bytes.size();
  }
  uint64_t size() const { return size_; }
  void finish() {
    out_.close();
    if (!out_ || std::rename(temp_.c_str(), final_.c_str()) != 0) {
      throw std::runtime_error("cannot finish " + final_);
    }
    std::cout << final_ << ": " << size_ << " bytes\n";
  }

 private:
  std::string final_;
  std::string temp_;
  std::ofstream out_;
  uint64_t size_ = 0;
};

void write_novels(const Alphabet& alphabet, const std::string& dir, ToGbk& to_gbk) {
  std::vector<std::unique_ptr<Output>> outputs;
  std::vector<const NovelFile*> open;
  std::vector<uint64_t> gbk_written;
  for (const NovelFile& novel : kNovels) {
    outputs.push_back(std::make_unique<Output>(dir, novel.name));
    open.push_back(&novel);
    gbk_written.push_back(0);
  }
  Draw draw(kNovelSeed);
  std::string utf8;
  preface(utf8, alphabet, draw);
  for (size_t n = 0;; ++n) {
    if (n > 0) {
      utf8.clear();
      chapter(utf8, n, alphabet, draw);
    }
    std::string gbk = to_gbk(utf8);
    bool any_open = false;
    for (size_t i = 0; i < outputs.size(); ++i) {
      if (open[i] == nullptr) continue;
      outputs[i]->write(open[i]->utf8 ? utf8 : gbk);
      gbk_written[i] += gbk.size();
      if (gbk_written[i] >= open[i]->target_bytes) {
        outputs[i]->finish();
        open[i] = nullptr;
      } else {
        any_open = true;
      }
    }
    if (!any_open) break;
  }
}

void write_plain(const Alphabet& alphabet, const std::string& dir, ToGbk& to_gbk) {
  Output output(dir, kPlainName);
  Draw draw(20240602);
  std::string utf8;
  while (output.size() < kPlainBytes) {
    utf8.clear();
    paragraphs(utf8, 4000, alphabet, draw);
    output.write(to_gbk(utf8));
  }
  output.finish();
}

// ASCII prose in paragraphs of 40 to 160 words, wrapped at kLineWidth columns, cut to the size of
// the line feeds.
void write_ascii_prose(const std::string& dir) {
  Output output(dir, kAsciiProseName);
  Draw draw(20240603);
  std::string text;
  while (output.size() < kLineFeedsBytes) {
    text.clear();
    std::string line;
    bool sentence_start = true;
    for (size_t i = 0, words = draw.between(40, 160); i < words; ++i) {
      std::string word(kWords[draw.below(std::size(kWords))]);
      if (sentence_start) word[0] = static_cast<char>(word[0] - 'a' + 'A');
      sentence_start = i + 1 == words || draw.below(10) == 0;
      if (sentence_start) {
        word += '.';
      } else if (draw.below(7) == 0) {
        word += ',';
      }
      if (!line.empty() && line.size() + 1 + word.size() > kLineWidth) {
        text += line + '\n';
        line.clear();
      }
      if (!line.empty()) line += ' ';
      line += word;
    }
    text += line + '\n';
    text.resize(std::min<uint64_t>(text.size(), kLineFeedsBytes - output.size()));
    output.write(text);
  }
  output.finish();
}

void write_line_feeds(const std::string& dir) {
  Output output(dir, kLineFeedsName);
  const std::string block(kMiB, '\n');
  while (output.size() < kLineFeedsBytes) output.write(block);
  output.finish();
}

// Lines of two characters that may begin a paragraph (so none is a heading), in UTF-8.
void write_short_lines(const Alphabet& alphabet, const std::string& dir) {
  Output output(dir, kShortLinesName);
  Draw draw(20240604);
  std::string text;
  for (uint64_t i = 0; i < kShortLines; ++i) {
    pick(text, alphabet.openers, draw);
    pick(text, alphabet.openers, draw);
    text += '\n';
    if (text.size() >= kMiB) {
      output.write(text);
      text.clear();
    }
  }
  output.write(text);
  output.finish();
}

// Chinese prose without headings, in UTF-8, of the same size as the short lines.
void write_utf8_prose(const Alphabet& alphabet, const std::string& dir) {
  Output output(dir, kUtf8ProseName);
  Draw draw(20240605);
  std::string utf8;
  while (output.size() < kShortLinesBytes) {
    utf8.clear();
    paragraphs(utf8, 4000, alphabet, draw);
    output.write(utf8);
  }
  output.finish();
}

// The novel's chapters in three layouts, from the same stream as the other novels (its preface is
// drawn and left out, so that the one-line text begins with a heading): as they are; each chapter
// on one line, its line feeds removed and one line feed between chapters; and all on one line,
// without any line feed.
void write_shapes(const Alphabet& alphabet, const std::string& dir) {
  Output usual(dir, kUsualName);
  Output chapter_lines(dir, kChapterLinesName);
  Output one_line(dir, kOneLineName);
  Draw draw(kNovelSeed);
  std::string text;
  preface(text, alphabet, draw);
  for (size_t n = 1; usual.size() < kUsualBytes; ++n) {
    text.clear();
    chapter(text, n, alphabet, draw);
    usual.write(text);
    std::erase(text, '\n');
    one_line.write(text);
    if (n > 1) text.insert(text.begin(), '\n');
    chapter_lines.write(text);
  }
  usual.finish();
  chapter_lines.finish();
  one_line.finish();
}

// Lines of a heading alone, "第1章", "第2章" and on, with nothing between them.
void write_dense(const std::string& dir) {
  Output output(dir, kDenseName);
  std::string text;
  for (size_t n = 1; output.size() + text.size() < kDenseBytes; ++n) {
    text += "第" + std::to_string(n) + "章\n";
    if (text.size() >= kMiB) {
      output.write(text);
      text.clear();
    }
  }
  output.write(text);
  output.finish();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: karvelin_bench_gen ALPHABET OUT_DIR\n";
    return 2;
  }
  try {
    Alphabet alphabet = read_alphabet(argv[1]);
    ToGbk to_gbk;
    write_novels(alphabet, argv[2], to_gbk);
    write_plain(alphabet, argv[2], to_gbk);
    write_line_feeds(argv[2]);
    write_ascii_prose(argv[2]);
    write_short_lines(alphabet, argv[2]);
    write_utf8_prose(alphabet, argv[2]);
    write_shapes(alphabet, argv[2]);
    write_dense(argv[2]);
    return 0;
  } catch (const std::exception& error) {
    std::cerr << "karvelin_bench_gen: " << error.what() << "\n";
    return 1;
  }
}
