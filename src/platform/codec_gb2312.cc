// GB 2312 in its EUC form, hand-written over a table read out of ICU once.
#include <unicode/utf16.h>

#include <array>
#include <vector>

#include "platform/codec_internal.h"
#include "platform/errors.h"

namespace karvelin::codec_internal {
namespace {

// ASCII bytes, and pairs of a lead byte A1..F7 and a trail byte A1..FE for the 7,445 characters
// of the standard. The cells come from ICU's EUC-CN table (IBM 1383); that table also gives the
// empty cells and rows AA..AF and F8..FE private-use characters and reads 0x80..0x9F as C1
// controls, and all of those are GBK's territory, not GB 2312's, so they are left out here.
struct Gb2312Table {
  static constexpr int kSide = 94;                   // bytes A1..FE
  std::array<char16_t, kSide * kSide> to_unicode{};  // 0: no character in this cell
  std::vector<uint16_t> from_unicode = std::vector<uint16_t>(0x10000);  // 0: not encodable
};

std::unique_ptr<const Gb2312Table> build_gb2312_table() {
  auto table = std::make_unique<Gb2312Table>();
  ConverterPtr converter = open_strict_decoder("ibm-1383_P110-1999");
  constexpr int kSide = Gb2312Table::kSide;
  for (int row = 0; row <= 0xF7 - 0xA1; ++row) {
    // IBM's table fills every cell of these rows (the empty ones with private-use characters), so
    // a whole row converts in one call, one BMP character per cell.
    char cells[2 * kSide];
    for (int col = 0; col < kSide; ++col) {
      cells[2 * col] = static_cast<char>(0xA1 + row);
      cells[2 * col + 1] = static_cast<char>(0xA1 + col);
    }
    UChar chars[2 * kSide];
    UErrorCode err = U_ZERO_ERROR;
    ucnv_resetToUnicode(converter.get());
    int32_t n = ucnv_toUChars(converter.get(), chars, 2 * kSide, cells, 2 * kSide, &err);
    if (U_FAILURE(err) || n != kSide) throw Error("unexpected EUC-CN table in ICU");
    for (int col = 0; col < kSide; ++col) {
      char16_t c = chars[col];
      if (U16_IS_SURROGATE(c) || (c >= 0xE000 && c <= 0xF8FF)) continue;  // an empty cell
      // IBM reads the full-width apostrophe cell as U+00B4; GBK, GB 18030 and the usual GB 2312
      // table have U+FF07, like the rest of that row of full-width ASCII.
      if (row == 0xA3 - 0xA1 && col == 0xA7 - 0xA1) c = 0xFF07;
      table->to_unicode[row * kSide + col] = c;
      table->from_unicode[c] = static_cast<uint16_t>((0xA1 + row) << 8 | (0xA1 + col));
    }
  }
  return table;
}

// Built on first use and never changed after: the table is a constant that ICU's data defines.
const Gb2312Table& gb2312_table() {
  static const std::unique_ptr<const Gb2312Table> table = build_gb2312_table();
  return *table;
}

class Gb2312Decoder final : public SequenceDecoder {
 public:
  explicit Gb2312Decoder(const std::string& name) : SequenceDecoder(name), table_(gb2312_table()) {}

 private:
  const unsigned char* decode_run(const unsigned char* s, const unsigned char* e, bool final,
                                  char32_t*& out, const ErrorPlace& place) override {
    const Gb2312Table& table = table_;
    char32_t* o = out;
    while (s < e) {
      unsigned b = *s;
      if (b < 0x80) {
        *o++ = b;
        ++s;
        continue;
      }
      if (b < 0xA1 || b > 0xF7) place.fail(s, 1, "invalid lead byte");
      if (s + 1 == e) {
        if (final) place.fail(s, 1, kCutShort);
        break;
      }
      unsigned t = s[1];
      if (t < 0xA1 || t > 0xFE) place.fail(s, 1, "invalid trail byte");
      char16_t c = table.to_unicode[(b - 0xA1) * Gb2312Table::kSide + (t - 0xA1)];
      if (c == 0) place.fail(s, 2, "no character in GB 2312");
      *o++ = c;
      s += 2;
    }
    out = o;
    return s;
  }

  const Gb2312Table& table_;
};

class Gb2312Family final : public Family {
 public:
  bool encodes_characters_alone() const override { return true; }

  void prepare(const CodecInfo&) const override { gb2312_table(); }

  uint64_t encoded_size(const CodecInfo& codec, std::u32string_view text) const override {
    const uint16_t* from_unicode = gb2312_table().from_unicode.data();
    auto length = [from_unicode](char32_t c) {
      return c < 0x80 ? 1 : c < 0x10000 && from_unicode[c] != 0 ? 2 : 0;
    };
    return sum_lengths(codec.name, text, 0, length,
                       [&length](char32_t c) { return length(c) == 0; });
  }

  std::string encode(const CodecInfo& codec, std::u32string_view text) const override {
    std::string out;
    // Counting first checks every character, so the writing needs no checks.
    out.reserve(encoded_size(codec, text));
    const uint16_t* from_unicode = gb2312_table().from_unicode.data();
    append_in_chunks(codec.name, text, out,
                     [from_unicode](const char32_t*& s, const char32_t* e, char* o) {
                       for (; s < e; ++s) {
                         const char32_t c = *s;
                         if (c < 0x80) {
                           *o++ = static_cast<char>(c);
                         } else {
                           *o++ = static_cast<char>(from_unicode[c] >> 8);
                           *o++ = static_cast<char>(from_unicode[c] & 0xFF);
                         }
                       }
                       return o;
                     });
    return out;
  }

  std::unique_ptr<BlockDecoder> decoder(const CodecInfo& codec) const override {
    return std::make_unique<Gb2312Decoder>(codec.name);
  }
};

}  // namespace

const Family& gb2312_family() {
  static const Gb2312Family family;
  return family;
}

}  // namespace karvelin::codec_internal
