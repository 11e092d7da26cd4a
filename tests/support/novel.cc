/*
 * Generates repeatable Chinese test texts from the characters of tests/common-hanzi.txt, and wraps
 * codec and folder chores for tests. A Draw seeded once per text drives prose, which strings runs
 * of characters and punctuation together. indented_paragraphs splits a character budget into
 * paragraphs of that prose, and generate_novel surrounds them with a preface and numbered
 * headings, recording each heading's offset and title. TempDir makes a unique folder with mkdtemp
 * and deletes it on destruction.
 */
#include "support/novel.h"

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <sstream>
#include <stdexcept>

#include "platform/codec.h"
#include "platform/errors.h"
#include "platform/utext.h"

namespace karvelin {

namespace {

namespace fs = std::filesystem;

// Draws characters, punctuation and lengths; one per text so that texts do not depend on each
// other. std::mt19937's raw output is fixed by the standard, unlike its distributions, so the same
// seed gives the same text with any library.
class Draw {
 public:
  // The engine is seeded straight from the seed, so each Draw repeats its sequence for the same
  // seed.
  explicit Draw(uint32_t seed) : engine_(seed) {}

  // A number in [low, high].
  size_t between(size_t low, size_t high) { return low + engine_() % (high - low + 1); }
  // `from` must not be empty, since the draw is taken modulo its size.
  char32_t pick(std::u32string_view from) { return from[engine_() % from.size()]; }

  // A character of `alphabet` other than 第, which could start a heading at a line start.
  char32_t pick_opening(std::u32string_view alphabet) {
    // Redraws until something other than 第 comes up, so `alphabet` must hold at least one other
    // character.
    for (;;) {
      char32_t c = pick(alphabet);
      if (c != U'第') return c;
    }
  }

  // Mostly commas, as in real prose; sentence ends break the size-only cuts.
  char32_t punctuation() {
    // Of the 40 outcomes, 22 give a comma (55%), 12 a full stop (30%), 3 an exclamation mark and 3
    // a question mark.
    uint32_t r = engine_() % 40;
    if (r < 22) return U'，';
    if (r < 34) return U'。';
    if (r < 37) return U'！';
    return U'？';
  }

 private:
  std::mt19937 engine_;
};

// Runs of 4 to 18 characters, each followed by one mark; both the inner loop and the mark check
// the size, so the result is exactly `chars` long and never starts with a mark. With chars 5 and a
// run of 4, four characters and one mark fill it.
std::u32string prose(size_t chars, Draw& draw, std::u32string_view alphabet) {
  std::u32string text;
  text.reserve(chars);
  while (text.size() < chars) {
    size_t run = draw.between(4, 18);
    text += text.empty() ? draw.pick_opening(alphabet) : draw.pick(alphabet);
    for (size_t i = 1; i < run && text.size() < chars; ++i) text += draw.pick(alphabet);
    if (text.size() < chars) text += draw.punctuation();
  }
  return text;
}

std::u32string indented_paragraphs(size_t chars, std::u32string_view indent, Draw& draw,
                                   std::u32string_view alphabet) {
  std::u32string text;
  while (chars > 0) {
    // Lengths are drawn in 80..400 and capped by what remains; indent and line feed are not
    // counted. With 500 characters and a draw of 400, the second paragraph is min(100, next draw).
    size_t length = std::min(chars, draw.between(80, 400));
    text += indent;
    text += prose(length, draw, alphabet);
    text += U'\n';
    chars -= length;
  }
  return text;
}

std::u32string short_title(Draw& draw, std::u32string_view alphabet) {
  std::u32string title;
  // Titles are drawn with pick, so one may begin with 第; both callers put other characters before
  // them.
  size_t length = draw.between(2, 6);
  for (size_t i = 0; i < length; ++i) title += draw.pick(alphabet);
  return title;
}

// 1..9999 without a leading 一十 rule; zeros between digits become one 零.
std::u32string below_ten_thousand(size_t n) {
  static constexpr std::u32string_view kDigits = U"零一二三四五六七八九";
  static constexpr std::u32string_view kUnits[] = {U"千", U"百", U"十", U""};
  static constexpr size_t kDivisors[] = {1000, 100, 10, 1};
  std::u32string out;
  // pending_zero is set only after a nonzero digit is written, and 零 is written only before a
  // later nonzero digit. So 1050 gives 一千, then 零五十, and its final 0 adds nothing; zero itself
  // yields an empty string.
  bool pending_zero = false;
  for (size_t i = 0; i < 4; ++i) {
    size_t digit = n / kDivisors[i] % 10;
    if (digit == 0) {
      pending_zero = pending_zero || !out.empty();
      continue;
    }
    if (pending_zero) out += U'零';
    pending_zero = false;
    out += kDigits[digit];
    out += kUnits[i];
  }
  return out;
}

// Above 9999 the part above 万 is spelt recursively; a low part below 1000 needs a 零, so 10001 is
// 一万零一 while 10000 stops at 一万.
std::u32string chinese_number_long(size_t n) {
  if (n < 10000) return below_ten_thousand(n);
  std::u32string out = chinese_number_long(n / 10000) + U"万";
  size_t low = n % 10000;
  if (low == 0) return out;
  if (low < 1000) out += U'零';
  return out + below_ten_thousand(low);
}

std::u32string arabic(size_t n) {
  std::u32string out;
  for (char c : std::to_string(n)) out += static_cast<char32_t>(c);
  return out;
}

}  // namespace

std::u32string common_hanzi() {
  // The path is fixed at compile time from KARVELIN_SOURCE_DIR, so the file is found whatever the
  // working directory.
  std::ifstream in(KARVELIN_SOURCE_DIR "/tests/common-hanzi.txt", std::ios::binary);
  if (!in) throw std::runtime_error("cannot read tests/common-hanzi.txt");
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::optional<std::u32string> text = from_utf8(bytes);
  if (!text) throw std::runtime_error("tests/common-hanzi.txt is not UTF-8");
  std::u32string hanzi;
  // Whitespace is dropped; file order and any repeated characters are kept.
  for (char32_t c : *text) {
    if (!is_space(c)) hanzi += c;
  }
  return hanzi;
}

std::u32string hanzi_for(std::string_view codec) {
  Codec converter = Codec::lookup(codec);
  std::u32string fitting;
  // Each character is encoded alone, and one that throws EncodeError is left out. common_hanzi
  // reads the file again on every call.
  for (char32_t c : common_hanzi()) {
    try {
      converter.encode(std::u32string(1, c));
      fitting += c;
    } catch (const EncodeError&) {
    }
  }
  return fitting;
}

std::u32string chinese_prose(size_t chars, uint32_t seed, std::u32string_view alphabet) {
  std::u32string all;
  // `all` owns the fallback characters for as long as the view `alphabet` points at them.
  if (alphabet.empty()) {
    all = common_hanzi();
    alphabet = all;
  }
  Draw draw(seed);
  return prose(chars, draw, alphabet);
}

std::u32string chinese_number(size_t n) {
  // Zero is handled here because below_ten_thousand returns nothing for it.
  if (n == 0) return U"零";
  std::u32string out = chinese_number_long(n);
  // 十二, not 一十二; likewise 十万 for 100000.
  if (out.starts_with(U"一十")) out.erase(0, 1);
  return out;
}

std::u32string_view Novel::chapter(size_t i) const {
  // Chapter 0 starts at offset 0 so it includes the preface; each chapter ends at the next
  // recorded start or at the end of the text.
  size_t start = i == 0 ? 0 : starts[i];
  size_t end = i + 1 < starts.size() ? starts[i + 1] : text.size();
  return std::u32string_view(text).substr(start, end - start);
}

std::u32string_view Novel::from_heading(size_t i) const {
  size_t end = i + 1 < starts.size() ? starts[i + 1] : text.size();
  return std::u32string_view(text).substr(starts[i], end - starts[i]);
}

Novel generate_novel(const NovelOptions& options) {
  const std::u32string alphabet =
      options.fits_codec.empty() ? common_hanzi() : hanzi_for(options.fits_codec);
  // One Draw serves the preface, every title and every paragraph, so the whole text follows from
  // the options in draw order.
  Draw draw(options.seed);
  Novel novel;
  auto paragraphs = [&](size_t chars) {
    novel.text += indented_paragraphs(chars, options.indent, draw, alphabet);
  };
  if (options.preface) {
    std::u32string title(1, draw.pick_opening(alphabet));
    title += short_title(draw, alphabet);
    novel.text += title + U"\n";
    paragraphs(draw.between(100, 300));
    novel.text += U"\n";
  }
  for (size_t n = 1; n <= options.chapters; ++n) {
    std::u32string number = options.arabic_numbers ? arabic(n) : chinese_number(n);
    std::u32string heading = U"第" + number + U"章 " + short_title(draw, alphabet);
    // The start is read before the heading is appended, so it is the heading's own offset.
    novel.starts.push_back(novel.text.size());
    novel.titles.push_back(heading);
    novel.text += heading + U"\n";
    paragraphs(options.chars_per_chapter);
    novel.text += U"\n";
  }
  return novel;
}

std::u32string make_novel(const NovelOptions& options) { return generate_novel(options).text; }

std::u32string make_paragraphs(size_t chars, const NovelOptions& options) {
  const std::u32string alphabet =
      options.fits_codec.empty() ? common_hanzi() : hanzi_for(options.fits_codec);
  Draw draw(options.seed);
  return indented_paragraphs(chars, options.indent, draw, alphabet);
}

Novel novel_of(size_t chapters, size_t chars_per_chapter, uint32_t seed) {
  NovelOptions options;
  options.chapters = chapters;
  options.chars_per_chapter = chars_per_chapter;
  options.seed = seed;
  return generate_novel(options);
}

std::u32string decode_as(std::string_view bytes, std::string_view codec) {
  Decoder decoder(Codec::lookup(codec));
  std::u32string text;
  decoder.feed(bytes, text);
  decoder.finish(text);
  return text;
}

std::string encode_as(std::u32string_view text, std::string_view codec) {
  return Codec::lookup(codec).encode(text);
}

TempDir::TempDir() {
  std::string pattern = (fs::temp_directory_path() / "karvelin-test-XXXXXX").string();
  // mkdtemp replaces the trailing XXXXXX in place and creates the folder; data() gives the
  // writable buffer it needs.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  // The error_code form reports failure there instead of throwing out of the destructor.
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

std::string TempDir::file(std::string_view name) const { return path_ + "/" + std::string(name); }

void TempDir::write(std::string_view name, std::string_view bytes) const {
  fs::path target = file(name);
  fs::create_directories(target.parent_path());
  std::ofstream out(target, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out.flush()) throw std::runtime_error("cannot write " + target.string());
}

std::string TempDir::read(std::string_view name) const {
  std::ifstream in(file(name), std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + file(name));
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

bool TempDir::exists(std::string_view name) const {
  std::error_code ignored;
  return fs::exists(file(name), ignored);
}

std::vector<std::string> TempDir::list(std::string_view name) const {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(name.empty() ? path_ : file(name))) {
    names.push_back(entry.path().filename().string());
  }
  // Sorted so tests can compare against a fixed list, since directory order is unspecified.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace karvelin
