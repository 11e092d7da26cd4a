// Guessing the encoding of a byte sample.
#ifndef KARVELIN_PLATFORM_DETECTOR_H_
#define KARVELIN_PLATFORM_DETECTOR_H_

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace karvelin {

struct Detection {
  // The encoding's name, which need not name a codec (see make_icu_detector()), or nothing when
  // nothing was detected.
  std::optional<std::string> encoding;
  double confidence = 0.0;  // from 0 to 1; 0 when nothing was detected
};

// The engine takes a detector so that tests can script one.
class EncodingDetector {
 public:
  virtual ~EncodingDetector() = default;
  virtual Detection detect(std::string_view sample) const = 0;
};

// The detector over ICU's charset detection. An empty sample gives nothing and 0.0. A sample that
// begins with a byte-order mark gives "UTF-8-SIG", "UTF-32" or "UTF-16" with 1.0; a sample of the
// bytes 0x01..0x7F only gives "ascii" with 1.0; otherwise ICU's best match but its EBCDIC Arabic
// and Hebrew ones (IBM420, IBM424, which ICU cannot even convert), with ICU's confidence divided
// by 100, named as ICU names it (GB18030, Big5, UTF-16LE...). Not every name it gives resolves to
// a codec: ISO-2022-CN names none, on purpose, nor would EUC-TW or the unusual UCS-4 byte orders,
// and the encoding choice counts such a guess as a failed candidate and goes on to the next.
std::unique_ptr<EncodingDetector> make_icu_detector();

}  // namespace karvelin

#endif  // KARVELIN_PLATFORM_DETECTOR_H_
