#include "engine/part_file.h"

#include <utility>

#include "platform/numfmt.h"

namespace karvelin {

namespace {

// A part is encoded and written this many characters at a time (at most 4 MB of bytes), so that a
// part as large as the whole text needs no copy of it in memory.
constexpr size_t kPieceChars = size_t{1} << 20;

}  // namespace

size_t PartWriter::IdentityHash::operator()(const FileIdentity& identity) const noexcept {
  return std::hash<uint64_t>{}(identity.inode ^ (identity.device * 0x9e3779b97f4a7c15));
}

PartWriter::PartWriter(Console& console, const Codec& codec, std::string input_path,
                       std::optional<FileIdentity> input, std::string folder, PathStyle style,
                       uint64_t count, NameOf name_of)
    : console_(console),
      codec_(codec),
      input_path_(std::move(input_path)),
      input_(input),
      folder_(std::move(folder)),
      style_(style),
      count_(count),
      name_of_(std::move(name_of)) {}

std::string PartWriter::path(uint64_t part) const { return join(folder_, name_of_(part), style_); }

std::optional<std::string> PartWriter::refusal(const FileIdentity& identity,
                                               const std::optional<FileIdentity>& input_now,
                                               const PartsByIdentity& earlier) const {
  if (identity == input_ || identity == input_now) return "it is the input file";
  if (auto found = earlier.find(identity); found != earlier.end()) {
    return "it is the same file as the earlier part '" + path(found->second) + "'";
  }
  return std::nullopt;
}

void PartWriter::check_every_path() const {
  const std::optional<FileIdentity> input_now = file_identity(input_path_);
  // The first part whose path leads to each existing file; most paths lead to nothing yet.
  PartsByIdentity first;
  for (uint64_t part = 0; part < count_; ++part) {
    check_output_path(path(part), [&](const FileIdentity& identity) {
      std::optional<std::string> reason = refusal(identity, input_now, first);
      if (!reason) first.emplace(identity, part);
      return reason;
    });
  }
}

std::string PartWriter::write(uint64_t part, std::string_view detail, std::u32string_view text) {
  if (!checked_) {
    check_every_path();
    checked_ = true;
  }
  const std::string name = name_of_(part);
  const std::string part_path = join(folder_, name, style_);
  {
    // The input's path is looked up at the open itself: an editor may have saved a new file
    // over it at any time since the text was read.
    OutputFile file(part_path, [&](const FileIdentity& identity) {
      return refusal(identity, file_identity(input_path_), written_);
    });
    written_.emplace(file.identity(), part);
    codec_.encode_in_pieces(text, kPieceChars, [&](std::string_view bytes) { file.write(bytes); });
    file.close();
  }
  const double size_mb = static_cast<double>(file_size(part_path)) / 1024 / 1024;
  console_.print("已生成: " + name + " (" + std::string(detail) + fixed(size_mb, 2) + "MB)");
  return part_path;
}

}  // namespace karvelin
