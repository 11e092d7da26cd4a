// The single-byte code pages that go through ICU, held to their standard mapping tables.
//
// ICU's converters for the windows code pages read the bytes those tables leave undefined (0x81,
// 0x8D, 0x8F, 0x90 and 0x9D in windows-1252, for instance) as the C1 control characters of the
// same number, and write those characters back to them. A file in some other encoding, UTF-16
// without a mark or GBK for one, then passes the test decode as windows-1252 or windows-1250 and
// is read as nonsense. The codecs therefore refuse such a byte when decoding, and the character
// ICU would read from it when encoding; for the ISO-8859 code pages, whose undefined bytes ICU
// refuses itself, the same list keeps the refusal independent of ICU's tables.
#ifndef KARVELIN_PLATFORM_CODEC_SINGLE_BYTE_H_
#define KARVELIN_PLATFORM_CODEC_SINGLE_BYTE_H_

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace karvelin::codec_internal {

// Why a decoder refuses such a byte, as its DecodeError says.
inline constexpr const char kUndefinedByte[] = "no character for this byte";

// A run of bytes, both ends included.
struct ByteRun {
  unsigned char first;
  unsigned char last;
};

// The bytes of one single-byte code page that its table leaves without a character. The codec
// table (codec.cc) lists them for each code page and builds one of these per code page.
class UndefinedBytes {
 public:
  // The bytes of `runs`, in the code page that ICU opens as `icu_name`, whose converter is asked
  // what it reads each of them as.
  UndefinedBytes(const char* icu_name, std::span<const ByteRun> runs);

  // The index of the first byte of `bytes` that has no character, or npos.
  size_t find_in(std::string_view bytes) const;

  // The index of the first character of `text` that ICU's converter would write as one of these
  // bytes, or npos.
  size_t find_in(std::u32string_view text) const;

 private:
  std::array<bool, 256> bytes_{};      // true: the byte has no character
  std::array<bool, 256> low_chars_{};  // true: ICU reads such a byte as this character
  std::u32string other_chars_;         // characters above U+00FF that ICU reads such a byte as
};

}  // namespace karvelin::codec_internal

#endif  // KARVELIN_PLATFORM_CODEC_SINGLE_BYTE_H_
