#include "engine/part_file.h"

#include "platform/fs.h"
#include "platform/numfmt.h"

namespace karvelin {

namespace {

// A part is encoded and written this many characters at a time (at most 4 MB of bytes), so that a
// part as large as the whole text needs no copy of it in memory.
constexpr size_t kPieceChars = size_t{1} << 20;

}  // namespace

void write_part(Console& console, const std::string& path, const std::optional<FileIdentity>& input,
                std::string_view name, std::string_view detail, const Codec& codec,
                std::u32string_view text) {
  {
    OutputFile file(path, input);
    codec.encode_in_pieces(text, kPieceChars, [&](std::string_view bytes) { file.write(bytes); });
    file.close();
  }
  const double size_mb = static_cast<double>(file_size(path)) / 1024 / 1024;
  console.print("已生成: " + std::string(name) + " (" + std::string(detail) + fixed(size_mb, 2) +
                "MB)");
}

}  // namespace karvelin
