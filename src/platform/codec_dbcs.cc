// The Chinese double-byte codecs GBK, GB 18030 and Big5. Their one- and two-byte characters are
// decoded and encoded through tables read out of ICU's converters, several times faster than
// ICU's own conversion; only the rest (four-byte GB 18030 sequences, fallbacks, errors) is left to
// ICU itself.
#include <unicode/uset.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <vector>

#include "platform/codec_internal.h"
#include "platform/errors.h"

namespace karvelin::codec_internal {
namespace {

// The one- and two-byte characters of GBK, GB 18030 or Big5 as ICU's converter reads them.
struct DbcsTable {
  static constexpr int kTrails = 0x100 - 0x40;  // trail bytes 40..FF
  std::array<char16_t, 0x80> single{};          // bytes 80..FF read alone; 0: not alone
  std::array<char16_t, 0x7E * kTrails> pair{};  // lead 81..FE; 0: left to ICU
};

// Reads every single byte and every pair out of `converter`. Only characters that come out as one
// BMP code unit go into the table; whatever else the converter does with a sequence, it does when
// decoding.
std::unique_ptr<const DbcsTable> build_dbcs_table(const char* icu_name) {
  ConverterPtr owner = open_strict_decoder(icu_name);
  UConverter* converter = owner.get();
  auto table = std::make_unique<DbcsTable>();
  auto read = [converter](const char* bytes, int n, UChar* out, int capacity) {
    UErrorCode err = U_ZERO_ERROR;
    ucnv_resetToUnicode(converter);
    int32_t length = ucnv_toUChars(converter, out, capacity, bytes, n, &err);
    return U_FAILURE(err) ? -1 : length;
  };
  for (int b = 0x80; b <= 0xFF; ++b) {
    const char byte = static_cast<char>(b);
    UChar c[2];
    if (read(&byte, 1, c, 2) == 1 && !U16_IS_SURROGATE(c[0])) table->single[b - 0x80] = c[0];
  }
  for (int lead = 0x81; lead <= 0xFE; ++lead) {
    char16_t* row = &table->pair[(lead - 0x81) * DbcsTable::kTrails];
    // GBK and GB 18030 fill every cell of the usual trail ranges, so try the row in one call
    // first; Big5 has holes and goes cell by cell.
    char cells[2 * 190];
    int n = 0;
    for (int trail = 0x40; trail <= 0xFE; ++trail) {
      if (trail == 0x7F) continue;
      cells[n++] = static_cast<char>(lead);
      cells[n++] = static_cast<char>(trail);
    }
    UChar chars[2 * 190];
    if (read(cells, n, chars, 2 * 190) == 190 &&
        std::none_of(chars, chars + 190, [](UChar c) { return U16_IS_SURROGATE(c); })) {
      for (int trail = 0x40, i = 0; trail <= 0xFE; ++trail) {
        if (trail != 0x7F) row[trail - 0x40] = chars[i++];
      }
      continue;
    }
    for (int trail = 0x40; trail <= 0xFF; ++trail) {
      const char cell[2] = {static_cast<char>(lead), static_cast<char>(trail)};
      UChar c[4];
      if (read(cell, 2, c, 4) == 1 && !U16_IS_SURROGATE(c[0])) row[trail - 0x40] = c[0];
    }
  }
  // A byte that the converter reads alone is never a lead byte; decoding relies on its row being
  // empty.
  for (int lead = 0x81; lead <= 0xFE; ++lead) {
    if (table->single[lead - 0x80] != 0) {
      std::fill_n(&table->pair[(lead - 0x81) * DbcsTable::kTrails], DbcsTable::kTrails, u'\0');
    }
  }
  return table;
}

// The other direction: the one- and two-byte codes of every BMP character that the converter maps
// both ways. ICU's strict conversion writes exactly these bytes for such a character, alone or
// amid others (the three converters keep no state between characters), so encoding looks them up
// and leaves everything else to ICU: GB 18030's four-byte sequences, characters beyond the BMP,
// fallback mappings and unmappable characters with their errors.
struct DbcsEncodeTable {
  // 0: left to ICU; 0x100 | b: the single byte b; otherwise lead << 8 | trail (lead >= 0x81).
  std::vector<uint16_t> code = std::vector<uint16_t>(0x10000);
};

constexpr bool single_byte_code(uint16_t code) { return code < 0x200; }

struct CloseSet {
  void operator()(USet* set) const { uset_close(set); }
};

std::unique_ptr<const DbcsEncodeTable> build_dbcs_encode_table(const char* icu_name) {
  auto table = std::make_unique<DbcsEncodeTable>();
  ConverterPtr converter = open_strict_encoder(icu_name);
  UErrorCode err = U_ZERO_ERROR;
  std::unique_ptr<USet, CloseSet> set(uset_openEmpty());
  ucnv_getUnicodeSet(converter.get(), set.get(), UCNV_ROUNDTRIP_SET, &err);
  if (U_FAILURE(err)) throw Error(std::string("ICU cannot list the characters of ") + icu_name);
  std::vector<UChar> chars;
  for (int32_t i = 0, n = uset_getItemCount(set.get()); i < n; ++i) {
    UChar32 start = 0;
    UChar32 end = 0;
    err = U_ZERO_ERROR;
    // A string item is a mapping of several characters to one code: a character could then be
    // written differently next to another, so such a converter is left to ICU entirely.
    if (uset_getItem(set.get(), i, &start, &end, nullptr, 0, &err) != 0) return table;
    for (UChar32 c = start; c <= std::min<UChar32>(end, 0xFFFF); ++c) {
      if (!U16_IS_SURROGATE(c)) chars.push_back(static_cast<UChar>(c));
    }
  }
  // All of them in one call; the offsets tell which bytes each character gave.
  std::vector<char> bytes(4 * chars.size() + 4);
  std::vector<int32_t> offsets(bytes.size());
  char* target = bytes.data();
  const UChar* source = chars.data();
  err = U_ZERO_ERROR;
  ucnv_fromUnicode(converter.get(), &target, bytes.data() + bytes.size(), &source,
                   chars.data() + chars.size(), offsets.data(), true, &err);
  if (U_FAILURE(err)) throw Error(std::string("unexpected mapping table in ICU for ") + icu_name);
  const size_t written = static_cast<size_t>(target - bytes.data());
  for (size_t i = 0; i < written;) {
    size_t j = i + 1;
    while (j < written && offsets[j] == offsets[i]) ++j;
    const auto b = [&bytes](size_t k) { return static_cast<uint16_t>(bytes[k] & 0xFF); };
    if (offsets[i] < 0) {
      i = j;
      continue;
    }
    const UChar c = chars[static_cast<size_t>(offsets[i])];
    if (j - i == 1) {
      table->code[c] = 0x100 | b(i);
    } else if (j - i == 2 && b(i) >= 0x81) {
      table->code[c] = static_cast<uint16_t>(b(i) << 8 | b(i + 1));
    }
    i = j;
  }
  return table;
}

// The table of `Table` that the codec table assigns `codec`, built from its converter on first use
// and never changed after: decoding tables when a decoder is first made (Big5's takes a few
// milliseconds, and the encoding choice opens a decoder of each of these codecs for every file),
// encoding tables on the first encoding (not when the encoding choice merely tries the codec).
template <typename Table>
const Table& table_of(const CodecInfo& codec,
                      std::unique_ptr<const Table> (*build)(const char* icu_name)) {
  switch (codec.dbcs_tables) {
    case DbcsTables::kGbk: {
      static const std::unique_ptr<const Table> gbk = build(codec.icu_name);
      return *gbk;
    }
    case DbcsTables::kGb18030: {
      static const std::unique_ptr<const Table> gb18030 = build(codec.icu_name);
      return *gb18030;
    }
    case DbcsTables::kBig5: {
      static const std::unique_ptr<const Table> big5 = build(codec.icu_name);
      return *big5;
    }
    case DbcsTables::kNone:
      break;
  }
  throw Error("codec \"" + codec.name + "\" has no double-byte tables");
}

// Stores `v` at `o` as two big-endian bytes, in one store where the machine allows.
void store_be16(char* o, uint16_t v) {
  if constexpr (std::endian::native == std::endian::little) {
    const auto swapped = static_cast<uint16_t>(v << 8 | v >> 8);
    std::memcpy(o, &swapped, 2);
  } else {
    std::memcpy(o, &v, 2);
  }
}

// Decodes with the table, and hands each sequence the table does not hold to ICU, on its own: the
// sequence's length follows from its first bytes, so ICU never holds bytes back between calls.
class DbcsDecoder final : public SequenceDecoder {
 public:
  explicit DbcsDecoder(const CodecInfo& codec)
      : SequenceDecoder(codec.name),
        table_(table_of(codec, build_dbcs_table)),
        four_byte_(codec.four_byte),
        converter_(open_strict_decoder(codec.icu_name)) {}

 private:
  const unsigned char* decode_run(const unsigned char* s, const unsigned char* e, bool final,
                                  char32_t*& out, const ErrorPlace& place) override;

  const DbcsTable& table_;
  bool four_byte_;          // GB 18030: lead, 30..39, lead, 30..39
  ConverterPtr converter_;  // for the sequences the table does not hold
};

const unsigned char* DbcsDecoder::decode_run(const unsigned char* s, const unsigned char* e,
                                             bool final, char32_t*& out, const ErrorPlace& place) {
  const DbcsTable& table = table_;
  char32_t* o = out;
  while (s < e) {
    // Runs of pairs that the table holds (most of Chinese text) in a tight loop.
    while (e - s >= 2) {
      const unsigned row = s[0] - 0x81u;
      const unsigned column = s[1] - 0x40u;
      if (row >= 0xFE - 0x81 + 1 || column >= DbcsTable::kTrails) break;
      const char16_t c = table.pair[row * DbcsTable::kTrails + column];
      if (c == 0) break;
      *o++ = c;
      s += 2;
    }
    if (s == e) break;
    unsigned b = *s;
    if (b < 0x80) {
      *o++ = b;
      ++s;
      continue;
    }
    if (char16_t c = table.single[b - 0x80]) {
      *o++ = c;
      ++s;
      continue;
    }
    const bool lead = b >= 0x81 && b <= 0xFE;
    if (lead && e - s >= 2 && s[1] >= 0x40) {
      if (char16_t c = table.pair[(b - 0x81) * DbcsTable::kTrails + (s[1] - 0x40)]) {
        *o++ = c;
        s += 2;
        continue;
      }
    }
    const bool four = four_byte_ && e - s >= 2 && s[1] >= 0x30 && s[1] <= 0x39;
    ptrdiff_t length = !lead ? 1 : four ? 4 : 2;
    if (e - s < length) {
      if (!final) break;
      length = e - s;
    }
    const char* source = reinterpret_cast<const char*>(s);
    const char* source_end = source + length;
    UChar units[8];
    UChar* target = units;
    UErrorCode err = U_ZERO_ERROR;
    ucnv_resetToUnicode(converter_.get());
    ucnv_toUnicode(converter_.get(), &target, units + 8, &source, source_end, nullptr, true, &err);
    if (U_FAILURE(err)) {
      throw_icu_decode_error(converter_.get(), err, place.codec,
                             place.offset_of(reinterpret_cast<const unsigned char*>(source)));
    }
    for (const UChar* u = units; u < target; ++u) {
      if (U16_IS_LEAD(*u) && u + 1 < target && U16_IS_TRAIL(u[1])) {
        *o++ = U16_GET_SUPPLEMENTARY(u[0], u[1]);
        ++u;
      } else {
        *o++ = *u;
      }
    }
    s += length;
  }
  out = o;
  return s;
}

// The end of the run of characters from `i` on that the table lacks.
size_t end_of_miss(std::u32string_view text, size_t i, const uint16_t* code) {
  while (i < text.size() && (text[i] > 0xFFFF || code[text[i]] == 0)) ++i;
  return i;
}

// The loops over the characters the table holds, each up to the first character it lacks (or
// `e`), which they return. Kept out of line: inlined next to the calls into ICU, their variables
// would live on the stack.
[[gnu::noinline]] const char32_t* count_table_run(const char32_t* s, const char32_t* e,
                                                  const uint16_t* code, uint64_t& size) {
  uint64_t n = 0;
  for (; s < e; ++s) {
    const uint16_t v = *s <= 0xFFFF ? code[*s] : 0;
    if (v == 0) break;
    n += single_byte_code(v) ? 1 : 2;
  }
  size += n;
  return s;
}

[[gnu::noinline]] const char32_t* write_table_run(const char32_t* s, const char32_t* e,
                                                  const uint16_t* code, char*& out) {
  char* o = out;
  for (; s < e; ++s) {
    const uint16_t v = *s <= 0xFFFF ? code[*s] : 0;
    if (v == 0) break;
    if (single_byte_code(v)) [[unlikely]] {
      o[0] = static_cast<char>(v & 0xFF);
      o += 1;
    } else {
      store_be16(o, v);
      o += 2;
    }
  }
  out = o;
  return s;
}

class DbcsFamily final : public Family {
 public:
  bool encodes_characters_alone() const override { return true; }

  void prepare(const CodecInfo& codec) const override { open_converter(codec.icu_name); }

  uint64_t encoded_size(const CodecInfo& codec, std::u32string_view text) const override {
    const uint16_t* code = table_of(codec, build_dbcs_encode_table).code.data();
    ConverterPtr converter;  // opened for the first character the table lacks
    const size_t n = text.size();
    uint64_t size = 0;
    size_t i = 0;
    while (i < n) {
      i = static_cast<size_t>(count_table_run(text.data() + i, text.data() + n, code, size) -
                              text.data());
      if (i == n) break;
      const size_t end = end_of_miss(text, i, code);
      if (!converter) converter = open_strict_encoder(codec.icu_name);
      size += icu_encode(converter.get(), codec.name, text.substr(i, end - i), i, nullptr);
      i = end;
    }
    return size;
  }

  std::string encode(const CodecInfo& codec, std::u32string_view text) const override {
    std::string out;
    out.reserve(text.size() * 2);
    const uint16_t* code = table_of(codec, build_dbcs_encode_table).code.data();
    ConverterPtr converter;
    const size_t n = text.size();
    char buffer[2 * kEncodeChunk];
    size_t i = 0;
    while (i < n) {
      const size_t stop = std::min(n, i + kEncodeChunk);
      char* o = buffer;
      i = static_cast<size_t>(write_table_run(text.data() + i, text.data() + stop, code, o) -
                              text.data());
      out.append(buffer, static_cast<size_t>(o - buffer));
      if (i == stop) continue;
      const size_t end = end_of_miss(text, i, code);
      if (!converter) converter = open_strict_encoder(codec.icu_name);
      icu_encode(converter.get(), codec.name, text.substr(i, end - i), i, &out);
      i = end;
    }
    return out;
  }

  std::unique_ptr<BlockDecoder> decoder(const CodecInfo& codec) const override {
    return std::make_unique<DbcsDecoder>(codec);
  }
};

}  // namespace

const Family& dbcs_family() {
  static const DbcsFamily family;
  return family;
}

}  // namespace karvelin::codec_internal
