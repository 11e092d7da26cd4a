// The splitting engine: one input file's path, encoding, text and chapters, and every operation
// on them. The engine prints progress lines but never reads the console.
#ifndef KARVELIN_ENGINE_KARVELIN_H_
#define KARVELIN_ENGINE_KARVELIN_H_

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/chapter.h"
#include "platform/codec.h"
#include "platform/console.h"
#include "platform/detector.h"
#include "platform/fs.h"
#include "platform/paths.h"

namespace karvelin {

// What the engine talks to; tests replace the console streams and the detector.
struct EngineEnv {
  std::shared_ptr<Console> console;
  std::shared_ptr<const EncodingDetector> detector;
  PathStyle path_style = native_path_style();
};

class Karvelin {
 public:
  // Standard input and output, ICU's detector, the system's path convention.
  Karvelin();
  explicit Karvelin(EngineEnv env);

  std::optional<std::string> encoding;  // the codec name the text was read with
  std::vector<Chapter> chapters;
  std::u32string content;
  std::string file_path;  // as given to load_file (bytes as typed)

  // Chooses the encoding of the file: the detector's guess first, then a fixed list, each
  // test-decoded on the start of the file. Prints the detection and the choice lines.
  std::string detect_encoding(const std::string& path);

  // Stores the path, chooses the encoding, reads the whole text strictly with newline translation
  // and prints its length in characters.
  const std::u32string& load_file(const std::string& path);

  // Finds the chapters of `text`, keeps them in `chapters` and returns them (the list is held
  // once, in `chapters`). The titles of chapters found in `content` are views of it; load_file
  // makes them titles of their own before it replaces the text, and whoever changes `content`
  // otherwise must do the same (ChapterTitle::own) or analyse again. Chapters found in any other
  // text own their titles.
  const std::vector<Chapter>& analyze_chapters(std::u32string_view text);

  // Prints the chapter list (sizes in characters).
  void display_chapters(const std::vector<Chapter>& list);

  // Groups consecutive chapters so that each part's encoded size stays within the target;
  // a chapter larger than the target gets a group of its own and a warning line.
  SplitPlan calculate_split_info(double target_size_mb);

  // Prints the planned parts.
  void preview_split(double target_size_mb);

  // Writes one file per planned group into "<base name>_分割" inside `output_dir` (by default the
  // input's folder) and returns their paths in order. The parts are checked and refused as
  // PartWriter says: none is the loaded file, another part or anything but a regular file.
  std::vector<std::string> split_file(double target_size_mb,
                                      std::optional<std::string> output_dir = std::nullopt);

  Console& console() const { return *env_.console; }
  PathStyle path_style() const { return env_.path_style; }
  // The file load_file read the text from, which no part may overwrite; none when the text was
  // not loaded from a file. The engine keeps it open, so that no other file can take its identity.
  std::optional<FileIdentity> input_identity() const {
    return input_ ? std::optional(input_->identity()) : std::nullopt;
  }

 private:
  // The planner runs twice and the preview once over the same chapters, so each chapter's
  // encoded size is counted once and kept while the text, the encoding and the chapter ranges
  // (known by their fingerprint) stay the same.
  struct SizeCache {
    std::string encoding;
    const char32_t* text = nullptr;
    size_t text_size = 0;
    uint64_t ranges = 0;          // the fingerprint of the ranges counted
    std::vector<uint64_t> sizes;  // kUnknown until counted
    std::optional<Codec> codec;
  };
  void prepare_size_cache();
  uint64_t chapter_size(size_t i);
  const Codec& codec_for_encoding();

  EngineEnv env_;
  SizeCache cache_;
  std::shared_ptr<const InputFile> input_;  // held open from load_file on, never read again
};

}  // namespace karvelin

#endif  // KARVELIN_ENGINE_KARVELIN_H_
