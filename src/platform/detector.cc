#include "platform/detector.h"

#include <unicode/ucsdet.h>

#include <algorithm>
#include <climits>

#include "platform/errors.h"

namespace karvelin {
namespace {

struct CloseDetector {
  void operator()(UCharsetDetector* detector) const { ucsdet_close(detector); }
};

// ICU's EBCDIC Arabic and Hebrew recognisers report names such as "IBM420_rtl" for which ICU has
// no converter; a match of theirs is passed over.
bool has_no_codec(std::string_view name) {
  return name.starts_with("IBM420") || name.starts_with("IBM424");
}

bool only_ascii_without_nul(std::string_view sample) {
  return std::all_of(sample.begin(), sample.end(), [](char c) {
    auto b = static_cast<unsigned char>(c);
    return b >= 0x01 && b <= 0x7F;
  });
}

class IcuDetector : public EncodingDetector {
 public:
  Detection detect(std::string_view sample) const override {
    if (sample.empty()) return {};
    // The four-byte UTF-32 little-endian mark begins with the UTF-16 one, so it is checked first.
    if (sample.starts_with("\xEF\xBB\xBF")) return {"UTF-8-SIG", 1.0};
    if (sample.starts_with(std::string_view("\xFF\xFE\x00\x00", 4)) ||
        sample.starts_with(std::string_view("\x00\x00\xFE\xFF", 4))) {
      return {"UTF-32", 1.0};
    }
    if (sample.starts_with("\xFF\xFE") || sample.starts_with("\xFE\xFF")) return {"UTF-16", 1.0};
    if (only_ascii_without_nul(sample)) return {"ascii", 1.0};
    return detect_with_icu(sample.substr(0, std::min<size_t>(sample.size(), INT32_MAX)));
  }

 private:
  static Detection detect_with_icu(std::string_view sample) {
    UErrorCode err = U_ZERO_ERROR;
    std::unique_ptr<UCharsetDetector, CloseDetector> detector(ucsdet_open(&err));
    if (U_FAILURE(err)) throw Error(std::string("ICU charset detection: ") + u_errorName(err));
    ucsdet_setText(detector.get(), sample.data(), static_cast<int32_t>(sample.size()), &err);
    int32_t count = 0;
    const UCharsetMatch** matches = ucsdet_detectAll(detector.get(), &count, &err);
    if (U_FAILURE(err)) return {};
    // The matches come best first.
    for (int32_t i = 0; i < count; ++i) {
      const char* name = ucsdet_getName(matches[i], &err);
      int32_t confidence = ucsdet_getConfidence(matches[i], &err);
      if (U_FAILURE(err)) return {};
      if (name == nullptr || *name == '\0' || has_no_codec(name)) continue;
      return {std::string(name), confidence / 100.0};
    }
    return {};
  }
};

}  // namespace

std::unique_ptr<EncodingDetector> make_icu_detector() { return std::make_unique<IcuDetector>(); }

}  // namespace karvelin
