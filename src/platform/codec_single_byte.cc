/*
 * Marks the bytes a single-byte code page leaves undefined and the characters ICU reads those
 * bytes as. Decoding then refuses the bytes, and encoding refuses the characters ICU would write
 * as them. The constructor takes the runs first and then asks a strict ICU decoder about each
 * marked byte; both find_in overloads return the first index that matches, or npos.
 */
#include "platform/codec_single_byte.h"

#include <unicode/ucnv.h>
#include <unicode/utf16.h>

#include <algorithm>

#include "platform/codec_internal.h"

namespace karvelin::codec_internal {

UndefinedBytes::UndefinedBytes(const char* icu_name, std::span<const ByteRun> runs) {
  for (const ByteRun& run : runs) {
    // Runs are inclusive, so a run 0x81..0x81 marks one byte.
    std::fill(bytes_.begin() + run.first, bytes_.begin() + run.last + 1, true);
  }
  ConverterPtr converter = open_strict_decoder(icu_name);
  UErrorCode err = U_ZERO_ERROR;
  // ICU's tables map these characters both ways, so what it reads such a byte as is what it
  // would write that byte for.
  for (int b = 0; b < 256; ++b) {
    if (!bytes_[b]) continue;
    const char byte = static_cast<char>(b);
    UChar units[4];
    err = U_ZERO_ERROR;
    // Each byte converts alone, with no state left over from the byte before.
    ucnv_resetToUnicode(converter.get());
    const int32_t n = ucnv_toUChars(converter.get(), units, 4, &byte, 1, &err);
    if (U_FAILURE(err) || n <= 0) continue;  // ICU refuses it too
    UChar32 c;
    int32_t i = 0;
    U16_NEXT(units, i, n, c);
    // Characters below 0x100 go into a flag table; the few others go into a string that find_in
    // searches.
    if (c < 0x100) {
      low_chars_[static_cast<size_t>(c)] = true;
    } else {
      other_chars_ += static_cast<char32_t>(c);
    }
  }
}

size_t UndefinedBytes::find_in(std::string_view bytes) const {
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes_[static_cast<unsigned char>(bytes[i])]) return i;
  }
  return std::string_view::npos;
}

size_t UndefinedBytes::find_in(std::u32string_view text) const {
  for (size_t i = 0; i < text.size(); ++i) {
    const char32_t c = text[i];
    if (c < 0x100 ? low_chars_[c] : other_chars_.find(c) != std::u32string::npos) return i;
  }
  return std::u32string_view::npos;
}

}  // namespace karvelin::codec_internal
