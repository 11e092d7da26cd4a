#include "console/dialogue.h"

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

#include "console/answers.h"
#include "console/size_split.h"
#include "engine/karvelin.h"
#include "platform/fs.h"
#include "platform/paths.h"
#include "platform/utext.h"

namespace karvelin {

namespace {

bool acceptable_path(const std::string& path) {
  return path_exists(path) && ascii_lower(path).ends_with(".txt");
}

// The path as typed or dropped, or nothing when it names no existing .txt path. Blanks around
// it, then double quotes around it (as a Windows console puts them), are removed. Where paths
// follow the POSIX convention, an answer that fails this way is read once more the way a shell
// would read it, since terminals there quote a dropped file as one shell word ('my book.txt' or
// my\ book.txt); an answer that passes as it is never gets this second reading. The bytes are
// kept as given, whatever their encoding.
std::optional<std::string> accepted_path(std::string_view answer, PathStyle style) {
  std::string_view stripped = strip_utf8(answer);
  std::string_view unquoted = stripped;
  while (!unquoted.empty() && unquoted.front() == '"') unquoted.remove_prefix(1);
  while (!unquoted.empty() && unquoted.back() == '"') unquoted.remove_suffix(1);
  if (std::string path(unquoted); acceptable_path(path)) return path;
  if (style != PathStyle::kPosix) return std::nullopt;
  std::optional<std::string> word = posix_shell_word(stripped);
  if (word && acceptable_path(*word)) return word;
  return std::nullopt;
}

double ask_target_size(Console& console) {
  for (;;) {
    std::optional<double> size =
        parse_size(console.ask("\n请输入每个文件的目标大小(MB，例如: 5): "));
    if (!size) {
      console.print("请输入有效的数字");
    } else if (*size > 0) {
      return *size;
    } else {
      console.print("请输入大于0的数字");
    }
  }
}

// Loads, analyses and splits. Returns false when the run ends here, without the exit prompt.
bool process(Karvelin& splitter, const std::string& file_path) {
  Console& console = splitter.console();
  console.print("\n正在加载文件...");
  splitter.load_file(file_path);
  console.print("\n正在分析章节结构...");
  const ChapterList& chapters = splitter.analyze_chapters(splitter.content());
  double target_size = ask_target_size(console);
  if (chapters.empty()) {
    console.print("\n未找到章节结构，将按文件大小进行分割");
    split_by_size_only(splitter, target_size);
    return false;
  }
  splitter.display_chapters(chapters);
  splitter.preview_split(target_size);
  if (is_yes(console.ask("\n是否开始分割？(y/n): "))) {
    std::vector<std::string> output_files = splitter.split_file(target_size);
    console.print("\n分割完成！文件保存在: " +
                  folder_part(output_files.front(), splitter.path_style()));
  } else {
    console.print("已取消分割");
  }
  return true;
}

// Returns after the exit prompt, or at once after a size-only split.
void main_dialogue(const std::shared_ptr<Console>& console, std::ostream& err) {
  console->print("=== Karvelin ===");
  console->print("支持自动识别编码格式，按章节分割文件\n");
  const PathStyle style = native_path_style();
  std::string file_path;
  for (;;) {
    std::optional<std::string> path =
        accepted_path(console->ask("请输入TXT文件路径 (或拖拽文件到此处): "), style);
    if (path) {
      file_path = std::move(*path);
      break;
    }
    console->print("文件不存在或不是TXT文件，请重新输入");
  }

  Karvelin splitter(EngineEnv{console, make_icu_detector(), style});
  try {
    if (!process(splitter, file_path)) return;
  } catch (const std::exception& error) {
    console->print(std::string("\n错误: ") + error.what());
    write_trace(err, error);
  }
  console->ask("\n按回车键退出...");
}

}  // namespace

int run_dialogue(std::istream& in, std::ostream& out, std::ostream& err) {
  try {
    auto console = std::make_shared<Console>(in, out);
    main_dialogue(console, err);
    // Output still held back and lost at exit would go unnoticed.
    console->flush();
    return 0;
  } catch (const std::exception& error) {
    try {
      write_trace(err, error);
    } catch (const std::exception&) {
      // Standard error cannot be written either: the status is all that is left to tell.
    }
    return 1;
  }
}

}  // namespace karvelin
