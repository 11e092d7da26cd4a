/*
 * Decodes bytes fed in blocks of a chosen size, so tests can cut multibyte sequences anywhere, and
 * spells bytes in hex.
 */
#include "support/codec_check.h"

#include <algorithm>

namespace karvelin {

std::u32string decode_in_blocks(const Codec& codec, std::string_view bytes, size_t block) {
  Decoder decoder(codec);
  std::u32string out;
  // Block 0 feeds everything at once; the floor of 1 keeps the step nonzero when the input is
  // empty.
  if (block == 0) block = std::max<size_t>(bytes.size(), 1);
  for (size_t i = 0; i < bytes.size(); i += block) decoder.feed(bytes.substr(i, block), out);
  decoder.finish(out);
  return out;
}

std::string hex(std::string_view bytes) {
  std::string out;
  for (unsigned char b : bytes) {
    out += "0123456789ABCDEF"[b >> 4];
    out += "0123456789ABCDEF"[b & 15];
    out += ' ';
  }
  return out;
}

}  // namespace karvelin
