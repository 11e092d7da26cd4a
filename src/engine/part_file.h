// Writing one part of a split: the chapter split and the size-only split write and report their
// parts the same way.
#ifndef KARVELIN_ENGINE_PART_FILE_H_
#define KARVELIN_ENGINE_PART_FILE_H_

#include <optional>
#include <string>
#include <string_view>

#include "platform/codec.h"
#include "platform/console.h"
#include "platform/fs.h"

namespace karvelin {

// Writes `text`, encoded with `codec`, as the file `path` (`name` is its file name), then prints
// "已生成: <name> (<detail><size>MB)", the size being that of the closed file as the file system
// reports it, mark included, in MB with two decimals. The file is opened before the text is
// encoded, then written a piece at a time (Codec::encode_in_pieces), so a failure leaves no file
// behind but this part's own, and prints nothing. A character the codec cannot write fails in the
// piece that holds it, after the pieces before it; both splits count every byte before the first
// part is opened, so in a run such a character is reported before anything is written. A path that
// leads to `input`, the file the text was read from, is refused with a FileError and that file is
// left as it was.
void write_part(Console& console, const std::string& path, const std::optional<FileIdentity>& input,
                std::string_view name, std::string_view detail, const Codec& codec,
                std::u32string_view text);

}  // namespace karvelin

#endif  // KARVELIN_ENGINE_PART_FILE_H_
