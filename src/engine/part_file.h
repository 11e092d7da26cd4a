// Writing the parts of a split: the chapter split and the size-only split check, write and report
// their parts the same way.
#ifndef KARVELIN_ENGINE_PART_FILE_H_
#define KARVELIN_ENGINE_PART_FILE_H_

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/codec.h"
#include "platform/console.h"
#include "platform/fs.h"
#include "platform/paths.h"

namespace karvelin {

// The parts of one split, written in order into one folder. A part is a regular file of its own:
// never the input, never a file already written as an earlier part of the run, never a folder,
// pipe, socket or device. Each of these is refused with a FileError that names the part, before
// a byte of the refused file is emptied; the parts written before it stay.
class PartWriter {
 public:
  // The file name of part `part`, counted from 0.
  using NameOf = std::function<std::string(uint64_t part)>;

  // The run has `count` parts; part i is written as `name_of(i)` in `folder` (which exists),
  // encoded with `codec` and reported on `console`; both must outlive the writer. The text was
  // loaded from the path `input_path` and read from the file `input` (none when it was not read
  // from a file); whoever read it must keep that file open until the writer is done, so that no
  // file made meanwhile can be given its identity. The writer remembers the file of each part it
  // has written (some 60 bytes a part).
  PartWriter(Console& console, const Codec& codec, std::string input_path,
             std::optional<FileIdentity> input, std::string folder, PathStyle style, uint64_t count,
             NameOf name_of);

  // Writes `text` as part `part` and returns its path; parts are written in order, each once.
  // The first call checks every part's path (links followed) before it opens anything: a path
  // that leads to the input, or to the same file as an earlier part's path, is refused then and
  // nothing is written. Every open checks again, for what has changed since: a part that is the
  // input or a file written as an earlier part is refused. The input is both the file the text
  // was read from and whatever file its path leads to at that moment (the input saved over).
  //
  // The part is opened before the text is encoded, then written a piece at a time
  // (Codec::encode_in_pieces), so a failure leaves no file behind but this part's own, and
  // prints nothing. A character the codec cannot write fails in the piece that holds it, after
  // the pieces before it; both splits count every byte before the first part is opened, so in a
  // run such a character is reported before anything is written. Once the part is closed, prints
  // "已生成: <name> (<detail><size>MB)", the size being that of the closed file as the file system
  // reports it, mark included, in MB with two decimals.
  std::string write(uint64_t part, std::string_view detail, std::u32string_view text);

 private:
  struct IdentityHash {
    size_t operator()(const FileIdentity& identity) const noexcept;
  };
  using PartsByIdentity = std::unordered_map<FileIdentity, uint64_t, IdentityHash>;

  std::string path(uint64_t part) const;
  void check_every_path() const;
  // Why a part must not be the file `identity`, whose path is reached again as an earlier part's
  // in `earlier`; nothing when it may be.
  std::optional<std::string> refusal(const FileIdentity& identity,
                                     const std::optional<FileIdentity>& input_now,
                                     const PartsByIdentity& earlier) const;

  Console& console_;
  const Codec& codec_;
  std::string input_path_;
  std::optional<FileIdentity> input_;
  std::string folder_;
  PathStyle style_;
  uint64_t count_;
  NameOf name_of_;
  bool checked_ = false;
  PartsByIdentity written_;  // the file of each part written so far
};

}  // namespace karvelin

#endif  // KARVELIN_ENGINE_PART_FILE_H_
