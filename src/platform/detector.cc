#include "platform/detector.h"

namespace karvelin {
namespace {
// Placeholder until the ICU detector lands.
class NoDetector : public EncodingDetector {
 public:
  Detection detect(std::string_view) const override { return {}; }
};
}  // namespace
std::unique_ptr<EncodingDetector> make_icu_detector() { return std::make_unique<NoDetector>(); }
}  // namespace karvelin
