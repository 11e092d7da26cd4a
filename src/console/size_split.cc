/*
 * Splits a text that has no chapters by size. count_parts turns the encoded byte total and the
 * target into a part count, and part_end turns that count into character offsets that find_cut
 * moves forward to a break. split_by_size_only confirms with the user and then writes the parts in
 * order through a PartWriter. The count is taken in bytes of the input's encoding, while the cuts
 * are taken in decoded characters.
 */
#include "console/size_split.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "console/answers.h"
#include "engine/part_file.h"
#include "platform/codec.h"
#include "platform/errors.h"
#include "platform/fs.h"
#include "platform/numfmt.h"
#include "platform/paths.h"

namespace karvelin {

namespace {

constexpr size_t kSearchReach = 1000;
// The sentence ends are the full-width forms only, so ASCII '!', '?' and '.' never end a part.
constexpr std::u32string_view kBreakCharacters = U"\n。！？";

// Where the part that nominally ends at `nominal_end` really ends: just after the first break
// character within reach, or at the nominal end when there is none.
size_t find_cut(std::u32string_view content, size_t nominal_end) {
  // Requires nominal_end <= content.size(), which part_end guarantees. The reach shrinks near the
  // end, so the scan never leaves the text.
  size_t reach = std::min(kSearchReach, content.size() - nominal_end);
  for (size_t pos = nominal_end; pos < nominal_end + reach; ++pos) {
    if (kBreakCharacters.find(content[pos]) != std::u32string_view::npos) return pos + 1;
  }
  return nominal_end;
}

}  // namespace

size_t part_end(std::u32string_view content, uint64_t parts, uint64_t i) {
  if (i + 1 >= parts) return content.size();
  // (i + 1) * (length / parts) never exceeds the text's length, so it cannot overflow.
  return find_cut(content, (i + 1) * (content.size() / parts));
}

uint64_t count_parts(uint64_t total_size, double target_size_bytes) {
  const double total = static_cast<double>(total_size);
  const double quotient = total / target_size_bytes;
  if (std::isinf(quotient)) throw CountOutOfRange("the number of parts is infinite");
  const double whole = std::trunc(quotient);
  // 2^64: the first whole double that does not fit.
  constexpr double kLimit = 18446744073709551616.0;
  const bool remainder = std::fmod(total, target_size_bytes) > 0;
  // Below 2^64 a whole double is at most 2^64 - 2048, so adding the remainder's part still fits.
  if (whole >= kLimit) {
    throw CountOutOfRange("the number of parts does not fit in 64 bits: " + fixed(whole, 0));
  }
  uint64_t count = static_cast<uint64_t>(whole) + (remainder ? 1 : 0);
  // An empty text gives a quotient of 0 and no remainder, so a count of 0 is raised to a single
  // part.
  return std::max<uint64_t>(1, count);
}

void split_by_size_only(Karvelin& splitter, double target_size_mb) {
  Console& console = splitter.console();
  const PathStyle style = splitter.path_style();
  console.print("\n按文件大小分割 (目标大小: " + shortest(target_size_mb) + "MB)");

  const std::u32string_view content = splitter.content();
  const Codec& codec = splitter.codec();
  const uint64_t total_size = codec.encoded_size(content);
  const double target_size_bytes = target_size_mb * 1024 * 1024;
  const uint64_t num_files = count_parts(total_size, target_size_bytes);

  console.print("文件总大小: " + fixed(static_cast<double>(total_size) / 1024 / 1024, 2) + "MB");
  console.print("将分割为 " + std::to_string(num_files) + " 个文件");
  // A no answer returns before the directory is created, so a cancelled split leaves nothing
  // behind.
  if (!is_yes(console.ask("\n是否开始按大小分割？(y/n): "))) {
    console.print("已取消分割");
    return;
  }

  const std::string& file_path = splitter.file_path;
  const std::string base = base_name(file_name(file_path, style));
  const std::string split_dir = join(folder_part(file_path, style), base + "_按大小分割", style);
  create_directories(split_dir);
  console.print("\n开始分割文件到目录: " + split_dir);
  console.print(std::string(60, '-'));

  PartWriter parts(
      console, codec, file_path, splitter.input_identity(), split_dir, style, num_files,
      [&](uint64_t i) { return base + "_第" + std::to_string(i + 1) + "部分_按大小分割.txt"; });
  size_t start_pos = 0;
  // Ends never decrease. A cut that passed later nominal ends makes those parts end at the same
  // break, so end_pos - start_pos never wraps, and the empty parts are still passed to the writer.
  for (uint64_t i = 0; i < num_files; ++i) {
    const size_t end_pos = part_end(content, num_files, i);
    parts.write(i, "", content.substr(start_pos, end_pos - start_pos));
    start_pos = end_pos;
  }
  console.print("\n按大小分割完成！共生成 " + std::to_string(num_files) + " 个文件");
  console.print("文件保存在: " + split_dir);
}

}  // namespace karvelin
