#include "platform/utf8.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace karvelin {
namespace {

// The four bytes at `s` as a little-endian number, in one load where the machine allows.
uint32_t load_le32(const unsigned char* s) {
  if constexpr (std::endian::native == std::endian::little) {
    uint32_t w;
    std::memcpy(&w, s, 4);
    return w;
  } else {
    return s[0] | uint32_t{s[1]} << 8 | uint32_t{s[2]} << 16 | uint32_t{s[3]} << 24;
  }
}

// Stores `w` at `o` as four little-endian bytes, in one store where the machine allows.
void store_le32(char* o, uint32_t w) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(o, &w, 4);
  } else {
    for (int i = 0; i < 4; ++i) o[i] = static_cast<char>(w >> 8 * i);
  }
}

}  // namespace

int utf8_sequence_length(unsigned char b) {
  if (b < 0x80) return 1;
  if (b >= 0xC2 && b <= 0xDF) return 2;
  if (b >= 0xE0 && b <= 0xEF) return 3;
  if (b >= 0xF0 && b <= 0xF4) return 4;
  return 0;
}

const unsigned char* decode_utf8_run(const unsigned char* s, const unsigned char* e, char32_t*& out,
                                     Utf8Stop& stop) {
  char32_t* o = out;
  stop = {};
  while (s < e) {
    // Chinese text is mostly runs of three-byte characters between ASCII line ends and digits. A
    // run is taken in a tight loop that tests the bytes of a character at once: a lead byte
    // 1110xxxx and two continuation bytes 10xxxxxx, but neither an overlong form (E0 80..9F: the
    // lead's low four bits and the first continuation's 0x20 bit all clear) nor a surrogate
    // (ED A0..BF: low bits 0xD, 0x20 bit set). Everything else is taken below, one sequence at a
    // time.
    while (e - s >= 4) {
      const uint32_t w = load_le32(s);
      const uint32_t t = w & 0x200F;
      if ((w & 0xC0C0F0) != 0x8080E0 || t == 0 || t == 0x200D) break;
      *o++ = (w & 0x0F) << 12 | (w >> 2 & 0xFC0) | (w >> 16 & 0x3F);
      s += 3;
    }
    if (s == e) break;
    unsigned b = *s;
    if (b < 0x80) {
      *o++ = b;
      ++s;
      continue;
    }
    int n;
    char32_t cp;
    unsigned lo = 0x80;
    unsigned hi = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
      n = 2;
      cp = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
      n = 3;
      cp = b & 0x0F;
      if (b == 0xE0) lo = 0xA0;  // overlong
      if (b == 0xED) hi = 0x9F;  // surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
      n = 4;
      cp = b & 0x07;
      if (b == 0xF0) lo = 0x90;  // overlong
      if (b == 0xF4) hi = 0x8F;  // above U+10FFFF
    } else {
      stop = {Utf8Stop::kInvalidStart, 1};
      break;
    }
    int i = 1;
    for (; i < n; ++i) {
      if (s + i == e) {
        stop = {Utf8Stop::kCutShort, i};
        break;
      }
      unsigned c = s[i];
      if (c < lo || c > hi) {
        stop = {Utf8Stop::kInvalidContinuation, i};
        break;
      }
      lo = 0x80;
      hi = 0xBF;
      cp = (cp << 6) | (c & 0x3F);
    }
    if (i < n) break;
    *o++ = cp;
    s += n;
  }
  out = o;
  return s;
}

char* put_utf8_three(char32_t c, char* o) {
  store_le32(o, 0x8080E0 | c >> 12 | (c << 2 & 0x3F00) | (c << 16 & 0x3F0000));
  return o + 3;
}

char* put_utf8_four(char32_t c, char* o) {
  o[0] = static_cast<char>(0xF0 | (c >> 18 & 0x07));
  o[1] = static_cast<char>(0x80 | (c >> 12 & 0x3F));
  o[2] = static_cast<char>(0x80 | (c >> 6 & 0x3F));
  o[3] = static_cast<char>(0x80 | (c & 0x3F));
  return o + 4;
}

char* encode_utf8_run(const char32_t*& start, const char32_t* e, char* o) {
  // A local copy of the position: the bytes written through `o` could otherwise alias it and make
  // the compiler reload it for every character. The common cases of Chinese text (three-byte
  // characters, then ASCII) come first.
  const char32_t* s = start;
  for (; s < e; ++s) {
    const char32_t c = *s;
    if (c - 0x800 < 0xF800 && !is_surrogate(c)) [[likely]] {
      o = put_utf8_three(c, o);
    } else if (c < 0x80) {
      o[0] = static_cast<char>(c);
      o += 1;
    } else if (c < 0x800) {
      o[0] = static_cast<char>(0xC0 | c >> 6);
      o[1] = static_cast<char>(0x80 | (c & 0x3F));
      o += 2;
    } else if (c >= 0x10000 && c <= 0x10FFFF) {
      o = put_utf8_four(c, o);
    } else {
      break;
    }
  }
  start = s;
  return o;
}

}  // namespace karvelin
