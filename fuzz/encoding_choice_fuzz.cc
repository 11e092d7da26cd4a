// Loading a file: the input is written to a file, which Karvelin::load_file reads with ICU's
// detector, its console going to a string.
//
// Checked, besides the absence of crashes:
// - the detector keeps its promises (confidence within 0..1, marks and plain ASCII recognised,
//   a name that a codec serves or one of the four that none does);
// - an empty file fails with the engine's message after the detection line alone;
// - a file shorter than the test decode never fails: its whole text was decoded while choosing;
// - the chosen name is the detector's when that decodes the file to non-empty text, else the
//   first of the fixed ten that does;
// - the three lines printed have their exact form, and the count is that of the text kept.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/karvelin.h"
#include "fuzz_support.h"
#include "platform/codec.h"
#include "platform/detector.h"
#include "platform/errors.h"

namespace karvelin::fuzz {
namespace {

constexpr size_t kSampleBytes = 50000;
constexpr size_t kTestDecodeChars = 10000;
constexpr std::string_view kNoEncoding = "无法确定文件编码格式，请检查文件是否为有效的文本文件";
constexpr const char* kCandidates[] = {"utf-8", "utf-8-sig", "gbk",      "gb18030",  "gb2312",
                                       "big5",  "utf-16",    "utf-16le", "utf-16be", "latin1"};
constexpr std::string_view kUnserved[] = {"EUC-TW", "ISO-2022-CN", "X-ISO-10646-UCS-4-3412",
                                          "X-ISO-10646-UCS-4-2143"};

// One folder per process, holding the one file every run rewrites; removed at exit.
class Scratch {
 public:
  Scratch() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/karvelin-fuzz-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
      std::perror("mkdtemp");
      std::abort();
    }
    folder_ = pattern;
    file_ = folder_ + "/input.txt";
  }
  ~Scratch() {
    std::remove(file_.c_str());
    rmdir(folder_.c_str());
  }
  const std::string& write(std::string_view bytes) const {
    std::ofstream out(file_, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    FUZZ_CHECK(out.good(), "cannot write " + file_);
    return file_;
  }

 private:
  std::string folder_;
  std::string file_;
};

std::vector<std::string> lines_of(const std::string& out) {
  std::vector<std::string> lines;
  size_t begin = 0;
  while (begin < out.size()) {
    size_t end = out.find('\n', begin);
    FUZZ_CHECK(end != std::string::npos, "output does not end with a line end: " + escaped(out));
    lines.push_back(out.substr(begin, end - begin));
    begin = end + 1;
  }
  return lines;
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return out;
}

// The whole of `bytes` decoded with `name`, or nothing when the name or the bytes fail.
std::optional<std::u32string> decode_all(const std::string& name, std::string_view bytes) {
  try {
    Codec codec = Codec::lookup(name);
    Decoder decoder(codec);
    std::u32string text;
    decoder.feed(bytes, text);
    decoder.finish(text);
    return text;
  } catch (const UnknownEncoding&) {
  } catch (const CodecError&) {
  }
  return std::nullopt;
}

void check_detection(const Detection& d, std::string_view sample) {
  std::string what = "sample \"" + escaped(sample.substr(0, 64)) + "\"";
  FUZZ_CHECK(d.confidence >= 0.0 && d.confidence <= 1.0,
             what + ": confidence " + std::to_string(d.confidence));
  if (sample.empty()) {
    FUZZ_CHECK(!d.encoding && d.confidence == 0.0, what + ": something detected in nothing");
    return;
  }
  auto starts = [&](std::string_view mark) { return sample.starts_with(mark); };
  using namespace std::string_view_literals;
  std::optional<std::string> want;
  if (starts("\xEF\xBB\xBF"sv)) {
    want = "UTF-8-SIG";
  } else if (starts("\xFF\xFE\x00\x00"sv) || starts("\x00\x00\xFE\xFF"sv)) {
    want = "UTF-32";
  } else if (starts("\xFF\xFE"sv) || starts("\xFE\xFF"sv)) {
    want = "UTF-16";
  } else {
    bool ascii = true;
    for (char c : sample) ascii = ascii && c >= 0x01 && c <= 0x7F;
    if (ascii) want = "ascii";
  }
  if (want) {
    FUZZ_CHECK(d.encoding == want && d.confidence == 1.0,
               what + ": detected " + d.encoding.value_or("None") + " " +
                   std::to_string(d.confidence) + ", want " + *want + " 1.0");
  }
  if (!d.encoding) return;
  bool unserved = false;
  for (std::string_view name : kUnserved) unserved = unserved || lower(name) == lower(*d.encoding);
  if (unserved) return;
  try {
    Codec::lookup(*d.encoding);
  } catch (const UnknownEncoding&) {
    FUZZ_CHECK(false, what + ": the detector named " + *d.encoding + ", which no codec serves");
  }
}

void check_load(std::string_view bytes) {
  static const Scratch scratch;
  const std::string& path = scratch.write(bytes);
  std::string what =
      "file \"" + escaped(bytes.substr(0, 200)) + "\" (" + std::to_string(bytes.size()) + " bytes)";

  std::shared_ptr<const EncodingDetector> detector = make_icu_detector();
  Detection detection = detector->detect(bytes.substr(0, kSampleBytes));
  check_detection(detection, bytes.substr(0, kSampleBytes));

  std::istringstream in;
  std::ostringstream out;
  auto console = std::make_shared<Console>(in, out);
  Karvelin engine(EngineEnv{console, detector, PathStyle::kPosix});

  char confidence[32];
  std::snprintf(confidence, sizeof confidence, "%.2f", detection.confidence);
  std::string detection_line =
      "检测到文件编码: " + detection.encoding.value_or("None") + " (置信度: " + confidence + ")";

  std::optional<std::string> error;
  try {
    engine.load_file(path);
  } catch (const CodecError& e) {
    error = e.what();
    FUZZ_CHECK(bytes.size() >= kTestDecodeChars,
               what + ": the whole file was test-decoded, yet loading failed: " + e.what());
  } catch (const Error& e) {
    error = e.what();
    FUZZ_CHECK(bytes.empty(), what + ": loading failed: " + e.what());
    FUZZ_CHECK(e.what() == kNoEncoding, what + ": wrong message " + e.what());
  }
  std::vector<std::string> lines = lines_of(out.str());
  FUZZ_CHECK(!lines.empty() && lines[0] == detection_line,
             what + ": detection line \"" + (lines.empty() ? "" : lines[0]) + "\", want \"" +
                 detection_line + "\"");
  FUZZ_CHECK(engine.file_path == path, what + ": file_path " + engine.file_path);
  if (bytes.empty()) {
    FUZZ_CHECK(error.has_value() && lines.size() == 1, what + ": an empty file was accepted");
    FUZZ_CHECK(!engine.encoding && engine.content().empty(), what + ": fields set on failure");
    return;
  }
  if (error) {
    // Only the full read failed: the choice was made and printed, the text was not kept.
    FUZZ_CHECK(lines.size() == 2 && engine.encoding && lines[1] == "使用编码: " + *engine.encoding,
               what + ": output after a failed read: " + escaped(out.str()));
    FUZZ_CHECK(engine.content().empty(), what + ": content kept after a failed read");
    return;
  }

  FUZZ_CHECK(engine.encoding.has_value(), what + ": no encoding after loading");
  const std::string& chosen = *engine.encoding;
  FUZZ_CHECK(!engine.content().empty(), what + ": empty content for a non-empty file");
  FUZZ_CHECK(engine.content().find(U'\r') == std::u32string::npos, what + ": CR kept");
  FUZZ_CHECK(lines.size() == 3,
             what + ": " + std::to_string(lines.size()) + " lines: " + escaped(out.str()));
  FUZZ_CHECK(lines[1] == "使用编码: " + chosen, what + ": choice line " + lines[1]);
  FUZZ_CHECK(lines[2] == "文件加载完成，总字符数: " + std::to_string(engine.content().size()),
             what + ": count line " + lines[2]);

  std::optional<std::u32string> reread = decode_all(chosen, bytes);
  FUZZ_CHECK(reread && *reread == engine.content(),
             what + ": content is not the file decoded with " + chosen);

  if (bytes.size() >= kTestDecodeChars) return;  // the choice saw only the start
  // The expected name, from the rule alone: the detector's name if it decodes the whole file to
  // some text, else the first of the fixed ten that does. The engine skips a name that repeats
  // one already tried; trying it again here changes nothing, since a name means the same codec
  // whatever the case of its letters, so a repeat fails as the first try did.
  std::optional<std::string> expected;
  auto yields_text = [&](const std::string& name) {
    std::optional<std::u32string> text = decode_all(name, bytes);
    return text && !text->empty();
  };
  if (detection.encoding && yields_text(*detection.encoding)) {
    expected = *detection.encoding;
  } else {
    for (const char* name : kCandidates) {
      if (yields_text(name)) {
        expected = name;
        break;
      }
    }
  }
  FUZZ_CHECK(expected == chosen,
             what + ": chose " + chosen + ", want " + expected.value_or("(nothing)"));
}

}  // namespace
}  // namespace karvelin::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  karvelin::fuzz::check_load(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
