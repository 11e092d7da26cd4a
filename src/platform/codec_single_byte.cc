#include "platform/codec_single_byte.h"

#include <unicode/ucnv.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <memory>
#include <span>
#include <utility>

#include "platform/codec_internal.h"

namespace karvelin::codec_internal {
namespace {

// A run of undefined bytes, both ends included.
struct Run {
  unsigned char first;
  unsigned char last;
};

// The undefined bytes of each code page, from the Unicode Consortium's mapping tables (the ISO
// 8859 parts and Microsoft's code pages, as published there), which glibc's iconv follows too.
constexpr Run kIso8859_6[] = {{0xA1, 0xA3}, {0xA5, 0xAB}, {0xAE, 0xBA}, {0xBC, 0xBE},
                              {0xC0, 0xC0}, {0xDB, 0xDF}, {0xF3, 0xFF}};
constexpr Run kIso8859_7[] = {{0xAE, 0xAE}, {0xD2, 0xD2}, {0xFF, 0xFF}};
// ISO-8859-8-I has the same characters; the I only says that the text is in logical order.
constexpr Run kIso8859_8[] = {{0xA1, 0xA1}, {0xBF, 0xDE}, {0xFB, 0xFC}, {0xFF, 0xFF}};
constexpr Run kWindows1250[] = {
    {0x81, 0x81}, {0x83, 0x83}, {0x88, 0x88}, {0x90, 0x90}, {0x98, 0x98}};
constexpr Run kWindows1251[] = {{0x98, 0x98}};
constexpr Run kWindows1252[] = {{0x81, 0x81}, {0x8D, 0x8D}, {0x8F, 0x90}, {0x9D, 0x9D}};
constexpr Run kWindows1253[] = {{0x81, 0x81}, {0x88, 0x88}, {0x8A, 0x8A}, {0x8C, 0x90},
                                {0x98, 0x98}, {0x9A, 0x9A}, {0x9C, 0x9F}, {0xAA, 0xAA},
                                {0xD2, 0xD2}, {0xFF, 0xFF}};
constexpr Run kWindows1254[] = {{0x81, 0x81}, {0x8D, 0x90}, {0x9D, 0x9E}};
constexpr Run kWindows1255[] = {{0x81, 0x81}, {0x8A, 0x8A}, {0x8C, 0x90},
                                {0x9A, 0x9A}, {0x9C, 0x9F}, {0xCA, 0xCA},
                                {0xD9, 0xDF}, {0xFB, 0xFC}, {0xFF, 0xFF}};

struct Entry {
  const char* icu_name;  // as the codec table spells it
  std::span<const Run> undefined;
};

constexpr Entry kEntries[] = {
    {"ISO-8859-6", kIso8859_6},     {"ISO-8859-7", kIso8859_7},     {"ISO-8859-8", kIso8859_8},
    {"ISO-8859-8-I", kIso8859_8},   {"windows-1250", kWindows1250}, {"windows-1251", kWindows1251},
    {"windows-1252", kWindows1252}, {"windows-1253", kWindows1253}, {"windows-1254", kWindows1254},
    {"windows-1255", kWindows1255},
};
constexpr size_t kCount = std::size(kEntries);

// Each built on first use and never changed after: what it holds follows from the list above and
// ICU's data. One at a time, so that a run pays only for the code page it reads (opening the other
// converters would cost it about half a millisecond).
UndefinedBytes build(const Entry& entry) {
  std::array<bool, 256> bytes{};
  for (const Run& run : entry.undefined) {
    std::fill(bytes.begin() + run.first, bytes.begin() + run.last + 1, true);
  }
  return UndefinedBytes(entry.icu_name, bytes);
}

template <size_t I>
const UndefinedBytes& built() {
  static const UndefinedBytes undefined = build(kEntries[I]);
  return undefined;
}

template <size_t... I>
constexpr auto builders(std::index_sequence<I...>) {
  return std::array<const UndefinedBytes& (*)(), sizeof...(I)>{&built<I>...};
}
constexpr auto kBuilders = builders(std::make_index_sequence<kCount>{});

}  // namespace

UndefinedBytes::UndefinedBytes(const char* icu_name, std::array<bool, 256> bytes) : bytes_(bytes) {
  ConverterPtr converter = open_strict_decoder(icu_name);
  UErrorCode err = U_ZERO_ERROR;
  // ICU's tables map these characters both ways, so what it reads such a byte as is what it
  // would write that byte for.
  for (int b = 0; b < 256; ++b) {
    if (!bytes_[b]) continue;
    const char byte = static_cast<char>(b);
    UChar units[4];
    err = U_ZERO_ERROR;
    ucnv_resetToUnicode(converter.get());
    const int32_t n = ucnv_toUChars(converter.get(), units, 4, &byte, 1, &err);
    if (U_FAILURE(err) || n <= 0) continue;  // ICU refuses it too
    UChar32 c;
    int32_t i = 0;
    U16_NEXT(units, i, n, c);
    if (c < 0x100) {
      low_chars_[static_cast<size_t>(c)] = true;
    } else {
      other_chars_ += static_cast<char32_t>(c);
    }
  }
}

const UndefinedBytes* UndefinedBytes::of(std::string_view icu_name) {
  for (size_t i = 0; i < kCount; ++i) {
    if (icu_name == kEntries[i].icu_name) return &kBuilders[i]();
  }
  return nullptr;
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

size_t first_undefined_char(std::string_view icu_name, std::u32string_view text) {
  const UndefinedBytes* undefined = UndefinedBytes::of(icu_name);
  return undefined ? undefined->find_in(text) : std::u32string_view::npos;
}

}  // namespace karvelin::codec_internal
