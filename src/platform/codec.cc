#include "platform/codec.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>
#include <unicode/uset.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/codec_single_byte.h"
#include "platform/errors.h"

namespace karvelin {
namespace {

// The UTF codecs, latin1, ascii and gb2312 are decoded and encoded here directly: their rules are
// short, and doing them by hand avoids a detour through UTF-16, keeps marks and error offsets
// under our control and makes encoded_size() arithmetic. Every other codec goes through ICU, but
// the three Chinese double-byte ones (kDbcs) decode and encode their one- and two-byte characters
// through tables read out of ICU's converter, several times faster than ICU's own conversion, and
// leave only the rest (four-byte GB 18030 sequences, fallbacks, errors) to ICU itself.
enum class Kind {
  kUtf8,
  kUtf16Le,
  kUtf16Be,
  kUtf32Le,
  kUtf32Be,
  kLatin1,
  kAscii,
  kGb2312,
  kDbcs,
  kIcu
};

// A byte-order mark that the codec consumes when decoding and writes when encoding.
enum class Mark { kNone, kUtf8, kUtf16, kUtf32 };

struct TableEntry {
  std::string_view name;  // lower case
  Kind kind;
  Mark mark;
  const char* icu_name;  // for Kind::kDbcs and Kind::kIcu
};

// The closed codec table. Besides the candidate names of the encoding choice it holds every name
// ICU's charset detector reports, except ISO-2022-CN (deliberately absent) and the IBM420/IBM424
// names, which the detector never passes on.
constexpr TableEntry kTable[] = {
    {"utf-8", Kind::kUtf8, Mark::kNone, nullptr},
    {"utf-8-sig", Kind::kUtf8, Mark::kUtf8, nullptr},
    {"utf-16", Kind::kUtf16Le, Mark::kUtf16, nullptr},
    {"utf-16le", Kind::kUtf16Le, Mark::kNone, nullptr},
    {"utf-16be", Kind::kUtf16Be, Mark::kNone, nullptr},
    {"utf-32", Kind::kUtf32Le, Mark::kUtf32, nullptr},
    {"utf-32le", Kind::kUtf32Le, Mark::kNone, nullptr},
    {"utf-32be", Kind::kUtf32Be, Mark::kNone, nullptr},
    {"latin1", Kind::kLatin1, Mark::kNone, nullptr},
    {"iso-8859-1", Kind::kLatin1, Mark::kNone, nullptr},
    {"ascii", Kind::kAscii, Mark::kNone, nullptr},
    {"gb2312", Kind::kGb2312, Mark::kNone, nullptr},
    {"gbk", Kind::kDbcs, Mark::kNone, "GBK"},
    {"gb18030", Kind::kDbcs, Mark::kNone, "GB18030"},
    {"big5", Kind::kDbcs, Mark::kNone, "Big5"},
    {"iso-8859-2", Kind::kIcu, Mark::kNone, "ISO-8859-2"},
    {"iso-8859-5", Kind::kIcu, Mark::kNone, "ISO-8859-5"},
    {"iso-8859-6", Kind::kIcu, Mark::kNone, "ISO-8859-6"},
    {"iso-8859-7", Kind::kIcu, Mark::kNone, "ISO-8859-7"},
    {"iso-8859-8", Kind::kIcu, Mark::kNone, "ISO-8859-8"},
    {"iso-8859-8-i", Kind::kIcu, Mark::kNone, "ISO-8859-8-I"},
    {"iso-8859-9", Kind::kIcu, Mark::kNone, "ISO-8859-9"},
    {"windows-1250", Kind::kIcu, Mark::kNone, "windows-1250"},
    {"windows-1251", Kind::kIcu, Mark::kNone, "windows-1251"},
    {"windows-1252", Kind::kIcu, Mark::kNone, "windows-1252"},
    {"windows-1253", Kind::kIcu, Mark::kNone, "windows-1253"},
    {"windows-1254", Kind::kIcu, Mark::kNone, "windows-1254"},
    {"windows-1255", Kind::kIcu, Mark::kNone, "windows-1255"},
    {"windows-1256", Kind::kIcu, Mark::kNone, "windows-1256"},
    {"koi8-r", Kind::kIcu, Mark::kNone, "KOI8-R"},
    {"shift_jis", Kind::kIcu, Mark::kNone, "Shift_JIS"},
    {"euc-jp", Kind::kIcu, Mark::kNone, "EUC-JP"},
    {"euc-kr", Kind::kIcu, Mark::kNone, "EUC-KR"},
    {"iso-2022-jp", Kind::kIcu, Mark::kNone, "ISO-2022-JP"},
    {"iso-2022-kr", Kind::kIcu, Mark::kNone, "ISO-2022-KR"},
};

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeMark = "\xFF\xFE";
constexpr std::string_view kUtf16BeMark = "\xFE\xFF";
constexpr std::string_view kUtf32LeMark{"\xFF\xFE\x00\x00", 4};
constexpr std::string_view kUtf32BeMark{"\x00\x00\xFE\xFF", 4};

// The mark a marked codec writes: little-endian for the UTF-16 and UTF-32 ones.
std::string_view written_mark(Mark mark) {
  switch (mark) {
    case Mark::kUtf8:
      return kUtf8Mark;
    case Mark::kUtf16:
      return kUtf16LeMark;
    case Mark::kUtf32:
      return kUtf32LeMark;
    case Mark::kNone:
      break;
  }
  return {};
}

struct CloseConverter {
  void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using ConverterPtr = std::unique_ptr<UConverter, CloseConverter>;

// Opening is cheap (ICU caches the tables; well under a microsecond), so every encode and every
// Decoder opens its own converter and a Codec keeps no mutable state.
ConverterPtr open_converter(const char* icu_name) {
  UErrorCode err = U_ZERO_ERROR;
  ConverterPtr converter(ucnv_open(icu_name, &err));
  if (U_FAILURE(err)) {
    throw LookupError(std::string("ICU cannot open the converter ") + icu_name + ": " +
                      u_errorName(err));
  }
  return converter;
}

// Every character the converter cannot map stops the conversion. ICU's own stop callback would let
// unmappable default-ignorable characters (U+FEFF, U+200B...) vanish without an error.
void strict_from_unicode(const void*, UConverterFromUnicodeArgs*, const UChar*, int32_t, UChar32,
                         UConverterCallbackReason, UErrorCode*) {}

ConverterPtr open_strict_encoder(const char* icu_name) {
  ConverterPtr converter = open_converter(icu_name);
  UErrorCode err = U_ZERO_ERROR;
  ucnv_setFromUCallBack(converter.get(), strict_from_unicode, nullptr, nullptr, nullptr, &err);
  return converter;
}

std::string hex_bytes(std::string_view bytes) {
  std::string out;
  for (unsigned char b : bytes) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%s0x%02X", out.empty() ? "" : " ", b);
    out += buf;
  }
  return out;
}

std::string code_point_name(char32_t c) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(c));
  return buf;
}

[[noreturn]] void throw_decode_error(const std::string& codec, std::string_view bytes,
                                     uint64_t offset, const char* why) {
  throw DecodeError("codec \"" + codec + "\" cannot decode " +
                    (bytes.size() == 1 ? "byte " : "bytes ") + hex_bytes(bytes) + " at offset " +
                    std::to_string(offset) + ": " + why);
}

[[noreturn]] void throw_encode_error(const std::string& codec, char32_t c, size_t index) {
  throw EncodeError("codec \"" + codec + "\" cannot encode character " + code_point_name(c) +
                    " at index " + std::to_string(index));
}

bool is_surrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// GB 2312 in its EUC form: ASCII bytes, and pairs of a lead byte A1..F7 and a trail byte A1..FE
// for the 7,445 characters of the standard. The cells come from ICU's EUC-CN table (IBM 1383);
// that table also gives the empty cells and rows AA..AF and F8..FE private-use characters and
// reads 0x80..0x9F as C1 controls, and all of those are GBK's territory, not GB 2312's, so they
// are left out here.
struct Gb2312Table {
  static constexpr int kSide = 94;                   // bytes A1..FE
  std::array<char16_t, kSide * kSide> to_unicode{};  // 0: no character in this cell
  std::vector<uint16_t> from_unicode = std::vector<uint16_t>(0x10000);  // 0: not encodable
};

std::unique_ptr<const Gb2312Table> build_gb2312_table() {
  auto table = std::make_unique<Gb2312Table>();
  ConverterPtr converter = open_converter("ibm-1383_P110-1999");
  UErrorCode err = U_ZERO_ERROR;
  ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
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
    err = U_ZERO_ERROR;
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

// Where a decoding error is reported: the codec's name and the offset of `origin` in the input.
struct ErrorPlace {
  const std::string& codec;
  uint64_t base;
  const unsigned char* origin;

  [[noreturn]] void fail(const unsigned char* at, size_t n, const char* why) const {
    fail(at, std::string_view(reinterpret_cast<const char*>(at), n), why);
  }

  // The same with the offending bytes as ICU handed them back.
  [[noreturn]] void fail(const unsigned char* at, std::string_view bytes, const char* why) const {
    throw_decode_error(codec, bytes, base + static_cast<uint64_t>(at - origin), why);
  }
};

constexpr const char* kCutShort = "incomplete sequence at end of input";

// Stores `w` at `o` as four little-endian bytes, in one store where the machine allows.
void store_le32(char* o, uint32_t w) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(o, &w, 4);
  } else {
    for (int i = 0; i < 4; ++i) o[i] = static_cast<char>(w >> 8 * i);
  }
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

// Each decode_* function decodes the complete sequences of [s, e) into `o` and returns where it
// stopped: at `e`, or, unless `final`, at a sequence that `e` cuts short. Invalid input throws.
const unsigned char* decode_utf8(const unsigned char* s, const unsigned char* e, bool final,
                                 char32_t*& out, const ErrorPlace& place) {
  char32_t* o = out;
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
      place.fail(s, 1, "invalid start byte");
    }
    for (int i = 1; i < n; ++i) {
      if (s + i == e) {
        if (final) place.fail(s, i, kCutShort);
        out = o;
        return s;
      }
      unsigned c = s[i];
      if (c < lo || c > hi) place.fail(s, i, "invalid continuation byte");
      lo = 0x80;
      hi = 0xBF;
      cp = (cp << 6) | (c & 0x3F);
    }
    *o++ = cp;
    s += n;
  }
  out = o;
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
    if (cp > 0x10FFFF || is_surrogate(cp)) place.fail(s, 4, "not a Unicode scalar value");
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

const unsigned char* decode_gb2312(const unsigned char* s, const unsigned char* e, bool final,
                                   char32_t*& o, const Gb2312Table& table,
                                   const ErrorPlace& place) {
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
      return s;
    }
    unsigned t = s[1];
    if (t < 0xA1 || t > 0xFE) place.fail(s, 1, "invalid trail byte");
    char16_t c = table.to_unicode[(b - 0xA1) * Gb2312Table::kSide + (t - 0xA1)];
    if (c == 0) place.fail(s, 2, "no character in GB 2312");
    *o++ = c;
    s += 2;
  }
  return s;
}

// The one- and two-byte characters of GBK, GB 18030 or Big5 as ICU's converter reads them.
struct DbcsTable {
  static constexpr int kTrails = 0x100 - 0x40;  // trail bytes 40..FF
  std::array<char16_t, 0x80> single{};          // bytes 80..FF read alone; 0: not alone
  std::array<char16_t, 0x7E * kTrails> pair{};  // lead 81..FE; 0: left to ICU
  bool four_byte = false;                       // GB 18030: lead, 30..39, lead, 30..39
};

// Reads every single byte and every pair out of `converter`. Only characters that come out as one
// BMP code unit go into the table; whatever else the converter does with a sequence, it does when
// decoding.
std::unique_ptr<const DbcsTable> build_dbcs_table(const char* icu_name) {
  ConverterPtr owner = open_converter(icu_name);
  UConverter* converter = owner.get();
  UErrorCode err = U_ZERO_ERROR;
  ucnv_setToUCallBack(converter, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
  auto table = std::make_unique<DbcsTable>();
  table->four_byte = std::string_view(icu_name) == "GB18030";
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

// Built on first use, like the GB 2312 table (Big5's takes a few milliseconds, and the encoding
// choice opens a decoder of each of these codecs for every file).
const DbcsTable& dbcs_table(std::string_view icu_name) {
  if (icu_name == "GBK") {
    static const std::unique_ptr<const DbcsTable> gbk = build_dbcs_table("GBK");
    return *gbk;
  }
  if (icu_name == "GB18030") {
    static const std::unique_ptr<const DbcsTable> gb18030 = build_dbcs_table("GB18030");
    return *gb18030;
  }
  static const std::unique_ptr<const DbcsTable> big5 = build_dbcs_table("Big5");
  return *big5;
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

// Built on first encoding (not when the encoding choice merely tries the codec).
const DbcsEncodeTable& dbcs_encode_table(std::string_view icu_name) {
  if (icu_name == "GBK") {
    static const std::unique_ptr<const DbcsEncodeTable> gbk = build_dbcs_encode_table("GBK");
    return *gbk;
  }
  if (icu_name == "GB18030") {
    static const std::unique_ptr<const DbcsEncodeTable> gb18030 =
        build_dbcs_encode_table("GB18030");
    return *gb18030;
  }
  static const std::unique_ptr<const DbcsEncodeTable> big5 = build_dbcs_encode_table("Big5");
  return *big5;
}

// Decodes with the table, and hands each sequence the table does not hold to ICU, on its own: the
// sequence's length follows from its first bytes, so ICU never holds bytes back between calls.
const unsigned char* decode_dbcs(const unsigned char* s, const unsigned char* e, bool final,
                                 char32_t*& out, const DbcsTable& table, UConverter* converter,
                                 const ErrorPlace& place) {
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
    ptrdiff_t length = !lead                                                           ? 1
                       : table.four_byte && e - s >= 2 && s[1] >= 0x30 && s[1] <= 0x39 ? 4
                                                                                       : 2;
    if (e - s < length) {
      if (!final) break;
      length = e - s;
    }
    const char* source = reinterpret_cast<const char*>(s);
    const char* source_end = source + length;
    UChar units[8];
    UChar* target = units;
    UErrorCode err = U_ZERO_ERROR;
    ucnv_resetToUnicode(converter);
    ucnv_toUnicode(converter, &target, units + 8, &source, source_end, nullptr, true, &err);
    if (U_FAILURE(err)) {
      // As in the streaming case: the bad bytes end where ICU's held-back bytes begin.
      char invalid[32];
      int8_t invalid_length = sizeof invalid;
      UErrorCode err2 = U_ZERO_ERROR;
      ucnv_getInvalidChars(converter, invalid, &invalid_length, &err2);
      int32_t pending = std::max(0, ucnv_toUCountPending(converter, &err2));
      const unsigned char* at =
          reinterpret_cast<const unsigned char*>(source) - pending - invalid_length;
      place.fail(at, std::string_view(invalid, std::max<int8_t>(invalid_length, 0)),
                 err == U_TRUNCATED_CHAR_FOUND ? kCutShort
                 : err == U_INVALID_CHAR_FOUND ? "no character for this sequence"
                                               : "invalid sequence");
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

// CR LF and a lone CR become LF, in place, in out[from..]. `last_cr` carries a CR at the end of
// one block over to the next, so a pair split between blocks still gives one LF.
void translate_newlines(std::u32string& out, size_t from, bool& last_cr) {
  if (!last_cr) {
    // Nothing changes before the first CR, and many files have none at all.
    from = std::find(out.begin() + from, out.end(), U'\r') - out.begin();
  }
  size_t w = from;
  for (size_t i = from; i < out.size(); ++i) {
    char32_t c = out[i];
    if (c == U'\n' && last_cr) {
      last_cr = false;
      continue;
    }
    last_cr = c == U'\r';
    out[w++] = last_cr ? U'\n' : c;
  }
  out.resize(w);
}

}  // namespace

struct Codec::Impl {
  std::string name;
  Kind kind;
  Mark mark;
  const char* icu_name;
  const Gb2312Table* gb2312 = nullptr;

  // Native codecs: the size of the encoded text, mark included; throws for a character the codec
  // cannot encode.
  uint64_t native_size(std::u32string_view text) const;
  // Native codecs: appends the mark and the bytes of `text`, which native_size() has accepted
  // (UTF-8 checks the characters itself and throws as native_size() would).
  void native_append(std::u32string_view text, std::string& out) const;
  // The double-byte codecs: the table for what it holds, ICU for the rest.
  uint64_t dbcs_size(std::u32string_view text) const;
  void dbcs_append(std::u32string_view text, std::string& out) const;
  // ICU codecs: encodes `text`, which starts at index `base` of the caller's text, in chunks,
  // handing each piece of output to `consume`.
  template <typename Consume>
  void icu_encode(UConverter* converter, std::u32string_view text, size_t base,
                  Consume&& consume) const;
};

Codec::Codec(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Codec::Codec(Codec&&) noexcept = default;
Codec& Codec::operator=(Codec&&) noexcept = default;
Codec::~Codec() = default;

Codec Codec::lookup(std::string_view name) {
  std::string lower(name);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  for (const TableEntry& entry : kTable) {
    if (entry.name != lower) continue;
    auto impl = std::make_unique<Impl>();
    impl->name = std::string(name);
    impl->kind = entry.kind;
    impl->mark = entry.mark;
    impl->icu_name = entry.icu_name;
    if (entry.kind == Kind::kGb2312) impl->gb2312 = &gb2312_table();
    if (entry.icu_name != nullptr) open_converter(entry.icu_name);  // fail here, not later
    return Codec(std::move(impl));
  }
  throw LookupError("unknown encoding: " + std::string(name));
}

const std::string& Codec::name() const { return impl_->name; }

namespace {

// Calls f(std::integral_constant<Kind, K>{}) for the native codec kind `kind`, so that the loops
// over the text are compiled once per kind instead of switching on every character.
template <typename F>
decltype(auto) with_native_kind(Kind kind, F&& f) {
  switch (kind) {
    case Kind::kUtf8:
      return f(std::integral_constant<Kind, Kind::kUtf8>{});
    case Kind::kUtf16Le:
      return f(std::integral_constant<Kind, Kind::kUtf16Le>{});
    case Kind::kUtf16Be:
      return f(std::integral_constant<Kind, Kind::kUtf16Be>{});
    case Kind::kUtf32Le:
      return f(std::integral_constant<Kind, Kind::kUtf32Le>{});
    case Kind::kUtf32Be:
      return f(std::integral_constant<Kind, Kind::kUtf32Be>{});
    case Kind::kLatin1:
      return f(std::integral_constant<Kind, Kind::kLatin1>{});
    case Kind::kAscii:
      return f(std::integral_constant<Kind, Kind::kAscii>{});
    case Kind::kGb2312:
      return f(std::integral_constant<Kind, Kind::kGb2312>{});
    case Kind::kDbcs:
    case Kind::kIcu:
      break;
  }
  throw Error("not a native codec");
}

// The number of bytes of `c` in a native codec, or 0 when the codec cannot encode it.
template <Kind K>
int char_length(char32_t c, const Gb2312Table* gb2312) {
  const bool scalar = c <= 0x10FFFF && !is_surrogate(c);
  if constexpr (K == Kind::kUtf8) {
    return !scalar ? 0 : c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
  } else if constexpr (K == Kind::kUtf16Le || K == Kind::kUtf16Be) {
    return !scalar ? 0 : c < 0x10000 ? 2 : 4;
  } else if constexpr (K == Kind::kUtf32Le || K == Kind::kUtf32Be) {
    return scalar ? 4 : 0;
  } else if constexpr (K == Kind::kLatin1) {
    return c <= 0xFF ? 1 : 0;
  } else if constexpr (K == Kind::kAscii) {
    return c <= 0x7F ? 1 : 0;
  } else {
    static_assert(K == Kind::kGb2312);
    return c < 0x80 ? 1 : c < 0x10000 && gb2312->from_unicode[c] != 0 ? 2 : 0;
  }
}

// Writes `c`, which the codec can encode, and returns the end of what it wrote.
template <Kind K>
char* write_char(char32_t c, char* o, const Gb2312Table* gb2312) {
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
  if constexpr (K == Kind::kUtf8) {
    if (c < 0x80) {
      put(c);
    } else if (c < 0x800) {
      put(0xC0 | c >> 6);
      put(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      put(0xE0 | c >> 12);
      put(0x80 | (c >> 6 & 0x3F));
      put(0x80 | (c & 0x3F));
    } else {
      put(0xF0 | c >> 18);
      put(0x80 | (c >> 12 & 0x3F));
      put(0x80 | (c >> 6 & 0x3F));
      put(0x80 | (c & 0x3F));
    }
  } else if constexpr (K == Kind::kUtf16Le || K == Kind::kUtf16Be) {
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
  } else if constexpr (K == Kind::kLatin1 || K == Kind::kAscii) {
    put(c);
  } else {
    static_assert(K == Kind::kGb2312);
    if (c < 0x80) {
      put(c);
    } else {
      put(gb2312->from_unicode[c] >> 8);
      put(gb2312->from_unicode[c] & 0xFF);
    }
  }
  return o;
}

}  // namespace

uint64_t Codec::Impl::native_size(std::u32string_view text) const {
  return with_native_kind(kind, [&](auto k) {
    constexpr Kind K = decltype(k)::value;
    // The loop has no early exit, so that the compiler can vectorise it; only text with a
    // character the codec lacks is read again, to find the first one. Blocks keep the 32-bit sums
    // from overflowing.
    constexpr size_t kBlock = size_t{1} << 24;
    uint64_t size = written_mark(mark).size();
    bool lacking = false;
    for (size_t start = 0; start < text.size(); start += kBlock) {
      const char32_t* p = text.data() + start;
      const size_t n = std::min(kBlock, text.size() - start);
      uint32_t sum = 0;
      uint32_t zeros = 0;
      if constexpr (K == Kind::kUtf8) {
        // Only signed comparisons (all that the vector units have) and shifts, and the validity
        // kept apart from the length, so that the loop vectorises well.
        for (size_t i = 0; i < n; ++i) {
          const char32_t c = p[i];
          const auto x = static_cast<int32_t>(c);
          sum += 1 + (x > 0x7F) + (x > 0x7FF) + (x > 0xFFFF);
          zeros |= ((c >> 16) > 0x10) | (((c - 0xD800) >> 11) == 0);
        }
      } else {
        for (size_t i = 0; i < n; ++i) {
          const uint32_t length = static_cast<uint32_t>(char_length<K>(p[i], gb2312));
          sum += length;
          zeros |= length == 0;
        }
      }
      size += sum;
      lacking |= zeros != 0;
    }
    if (lacking) {
      for (size_t i = 0; i < text.size(); ++i) {
        if (char_length<K>(text[i], gb2312) == 0) throw_encode_error(name, text[i], i);
      }
    }
    return size;
  });
}

namespace {

// Writes the UTF-8 bytes of [s, e) to `o` and returns their end, or stops at the first character
// that is no Unicode scalar value and leaves `s` there. The common cases of Chinese text
// (three-byte characters, then ASCII) come first. A three-byte character is written with one
// four-byte store whose last byte the next character overwrites, so `o` needs one byte of room
// beyond the end.
char* write_utf8(const char32_t*& s, const char32_t* e, char* o) {
  for (; s < e; ++s) {
    const char32_t c = *s;
    if (c - 0x800 < 0xF800 && !is_surrogate(c)) [[likely]] {
      store_le32(o, 0x8080E0 | c >> 12 | (c << 2 & 0x3F00) | (c << 16 & 0x3F0000));
      o += 3;
    } else if (c < 0x80) {
      o[0] = static_cast<char>(c);
      o += 1;
    } else if (c < 0x800) {
      o[0] = static_cast<char>(0xC0 | c >> 6);
      o[1] = static_cast<char>(0x80 | (c & 0x3F));
      o += 2;
    } else if (c >= 0x10000 && c <= 0x10FFFF) {
      o[0] = static_cast<char>(0xF0 | c >> 18);
      o[1] = static_cast<char>(0x80 | (c >> 12 & 0x3F));
      o[2] = static_cast<char>(0x80 | (c >> 6 & 0x3F));
      o[3] = static_cast<char>(0x80 | (c & 0x3F));
      o += 4;
    } else {
      break;
    }
  }
  return o;
}

// The bytes go through a small buffer and are appended to the string, which is thus written once
// (sizing the string first would fill it with zeros, then overwrite them).
constexpr size_t kEncodeChunk = 4096;  // characters; no native codec writes more than 4 bytes each

}  // namespace

void Codec::Impl::native_append(std::u32string_view text, std::string& out) const {
  out.append(written_mark(mark));
  char buffer[4 * kEncodeChunk + 4];
  with_native_kind(kind, [&](auto k) {
    constexpr Kind K = decltype(k)::value;
    for (size_t start = 0; start < text.size(); start += kEncodeChunk) {
      const char32_t* s = text.data() + start;
      const char32_t* e = s + std::min(kEncodeChunk, text.size() - start);
      char* o = buffer;
      if constexpr (K == Kind::kUtf8) {
        // Checked as it goes: encode() skips the counting pass for UTF-8.
        o = write_utf8(s, e, o);
        if (s != e) throw_encode_error(name, *s, static_cast<size_t>(s - text.data()));
      } else {
        for (; s < e; ++s) o = write_char<K>(*s, o, gb2312);
      }
      out.append(buffer, static_cast<size_t>(o - buffer));
    }
  });
}

namespace {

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

}  // namespace

uint64_t Codec::Impl::dbcs_size(std::u32string_view text) const {
  const uint16_t* code = dbcs_encode_table(icu_name).code.data();
  ConverterPtr converter;  // opened for the first character the table lacks
  const size_t n = text.size();
  uint64_t size = 0;
  size_t i = 0;
  while (i < n) {
    i = static_cast<size_t>(count_table_run(text.data() + i, text.data() + n, code, size) -
                            text.data());
    if (i == n) break;
    const size_t end = end_of_miss(text, i, code);
    if (!converter) converter = open_strict_encoder(icu_name);
    icu_encode(converter.get(), text.substr(i, end - i), i,
               [&size](const char*, size_t bytes) { size += bytes; });
    i = end;
  }
  return size;
}

void Codec::Impl::dbcs_append(std::u32string_view text, std::string& out) const {
  const uint16_t* code = dbcs_encode_table(icu_name).code.data();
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
    if (!converter) converter = open_strict_encoder(icu_name);
    icu_encode(converter.get(), text.substr(i, end - i), i,
               [&out](const char* p, size_t bytes) { out.append(p, bytes); });
    i = end;
  }
}

template <typename Consume>
void Codec::Impl::icu_encode(UConverter* converter, std::u32string_view text, size_t base,
                             Consume&& consume) const {
  UErrorCode err = U_ZERO_ERROR;
  // Buffers sized for the text at hand and left uninitialised: the planner encodes thousands of
  // short chapters, each of them more than once.
  constexpr size_t kChunk = 8192;  // code points per chunk
  constexpr size_t kScratch = 1 << 15;
  // The double-byte codecs hand over single characters here; more bytes than 4 per character
  // and a little for escape sequences are still taken in several rounds.
  const size_t unit_capacity = 2 * std::min(kChunk, std::max<size_t>(text.size(), 1));
  const size_t scratch = std::min(kScratch, 4 * text.size() + 64);
  auto units = std::make_unique_for_overwrite<UChar[]>(unit_capacity);
  auto bytes = std::make_unique_for_overwrite<char[]>(scratch);
  size_t i = 0;
  do {
    size_t chunk_start = i;
    size_t stop = std::min(text.size(), i + kChunk);
    size_t n = 0;
    for (; i < stop; ++i) {
      char32_t c = text[i];
      if (c > 0x10FFFF || is_surrogate(c)) throw_encode_error(name, c, base + i);
      if (c < 0x10000) {
        units[n++] = static_cast<UChar>(c);
      } else {
        units[n++] = U16_LEAD(c);
        units[n++] = U16_TRAIL(c);
      }
    }
    const bool flush = i == text.size();
    const UChar* source = units.get();
    const UChar* source_end = source + n;
    for (;;) {
      char* target = bytes.get();
      err = U_ZERO_ERROR;
      ucnv_fromUnicode(converter, &target, bytes.get() + scratch, &source, source_end, nullptr,
                       flush, &err);
      consume(bytes.get(), static_cast<size_t>(target - bytes.get()));
      if (err == U_BUFFER_OVERFLOW_ERROR) continue;
      if (err == U_INVALID_CHAR_FOUND || err == U_ILLEGAL_CHAR_FOUND) {
        // The failed character ends just before what the converter still holds back; find it in
        // units, or, when it began in the previous chunk, by walking back through the text.
        UChar invalid[4];
        int8_t invalid_length = 4;
        UErrorCode err2 = U_ZERO_ERROR;
        ucnv_getInvalidUChars(converter, invalid, &invalid_length, &err2);
        int32_t pending = ucnv_fromUCountPending(converter, &err2);
        int64_t unit_pos = (source - units.get()) - invalid_length - pending;
        size_t index = chunk_start;
        if (unit_pos >= 0) {
          for (int64_t k = 0; k < unit_pos; ++k) {
            if (!U16_IS_TRAIL(units[k])) ++index;
          }
        } else {
          while (unit_pos < 0 && index > 0) {
            --index;
            unit_pos += text[index] > 0xFFFF ? 2 : 1;
          }
        }
        throw_encode_error(name, text[std::min(index, text.size() - 1)], base + index);
      }
      if (U_FAILURE(err)) {
        throw EncodeError("codec \"" + name + "\" failed: " + u_errorName(err));
      }
      break;
    }
  } while (i < text.size());
}

std::string Codec::encode(std::u32string_view text) const {
  const Impl& c = *impl_;
  std::string out;
  if (c.kind == Kind::kUtf8) {
    // Three bytes for each character is exact for Chinese text, and saves counting first. Memory
    // reserved but never written is address space, not resident memory; four-byte characters
    // make the string grow.
    out.reserve(written_mark(c.mark).size() + 3 * text.size());
    c.native_append(text, out);
    return out;
  }
  if (c.icu_name == nullptr) {
    out.reserve(c.native_size(text));
    c.native_append(text, out);
    return out;
  }
  out.reserve(text.size() * 2);
  if (c.kind == Kind::kDbcs) {
    c.dbcs_append(text, out);
    return out;
  }
  ConverterPtr converter = open_strict_encoder(c.icu_name);
  const size_t undefined = first_undefined_char(c.icu_name, text);
  c.icu_encode(converter.get(), text.substr(0, undefined), 0,
               [&out](const char* p, size_t n) { out.append(p, n); });
  if (undefined != text.npos) throw_encode_error(c.name, text[undefined], undefined);
  return out;
}

uint64_t Codec::encoded_size(std::u32string_view text) const {
  const Impl& c = *impl_;
  if (c.icu_name == nullptr) return c.native_size(text);
  if (c.kind == Kind::kDbcs) return c.dbcs_size(text);
  uint64_t size = 0;
  ConverterPtr converter = open_strict_encoder(c.icu_name);
  const size_t undefined = first_undefined_char(c.icu_name, text);
  c.icu_encode(converter.get(), text.substr(0, undefined), 0,
               [&size](const char*, size_t n) { size += n; });
  if (undefined != text.npos) throw_encode_error(c.name, text[undefined], undefined);
  return size;
}

struct Decoder::Impl {
  static constexpr size_t kUnits = 1 << 16;
  static constexpr size_t kChars = 1 << 14;
  std::string name;
  Kind kind;
  Mark mark;
  const Gb2312Table* gb2312 = nullptr;
  const DbcsTable* dbcs = nullptr;
  ConverterPtr converter;          // ICU codecs
  std::unique_ptr<UChar[]> units;  // ICU codecs: output buffer of kUnits
  // ICU codecs: ICU reads some sequences through mappings it cannot write back (ISO-2022-JP's
  // half-width katakana set, EUC-JP's fallbacks to ¢ £ ¬ ¦...). A file read with them could
  // never be split, so what is read is checked against a strict encoder and such a sequence is
  // refused like any other the codec cannot decode.
  ConverterPtr writer;
  // Single-byte ICU codecs: the bytes to refuse before ICU reads them.
  const UndefinedBytes* undefined = nullptr;
  std::unique_ptr<int32_t[]> unit_offsets;  // the source offset of each unit, from ICU
  std::unique_ptr<char[]> scratch;          // the writer's bytes, thrown away
  std::unique_ptr<char32_t[]> chars;        // output buffer of kChars
  char16_t pending_high = 0;  // ICU codecs: a high surrogate that ended the last output chunk
  uint64_t offset = 0;        // offset in the whole input of carry[0] (or of the next byte)
  std::string carry;          // native codecs: a sequence cut short by the end of a block
  bool mark_done = false;     // the leading mark, if any, has been looked at
  std::string head;           // the first bytes, kept until the mark can be recognised
  bool last_cr = false;

  void decode(std::string_view bytes, std::u32string& out, bool final);
  const unsigned char* decode_native(const unsigned char* s, const unsigned char* e, bool final,
                                     char32_t*& o, uint64_t base) const;
  void decode_icu(std::string_view bytes, std::u32string& out, bool final);
  void check_writable(const UChar* begin, const UChar* end, std::string_view read,
                      uint64_t read_offset, int32_t carried, bool final);
  std::string recent;  // ICU codecs: the last bytes before the current call, which ICU may hold
  void append_units(const UChar* s, const UChar* e, std::u32string& out);
  void take_mark(std::u32string& out);
};

Decoder::Decoder(const Codec& codec) : impl_(std::make_unique<Impl>()) {
  const Codec::Impl& c = *codec.impl_;
  impl_->name = c.name;
  impl_->kind = c.kind;
  impl_->mark = c.mark;
  impl_->mark_done = c.mark == Mark::kNone;
  impl_->gb2312 = c.gb2312;
  if (c.icu_name != nullptr) {
    impl_->converter = open_converter(c.icu_name);
    UErrorCode err = U_ZERO_ERROR;
    ucnv_setToUCallBack(impl_->converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr,
                        &err);
  }
  if (c.kind == Kind::kDbcs) {
    impl_->dbcs = &dbcs_table(c.icu_name);
  }
  if (c.kind == Kind::kIcu) {
    impl_->units = std::make_unique_for_overwrite<UChar[]>(Impl::kUnits);
    impl_->writer = open_strict_encoder(c.icu_name);
    impl_->undefined = UndefinedBytes::of(c.icu_name);
    impl_->unit_offsets = std::make_unique_for_overwrite<int32_t[]>(Impl::kUnits);
    impl_->scratch = std::make_unique_for_overwrite<char[]>(Impl::kUnits);
  }
  impl_->chars = std::make_unique_for_overwrite<char32_t[]>(Impl::kChars);
}

Decoder::Decoder(Decoder&&) noexcept = default;
Decoder::~Decoder() = default;

const unsigned char* Decoder::Impl::decode_native(const unsigned char* s, const unsigned char* e,
                                                  bool final, char32_t*& o, uint64_t base) const {
  ErrorPlace place{name, base, s};
  switch (kind) {
    case Kind::kUtf8:
      return decode_utf8(s, e, final, o, place);
    case Kind::kUtf16Le:
      return decode_utf16<false>(s, e, final, o, place);
    case Kind::kUtf16Be:
      return decode_utf16<true>(s, e, final, o, place);
    case Kind::kUtf32Le:
      return decode_utf32<false>(s, e, final, o, place);
    case Kind::kUtf32Be:
      return decode_utf32<true>(s, e, final, o, place);
    case Kind::kLatin1:
      return decode_latin1(s, e, o);
    case Kind::kAscii:
      return decode_ascii(s, e, o, place);
    case Kind::kGb2312:
      return decode_gb2312(s, e, final, o, *gb2312, place);
    case Kind::kDbcs:
      return decode_dbcs(s, e, final, o, *dbcs, converter.get(), place);
    case Kind::kIcu:
      break;
  }
  return s;
}

void Decoder::Impl::decode(std::string_view bytes, std::u32string& out, bool final) {
  if (kind == Kind::kIcu) {
    decode_icu(bytes, out, final);
    return;
  }
  // The characters go through a buffer that stays in the cache and are then appended, so that the
  // text is written once (growing `out` first would fill it with zeros). The buffer takes a piece
  // of at most kChars bytes at a time: no byte gives more than one character, nor does a carry.
  char32_t* const buffer = chars.get();
  auto u = [](const char* p) { return reinterpret_cast<const unsigned char*>(p); };
  if (!carry.empty()) {
    // Complete the cut sequence with the first bytes of this block (no sequence is longer than
    // four bytes), then go on in the block itself.
    const size_t take = std::min<size_t>(bytes.size(), 4);
    std::string joined = carry;
    joined.append(bytes.substr(0, take));
    const bool joined_final = final && take == bytes.size();
    const unsigned char* start = u(joined.data());
    char32_t* o = buffer;
    size_t used = decode_native(start, start + joined.size(), joined_final, o, offset) - start;
    out.append(buffer, static_cast<size_t>(o - buffer));
    if (used < carry.size()) {
      // Still cut short, so the whole block went into it.
      carry = std::move(joined);
      return;
    }
    bytes.remove_prefix(used - carry.size());
    offset += used;
    carry.clear();
  }
  for (;;) {
    const size_t take = std::min(bytes.size(), kChars);
    const bool last = take == bytes.size();
    const unsigned char* start = u(bytes.data());
    char32_t* o = buffer;
    // A sequence cut by the end of a piece other than the last starts the next piece.
    const unsigned char* stop = decode_native(start, start + take, final && last, o, offset);
    out.append(buffer, static_cast<size_t>(o - buffer));
    offset += static_cast<uint64_t>(stop - start);
    bytes.remove_prefix(static_cast<size_t>(stop - start));
    if (last) break;
  }
  carry.assign(bytes);
}

void Decoder::Impl::append_units(const UChar* s, const UChar* e, std::u32string& out) {
  // Through the buffer as in decode(); a unit gives at most two characters (a high surrogate left
  // alone, then itself), but only one after the first.
  while (e - s > static_cast<ptrdiff_t>(kChars - 1)) {
    append_units(s, s + (kChars - 1), out);
    s += kChars - 1;
  }
  char32_t* const buffer = chars.get();
  char32_t* o = buffer;
  for (; s < e; ++s) {
    char16_t u = *s;
    if (!U16_IS_SURROGATE(u) && pending_high == 0) {
      *o++ = u;
      continue;
    }
    if (pending_high != 0) {
      if (U16_IS_TRAIL(u)) {
        *o++ = U16_GET_SUPPLEMENTARY(pending_high, u);
        pending_high = 0;
        continue;
      }
      *o++ = pending_high;  // ICU never produces this; keep it rather than lose it
      pending_high = 0;
    }
    if (U16_IS_LEAD(u)) {
      pending_high = u;
    } else {
      *o++ = u;
    }
  }
  out.append(buffer, static_cast<size_t>(o - buffer));
}

constexpr char kUnwritable[] = "a sequence this codec reads but cannot write back";

// Throws when the units [begin, end), which ICU read from `read` (at `read_offset` in the whole
// input) after the `carried` bytes it held from before, hold a character the codec cannot write
// back.
void Decoder::Impl::check_writable(const UChar* begin, const UChar* end, std::string_view read,
                                   uint64_t read_offset, int32_t carried, bool final) {
  const UChar* source = begin;
  for (;;) {
    char* target = scratch.get();
    UErrorCode err = U_ZERO_ERROR;
    ucnv_fromUnicode(writer.get(), &target, scratch.get() + kUnits, &source, end, nullptr, final,
                     &err);
    if (err == U_BUFFER_OVERFLOW_ERROR) continue;
    if (U_SUCCESS(err)) return;
    UChar invalid[8];
    int8_t invalid_length = sizeof invalid / sizeof invalid[0];
    UErrorCode err2 = U_ZERO_ERROR;
    ucnv_getInvalidUChars(writer.get(), invalid, &invalid_length, &err2);
    // The error names the first byte of the sequence ICU read the character from, also when that
    // byte came in an earlier block and ICU still held it (its offset is then -1).
    const ptrdiff_t index = std::max<ptrdiff_t>(0, (source - begin) - invalid_length);
    const int32_t at = unit_offsets[index];
    if (at >= 0 && static_cast<size_t>(at) < read.size()) {
      throw_decode_error(name, read.substr(static_cast<size_t>(at), 1), read_offset + at,
                         kUnwritable);
    }
    const size_t held = std::min<size_t>(static_cast<size_t>(std::max(carried, 0)), recent.size());
    throw_decode_error(name, std::string_view(recent).substr(recent.size() - held, held > 0),
                       read_offset - held, kUnwritable);
  }
}

void Decoder::Impl::decode_icu(std::string_view bytes, std::u32string& out, bool final) {
  if (const size_t at = undefined ? undefined->find_in(bytes) : bytes.npos; at != bytes.npos) {
    throw_decode_error(name, bytes.substr(at, 1), offset + at, kUndefinedByte);
  }
  const char* source = bytes.data();
  const char* source_end = source + bytes.size();
  for (;;) {
    UChar* target = units.get();
    UErrorCode err = U_ZERO_ERROR;
    const char* call_source = source;
    UErrorCode count_err = U_ZERO_ERROR;
    const int32_t carried = ucnv_toUCountPending(converter.get(), &count_err);
    ucnv_toUnicode(converter.get(), &target, units.get() + kUnits, &source, source_end,
                   unit_offsets.get(), final, &err);
    const std::string_view read(call_source, static_cast<size_t>(source - call_source));
    check_writable(units.get(), target, read,
                   offset + static_cast<uint64_t>(call_source - bytes.data()), carried,
                   final && err == U_ZERO_ERROR);
    // Keep the last bytes read: ICU may hold some of them into the next call.
    recent.append(read);
    if (recent.size() > 16) recent.erase(0, recent.size() - 16);
    append_units(units.get(), target, out);
    if (err == U_BUFFER_OVERFLOW_ERROR) continue;
    if (U_FAILURE(err)) {
      // ICU has read up to `source`; of that, it holds back some bytes to read again after the
      // bad sequence, and the bad sequence lies just before those.
      char invalid[32];
      int8_t invalid_length = sizeof invalid;
      UErrorCode err2 = U_ZERO_ERROR;
      ucnv_getInvalidChars(converter.get(), invalid, &invalid_length, &err2);
      int32_t pending = ucnv_toUCountPending(converter.get(), &err2);
      uint64_t read = offset + (source - bytes.data());
      uint64_t at = read - std::max(0, pending) - invalid_length;
      const char* why = err == U_TRUNCATED_CHAR_FOUND ? kCutShort
                        : err == U_INVALID_CHAR_FOUND ? "no character for this sequence"
                                                      : "invalid sequence";
      throw_decode_error(name, std::string_view(invalid, std::max<int8_t>(invalid_length, 0)), at,
                         why);
    }
    break;
  }
  if (final && pending_high != 0) {
    out.push_back(pending_high);
    pending_high = 0;
  }
  offset += bytes.size();
}

// Looks at the first bytes, now in `head` (all of it, or as many as the input had), drops a mark
// the codec consumes and decodes the rest.
void Decoder::Impl::take_mark(std::u32string& out) {
  mark_done = true;
  std::string_view h = head;
  size_t skip = 0;
  switch (mark) {
    case Mark::kUtf8:
      if (h.starts_with(kUtf8Mark)) skip = 3;
      break;
    case Mark::kUtf16:
      if (h.starts_with(kUtf16LeMark)) {
        skip = 2;
      } else if (h.starts_with(kUtf16BeMark)) {
        skip = 2;
        kind = Kind::kUtf16Be;
      }
      break;
    case Mark::kUtf32:
      if (h.starts_with(kUtf32LeMark)) {
        skip = 4;
      } else if (h.starts_with(kUtf32BeMark)) {
        skip = 4;
        kind = Kind::kUtf32Be;
      }
      break;
    case Mark::kNone:
      break;
  }
  offset += skip;
  std::string rest = head.substr(skip);
  head.clear();
  decode(rest, out, false);
}

void Decoder::feed(std::string_view block, std::u32string& out) {
  Impl& d = *impl_;
  const size_t from = out.size();
  // Every codec here writes CR as a 0x0D byte, so a block's characters can hold a CR only if its
  // bytes, the bytes kept from the last block or the mark's bytes do; most files have no CR at
  // all. ICU's own codecs keep their carried bytes to themselves.
  auto has_cr = [](std::string_view bytes) { return bytes.find('\r') != std::string_view::npos; };
  const bool translate =
      d.kind == Kind::kIcu || d.last_cr || has_cr(block) || has_cr(d.carry) || has_cr(d.head);
  if (!d.mark_done) {
    const size_t need = written_mark(d.mark).size();
    const size_t take = std::min(need - d.head.size(), block.size());
    d.head.append(block.substr(0, take));
    block.remove_prefix(take);
    if (d.head.size() < need) return;
    d.take_mark(out);
  }
  d.decode(block, out, false);
  if (translate) translate_newlines(out, from, d.last_cr);
}

void Decoder::finish(std::u32string& out) {
  Impl& d = *impl_;
  const size_t from = out.size();
  if (!d.mark_done) d.take_mark(out);
  d.decode({}, out, true);
  translate_newlines(out, from, d.last_cr);
}

}  // namespace karvelin
