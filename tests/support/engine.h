// Reaching the engine as a caller would: a detector that says what the test wants, and a text
// loaded from a file written for it.
#ifndef KARVELIN_TESTS_SUPPORT_ENGINE_H_
#define KARVELIN_TESTS_SUPPORT_ENGINE_H_

#include <string>
#include <string_view>
#include <utility>

#include "platform/detector.h"

namespace karvelin {

// A detector that reports what the test tells it to, so tests reach names ICU never reports and
// choose the encoding a text is loaded with.
class ScriptedDetector : public EncodingDetector {
 public:
  explicit ScriptedDetector(Detection detection) : detection_(std::move(detection)) {}
  Detection detect(std::string_view) const override { return detection_; }

 private:
  Detection detection_;
};

}  // namespace karvelin

#endif  // KARVELIN_TESTS_SUPPORT_ENGINE_H_
