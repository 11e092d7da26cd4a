// Helpers of the codec tests: decoding in blocks of a chosen size, and bytes shown in hex.
#ifndef KARVELIN_TESTS_SUPPORT_CODEC_CHECK_H_
#define KARVELIN_TESTS_SUPPORT_CODEC_CHECK_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/codec.h"

namespace karvelin {

// Decodes `bytes` fed in blocks of `block` bytes (0: all at once).
std::u32string decode_in_blocks(const Codec& codec, std::string_view bytes, size_t block = 0);

// The bytes as two hex digits each, each followed by a space: "E4 B8 AD ".
std::string hex(std::string_view bytes);

// Block sizes that cut every kind of sequence somewhere, and 0 for the whole input at once.
inline const std::vector<size_t> kBlockSizes = {1, 2, 3, 4, 5, 7, 0};

}  // namespace karvelin

#endif  // KARVELIN_TESTS_SUPPORT_CODEC_CHECK_H_
