// The hand-written Unicode codecs (UTF-8, UTF-16 and UTF-32 in either byte order) and the two
// single-byte ones that map bytes straight to code points (Latin-1, ASCII). Their rules are short,
// and doing them here avoids a detour through UTF-16, keeps marks and error offsets under our
// control and makes encoded_size() arithmetic.
#include <unicode/utf16.h>

#include <algorithm>

#include "platform/codec_internal.h"
#include "platform/utf8.h"

namespace karvelin::codec_internal {
namespace {

const unsigned char* decode_utf8(const unsigned char* s, const unsigned char* e, bool final,
                                 char32_t*& o, const ErrorPlace& place) {
  Utf8Stop stop;
  s = decode_utf8_run(s, e, o, stop);
  switch (stop.why) {
    case Utf8Stop::kEnd:
      break;
    case Utf8Stop::kCutShort:
      if (final) place.fail(s, static_cast<size_t>(stop.length), kCutShort);
      break;
    case Utf8Stop::kInvalidStart:
      place.fail(s, 1, "invalid start byte");
    case Utf8Stop::kInvalidContinuation:
      place.fail(s, static_cast<size_t>(stop.length), "invalid continuation byte");
  }
  return s;
}

template <bool kBigEndian>
char32_t unit16(const unsigned char* s) {
  return kBigEndian ? (s[0] << 8 | s[1]) : (s[1] << 8 | s[0]);
}

template <bool kBigEndian>
const unsigned char* decode_utf16(const unsigned char* s, const unsigned char* e, bool final,
                                  char32_t*& o, const ErrorPlace& place) {
  while (e - s >= 2) {
    char32_t u = unit16<kBigEndian>(s);
    if (!is_surrogate(u)) {
      *o++ = u;
      s += 2;
      continue;
    }
    if (u >= 0xDC00) place.fail(s, 2, "low surrogate without a high surrogate");
    if (e - s < 4) break;
    char32_t v = unit16<kBigEndian>(s + 2);
    if (v < 0xDC00 || v > 0xDFFF) place.fail(s, 2, "high surrogate without a low surrogate");
    *o++ = 0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00);
    s += 4;
  }
  if (s < e && final) place.fail(s, e - s, kCutShort);
  return s;
}

template <bool kBigEndian>
const unsigned char* decode_utf32(const unsigned char* s, const unsigned char* e, bool final,
                                  char32_t*& o, const ErrorPlace& place) {
  while (e - s >= 4) {
    char32_t cp = kBigEndian ? (char32_t{s[0]} << 24 | s[1] << 16 | s[2] << 8 | s[3])
                             : (char32_t{s[3]} << 24 | s[2] << 16 | s[1] << 8 | s[0]);
    if (!is_scalar_value(cp)) place.fail(s, 4, "not a Unicode scalar value");
    *o++ = cp;
    s += 4;
  }
  if (s < e && final) place.fail(s, e - s, kCutShort);
  return s;
}

const unsigned char* decode_latin1(const unsigned char* s, const unsigned char* e, char32_t*& o) {
  o = std::copy(s, e, o);
  return e;
}

const unsigned char* decode_ascii(const unsigned char* s, const unsigned char* e, char32_t*& o,
                                  const ErrorPlace& place) {
  for (; s < e; ++s) {
    if (*s >= 0x80) place.fail(s, 1, "not an ASCII byte");
    *o++ = *s;
  }
  return s;
}

template <Kind K>
class UnicodeDecoder final : public SequenceDecoder {
 public:
  explicit UnicodeDecoder(const std::string& name) : SequenceDecoder(name) {}

 private:
  const unsigned char* decode_run(const unsigned char* s, const unsigned char* e, bool final,
                                  char32_t*& o, const ErrorPlace& place) override {
    if constexpr (K == Kind::kUtf8) {
      return decode_utf8(s, e, final, o, place);
    } else if constexpr (K == Kind::kUtf16Le || K == Kind::kUtf16Be) {
      return decode_utf16<K == Kind::kUtf16Be>(s, e, final, o, place);
    } else if constexpr (K == Kind::kUtf32Le || K == Kind::kUtf32Be) {
      return decode_utf32<K == Kind::kUtf32Be>(s, e, final, o, place);
    } else if constexpr (K == Kind::kLatin1) {
      return decode_latin1(s, e, o);
    } else {
      static_assert(K == Kind::kAscii);
      return decode_ascii(s, e, o, place);
    }
  }
};

// The number of bytes of `c`, or 0 when the codec cannot encode it. (UTF-8 counts its own way.)
template <Kind K>
int char_length(char32_t c) {
  const bool scalar = is_scalar_value(c);
  if constexpr (K == Kind::kUtf16Le || K == Kind::kUtf16Be) {
    return !scalar ? 0 : c < 0x10000 ? 2 : 4;
  } else if constexpr (K == Kind::kUtf32Le || K == Kind::kUtf32Be) {
    return scalar ? 4 : 0;
  } else if constexpr (K == Kind::kLatin1) {
    return c <= 0xFF ? 1 : 0;
  } else {
    static_assert(K == Kind::kAscii);
    return c <= 0x7F ? 1 : 0;
  }
}

// Writes `c`, which the codec can encode, and returns the end of what it wrote.
template <Kind K>
char* write_char(char32_t c, char* o) {
  auto put = [&o](uint32_t byte) { *o++ = static_cast<char>(byte); };
  auto put16 = [&put](uint32_t u) {
    if constexpr (K == Kind::kUtf16Be) {
      put(u >> 8);
      put(u & 0xFF);
    } else {
      put(u & 0xFF);
      put(u >> 8);
    }
  };
  if constexpr (K == Kind::kUtf16Le || K == Kind::kUtf16Be) {
    if (c < 0x10000) {
      put16(c);
    } else {
      put16(U16_LEAD(c));
      put16(U16_TRAIL(c));
    }
  } else if constexpr (K == Kind::kUtf32Le) {
    put(c & 0xFF);
    put(c >> 8 & 0xFF);
    put(c >> 16 & 0xFF);
    put(c >> 24);
  } else if constexpr (K == Kind::kUtf32Be) {
    put(c >> 24);
    put(c >> 16 & 0xFF);
    put(c >> 8 & 0xFF);
    put(c & 0xFF);
  } else {
    static_assert(K == Kind::kLatin1 || K == Kind::kAscii);
    put(c);
  }
  return o;
}

template <Kind K>
class UnicodeFamily final : public Family {
 public:
  bool encodes_characters_alone() const override { return true; }

  uint64_t encoded_size(const CodecInfo& codec, std::u32string_view text) const override {
    const uint64_t mark = written_mark(codec.mark).size();
    if constexpr (K == Kind::kUtf8) {
      // Only signed comparisons (all that the vector units have) and shifts, so that the loop
      // vectorises well.
      return sum_lengths(
          codec.name, text, mark,
          [](char32_t c) {
            const auto x = static_cast<int32_t>(c);
            return 1 + (x > 0x7F) + (x > 0x7FF) + (x > 0xFFFF);
          },
          [](char32_t c) { return ((c >> 16) > 0x10) | (((c - 0xD800) >> 11) == 0); });
    } else {
      return sum_lengths(
          codec.name, text, mark, [](char32_t c) { return char_length<K>(c); },
          [](char32_t c) { return char_length<K>(c) == 0; });
    }
  }

  std::string encode(const CodecInfo& codec, std::u32string_view text) const override {
    std::string out;
    if constexpr (K == Kind::kUtf8) {
      // Three bytes for each character is exact for Chinese text, and saves counting first.
      // Memory reserved but never written is address space, not resident memory; four-byte
      // characters make the string grow. The characters are checked as they are written.
      out.reserve(written_mark(codec.mark).size() + 3 * text.size());
      out.append(written_mark(codec.mark));
      append_in_chunks(codec.name, text, out, encode_utf8_run);
    } else {
      // Counting first checks every character, so the writing needs no checks.
      out.reserve(encoded_size(codec, text));
      out.append(written_mark(codec.mark));
      append_in_chunks(codec.name, text, out, [](const char32_t*& s, const char32_t* e, char* o) {
        for (; s < e; ++s) o = write_char<K>(*s, o);
        return o;
      });
    }
    return out;
  }

  std::unique_ptr<BlockDecoder> decoder(const CodecInfo& codec) const override {
    return std::make_unique<UnicodeDecoder<K>>(codec.name);
  }
};

}  // namespace

template <Kind K>
const Family& unicode_family() {
  static const UnicodeFamily<K> family;
  return family;
}

template const Family& unicode_family<Kind::kUtf8>();
template const Family& unicode_family<Kind::kUtf16Le>();
template const Family& unicode_family<Kind::kUtf16Be>();
template const Family& unicode_family<Kind::kUtf32Le>();
template const Family& unicode_family<Kind::kUtf32Be>();
template const Family& unicode_family<Kind::kLatin1>();
template const Family& unicode_family<Kind::kAscii>();

}  // namespace karvelin::codec_internal
