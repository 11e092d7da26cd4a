#include "platform/paths.h"

namespace karvelin {
// Placeholder until the path rules land.
PathStyle native_path_style() { return PathStyle::kPosix; }
std::string file_name(std::string_view path, PathStyle) { return std::string(path); }
std::string folder_part(std::string_view, PathStyle) { return {}; }
std::string base_name(std::string_view name) { return std::string(name); }
std::string join(std::string_view folder, std::string_view name, PathStyle) {
  return folder.empty() ? std::string(name) : std::string(folder) + "/" + std::string(name);
}
}  // namespace karvelin
