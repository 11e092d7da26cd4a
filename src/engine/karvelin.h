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
  // The chapters of the last analysis, with the text they were found in.
  ChapterList chapters;
  // The whole decoded text: load_file alone writes it, and nothing changes it in place. The
  // reference is valid until the next load_file or the end of the engine; a chapter list found in
  // the text keeps the text alive on its own.
  const std::u32string& content() const { return *content_; }
  std::string file_path;  // as given to load_file (bytes as typed)

  // Chooses the encoding of the file: the detector's guess first, then a fixed list, each
  // test-decoded on the start of the file. Prints the detection and the choice lines.
  std::string detect_encoding(const std::string& path);

  // Stores the path, chooses the encoding, reads the whole text strictly with newline translation
  // and prints its length in characters. On a failure `content` stays as it was.
  const std::u32string& load_file(const std::string& path);

  // Finds the chapters of `text`, keeps them in `chapters` and returns them. A list found in
  // `content` shares it; any other text is copied into the list, which must be able to show its
  // titles whatever becomes of that text.
  const ChapterList& analyze_chapters(std::u32string_view text);

  // Prints the chapter list (sizes in characters).
  void display_chapters(const ChapterList& list);

  // Groups consecutive chapters of `chapters` so that each part's encoded size stays within the
  // target; a chapter larger than the target gets a group of its own and a warning line.
  SplitPlan calculate_split_info(double target_size_mb);

  // Prints the planned parts.
  void preview_split(double target_size_mb);

  // Writes one file per planned group into "<base name>_分割" inside `output_dir` (by default the
  // input's folder) and returns their paths in order. The parts are checked and refused as
  // PartWriter says: none is the loaded file, another part or anything but a regular file.
  std::vector<std::string> split_file(double target_size_mb,
                                      std::optional<std::string> output_dir = std::nullopt);

  // The codec `encoding` names; an error when it names none or has no value.
  const Codec& codec();

  Console& console() const { return *env_.console; }
  PathStyle path_style() const { return env_.path_style; }
  // The file load_file read the text from, which no part may overwrite; none when the text was
  // not loaded from a file. The engine keeps it open, so that no other file can take its identity.
  std::optional<FileIdentity> input_identity() const {
    return input_ ? std::optional(input_->identity()) : std::nullopt;
  }

 private:
  // The planner runs twice and the preview once over the same chapters, so each chapter's
  // encoded size is counted once and kept for that list and encoding. A list never changes, and
  // the cache holds a copy of the one it counted, so no other list can pass for it.
  struct SizeCache {
    ChapterList chapters;
    std::string encoding;
    std::vector<uint64_t> sizes;  // kUnknown until counted
  };
  void prepare_size_cache();
  uint64_t chapter_size(size_t i);

  EngineEnv env_;
  std::shared_ptr<const std::u32string> content_;
  std::optional<Codec> codec_;  // the one `encoding` named when last asked
  SizeCache cache_;
  std::shared_ptr<const InputFile> input_;  // held open from load_file on, never read again
};

}  // namespace karvelin

#endif  // KARVELIN_ENGINE_KARVELIN_H_
