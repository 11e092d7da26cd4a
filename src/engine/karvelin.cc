#include "engine/karvelin.h"

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <set>

#include "engine/chapter_analysis.h"
#include "engine/part_file.h"
#include "platform/codec.h"
#include "platform/errors.h"
#include "platform/fs.h"
#include "platform/memory.h"
#include "platform/numfmt.h"
#include "platform/utext.h"

namespace karvelin {

namespace {

constexpr size_t kSampleBytes = 50000;
constexpr size_t kTestDecodeChars = 10000;
// Small enough for the decoded block to stay in the processor's cache for the newline pass over it.
constexpr size_t kReadBlock = 64 * 1024;
constexpr size_t kTestReadBlock = 16 * 1024;
constexpr size_t kListedChapters = 20;
constexpr uint64_t kUnknown = ~uint64_t{0};

// The names tried after the detector's guess, in this order.
constexpr const char* kCandidates[] = {"utf-8", "utf-8-sig", "gbk",      "gb18030",  "gb2312",
                                       "big5",  "utf-16",    "utf-16le", "utf-16be", "latin1"};

// Reads the file at `path` as text: strictly, with newline translation, block by block, until at
// least `max_chars` characters or the end of the file; returns at most `max_chars` of them. Once
// the text is read, the file, still open, is handed to `held` when given.
std::u32string read_text(const std::string& path, const Codec& codec, size_t max_chars,
                         size_t block_size, std::shared_ptr<const InputFile>* held = nullptr) {
  auto opened = std::make_shared<InputFile>(path);
  InputFile& file = *opened;
  Decoder decoder(codec);
  std::u32string text;
  if (max_chars == std::u32string::npos) {
    // The reads give no more bytes than the file held when it was opened, and no codec gives
    // more characters than bytes, so this one reservation is never outgrown; pages that are
    // never written are never resident.
    text.reserve(static_cast<size_t>(file.size()) + block_size);
    advise_huge_pages(text.data(), text.capacity() * sizeof(char32_t));
  }
  std::string block(block_size, '\0');
  while (text.size() < max_chars) {
    size_t got = file.read(block.data(), block.size());
    if (got == 0) {
      decoder.finish(text);
      break;
    }
    decoder.feed(std::string_view(block.data(), got), text);
  }
  if (text.size() > max_chars) text.resize(max_chars);
  if (max_chars == std::u32string::npos) {
    // With huge pages the end of the text sits in a page of up to 2 MB: hand back the whole pages
    // of the reservation past the text (and its terminating null), which nothing ever uses.
    char32_t* spare = text.data() + text.size() + 1;
    release_pages(spare, (text.capacity() - text.size()) * sizeof(char32_t));
  }
  if (held) *held = std::move(opened);
  return text;
}

std::string rule(size_t width) { return std::string(width, '-'); }

// The title of chapter `i` of `list`, cut to its first `n` characters, as UTF-8.
std::string first_chars(const ChapterList& list, size_t i, size_t n) {
  return to_utf8(list.title(i, n));
}

// The title of chapter `i` made fit for a file name: the characters no Windows file name may hold
// become '_', then the first 20 characters are kept.
std::string safe_title(const ChapterList& list, size_t i) {
  std::u32string safe = list.title(i, 20);
  for (char32_t& c : safe) {
    if (std::u32string_view(U"<>:\"/\\|?*").find(c) != std::u32string_view::npos) c = U'_';
  }
  return to_utf8(safe);
}

}  // namespace

Karvelin::Karvelin()
    : Karvelin(EngineEnv{std::make_shared<Console>(std::cin, std::cout), make_icu_detector(),
                         native_path_style()}) {}

Karvelin::Karvelin(EngineEnv env)
    : env_(std::move(env)), content_(std::make_shared<const std::u32string>()) {}

std::string Karvelin::detect_encoding(const std::string& path) {
  std::string sample(kSampleBytes, '\0');
  Detection detection;
  {
    InputFile file(path);
    sample.resize(file.read(sample.data(), sample.size()));
    detection = env_.detector->detect(sample);
  }
  console().print("检测到文件编码: " + detection.encoding.value_or("None") +
                  " (置信度: " + fixed(detection.confidence, 2) + ")");

  std::vector<std::string> candidates;
  std::set<std::string> seen;
  auto add = [&](const std::string& name) {
    if (!name.empty() && seen.insert(ascii_lower(name)).second) candidates.push_back(name);
  };
  if (detection.encoding) add(*detection.encoding);
  for (const char* name : kCandidates) add(name);

  for (const std::string& name : candidates) {
    std::u32string start;
    try {
      start = read_text(path, Codec::lookup(name), kTestDecodeChars, kTestReadBlock);
    } catch (const CodecError&) {
      continue;
    } catch (const UnknownEncoding&) {
      continue;
    }
    if (!start.empty()) {
      console().print("使用编码: " + name);
      return name;
    }
  }
  throw Error("无法确定文件编码格式，请检查文件是否为有效的文本文件");
}

const std::u32string& Karvelin::load_file(const std::string& path) {
  file_path = path;
  encoding = detect_encoding(path);
  // The file the text comes from, not whatever the path leads to later; it is held with the text,
  // so a failed load keeps both as they were.
  std::u32string text = read_text(path, codec(), std::u32string::npos, kReadBlock, &input_);
  content_ = std::make_shared<const std::u32string>(std::move(text));
  console().print("文件加载完成，总字符数: " + std::to_string(content_->size()));
  return *content_;
}

const Codec& Karvelin::codec() {
  if (!encoding) throw Error("no encoding: load a file first");
  if (!codec_ || codec_->name() != *encoding) codec_ = Codec::lookup(*encoding);
  return *codec_;
}

void Karvelin::prepare_size_cache() {
  codec();
  if (cache_.chapters.same_as(chapters) && cache_.encoding == *encoding) return;
  cache_.chapters = chapters;
  cache_.encoding = *encoding;
  cache_.sizes.clear();
  reserve_with_huge_pages(cache_.sizes, chapters.size());
  cache_.sizes.assign(chapters.size(), kUnknown);
}

uint64_t Karvelin::chapter_size(size_t i) {
  uint64_t& size = cache_.sizes[i];
  // prepare_size_cache() has looked the codec up for the current encoding.
  if (size == kUnknown) size = codec_->encoded_size(cache_.chapters.text_of(i, i));
  return size;
}

const ChapterList& Karvelin::analyze_chapters(std::u32string_view text) {
  std::vector<Chapter> found = find_chapters(text, console());
  const bool is_content = text.data() == content_->data() && text.size() == content_->size();
  chapters = is_content ? ChapterList(content_, std::move(found))
                        : ChapterList(std::u32string(text), std::move(found));
  // The sizes of the list this one replaces are of no further use.
  cache_ = {};
  return chapters;
}

void Karvelin::display_chapters(const ChapterList& list) {
  Console& out = console();
  out.print("\n=== 章节列表 ===");
  out.print("共找到 " + std::to_string(list.size()) + " 个章节:");
  out.print(rule(60));
  for (size_t i = 0; i < list.size() && i < kListedChapters; ++i) {
    const Chapter& chapter = list[i];
    double size_kb = static_cast<double>(chapter.end_pos - chapter.start_pos) / 1024;
    out.print(rjust(std::to_string(i + 1), 3) + ". " + ljust(first_chars(list, i, 50), 50) + " (" +
              fixed(size_kb, 1) + "KB)");
  }
  if (list.size() > kListedChapters) {
    out.print("... 还有 " + std::to_string(list.size() - kListedChapters) + " 个章节");
  }
  uint64_t total_size = 0;
  for (const Chapter& chapter : list) total_size += chapter.end_pos - chapter.start_pos;
  double avg_size =
      list.empty() ? 0.0 : static_cast<double>(total_size) / static_cast<double>(list.size());
  out.print(rule(60));
  out.print("总大小: " + fixed(static_cast<double>(total_size) / 1024 / 1024, 2) + "MB");
  out.print("平均章节大小: " + fixed(avg_size / 1024, 1) + "KB");
}

SplitPlan Karvelin::calculate_split_info(double target_size_mb) {
  SplitPlan split_groups;
  if (chapters.empty()) return split_groups;
  prepare_size_cache();
  double target_size_bytes = target_size_mb * 1024 * 1024;
  // Groups are runs of consecutive chapters, found as [first, end) ranges; each group's list is
  // made once its length is known, since a group can hold hundreds of thousands of chapters.
  std::vector<std::pair<size_t, size_t>> ranges;
  size_t current_first = 0;
  size_t current_end = 0;  // current_first == current_end: no group is open
  uint64_t current_size_bytes = 0;
  // Exact comparison of an integer byte count with the (possibly fractional) target: every count
  // the text can reach is far below 2^53, so the conversion is exact.
  auto exceeds = [&](uint64_t bytes) { return static_cast<double>(bytes) > target_size_bytes; };
  for (size_t i = 0; i < chapters.size(); ++i) {
    uint64_t chapter_size_bytes = chapter_size(i);
    if (exceeds(current_size_bytes + chapter_size_bytes)) {
      if (current_end > current_first) {
        ranges.emplace_back(current_first, current_end);
        current_size_bytes = 0;
      }
      if (exceeds(chapter_size_bytes)) {
        ranges.emplace_back(i, i + 1);
        current_first = current_end = i + 1;
        console().print("警告: 第" + std::to_string(i + 1) + "章 '" + first_chars(chapters, i, 30) +
                        "...' 大小为 " +
                        fixed(static_cast<double>(chapter_size_bytes) / 1024 / 1024, 2) +
                        "MB，超过目标大小 " + shortest(target_size_mb) + "MB");
      } else {
        current_first = i;
        current_end = i + 1;
        current_size_bytes = chapter_size_bytes;
      }
    } else {
      if (current_end == current_first) current_first = i;
      current_end = i + 1;
      current_size_bytes += chapter_size_bytes;
    }
  }
  if (current_end > current_first) ranges.emplace_back(current_first, current_end);
  split_groups.reserve(ranges.size());
  for (const auto& [first, end] : ranges) {
    std::vector<size_t> group;
    group.reserve(end - first);
    for (size_t k = first; k < end; ++k) group.push_back(k);
    split_groups.push_back(std::move(group));
  }
  return split_groups;
}

void Karvelin::preview_split(double target_size_mb) {
  SplitPlan split_groups = calculate_split_info(target_size_mb);
  Console& out = console();
  out.print("\n=== 分割预览 (目标大小: " + shortest(target_size_mb) + "MB) ===");
  out.print("将分割为 " + std::to_string(split_groups.size()) + " 个文件:");
  out.print(rule(80));
  for (size_t g = 0; g < split_groups.size(); ++g) {
    const std::vector<size_t>& group = split_groups[g];
    uint64_t total_size_bytes = 0;
    for (size_t chapter_idx : group) total_size_bytes += chapter_size(chapter_idx);
    double size_mb = static_cast<double>(total_size_bytes) / 1024 / 1024;
    out.print("文件 " + rjust(std::to_string(g + 1), 2) + ": " +
              ljust(first_chars(chapters, group.front(), 30), 30) + " 到 " +
              ljust(first_chars(chapters, group.back(), 30), 30) + " (" +
              rjust(std::to_string(group.size()), 3) + "章, " + fixed(size_mb, 2) + "MB)");
  }
}

std::vector<std::string> Karvelin::split_file(double target_size_mb,
                                              std::optional<std::string> output_dir) {
  if (chapters.empty()) throw Error("请先分析章节结构");
  const PathStyle style = path_style();
  std::string parent = output_dir ? *output_dir : folder_part(file_path, style);
  std::string base = base_name(file_name(file_path, style));
  std::string split_dir = join(parent, base + "_分割", style);
  create_directories(split_dir);

  SplitPlan split_groups = calculate_split_info(target_size_mb);
  const Codec& part_codec = codec();
  Console& out = console();
  out.print("\n开始分割文件到目录: " + split_dir);
  out.print(rule(60));
  PartWriter parts(out, part_codec, file_path, input_identity(), split_dir, style,
                   split_groups.size(), [&](uint64_t g) {
                     return base + "_第" + std::to_string(g + 1) + "部分_" +
                            safe_title(chapters, split_groups[g].front()) + "_到_" +
                            safe_title(chapters, split_groups[g].back()) + ".txt";
                   });
  std::vector<std::string> output_files;
  for (size_t g = 0; g < split_groups.size(); ++g) {
    const std::vector<size_t>& group = split_groups[g];
    output_files.push_back(parts.write(g, std::to_string(group.size()) + "章, ",
                                       chapters.text_of(group.front(), group.back())));
  }
  out.print("\n分割完成！共生成 " + std::to_string(output_files.size()) + " 个文件");
  return output_files;
}

}  // namespace karvelin
