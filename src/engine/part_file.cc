#include "engine/part_file.h"

#include "platform/fs.h"
#include "platform/numfmt.h"

namespace karvelin {

void write_part(Console& console, const std::string& path, const std::optional<FileIdentity>& input,
                std::string_view name, std::string_view detail, const Codec& codec,
                std::u32string_view text) {
  {
    OutputFile file(path, input);
    file.write(codec.encode(text));
    file.close();
  }
  const double size_mb = static_cast<double>(file_size(path)) / 1024 / 1024;
  console.print("已生成: " + std::string(name) + " (" + std::string(detail) + fixed(size_mb, 2) +
                "MB)");
}

}  // namespace karvelin
