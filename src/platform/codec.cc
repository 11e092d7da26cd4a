#include "platform/codec.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

#include "platform/errors.h"

namespace karvelin {
namespace {

// The UTF codecs, latin1, ascii and gb2312 are decoded and encoded here directly: their rules are
// short, and doing them by hand avoids a detour through UTF-16, keeps marks and error offsets
// under our control and makes encoded_size() arithmetic. Every other codec goes through ICU.
enum class Kind { kUtf8, kUtf16Le, kUtf16Be, kUtf32Le, kUtf32Be, kLatin1, kAscii, kGb2312, kIcu };

// A byte-order mark that the codec consumes when decoding and writes when encoding.
enum class Mark { kNone, kUtf8, kUtf16, kUtf32 };

struct TableEntry {
  std::string_view name;  // lower case
  Kind kind;
  Mark mark;
  const char* icu_name;  // for Kind::kIcu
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
    {"gbk", Kind::kIcu, Mark::kNone, "GBK"},
    {"gb18030", Kind::kIcu, Mark::kNone, "GB18030"},
    {"big5", Kind::kIcu, Mark::kNone, "Big5"},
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

std::shared_ptr<const Gb2312Table> build_gb2312_table() {
  auto table = std::make_shared<Gb2312Table>();
  ConverterPtr converter = open_converter("ibm-1383_P110-1999");
  UErrorCode err = U_ZERO_ERROR;
  ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
  for (int row = 0; row <= 0xF7 - 0xA1; ++row) {
    for (int col = 0; col < Gb2312Table::kSide; ++col) {
      const char cell[2] = {static_cast<char>(0xA1 + row), static_cast<char>(0xA1 + col)};
      UChar out[4];
      err = U_ZERO_ERROR;
      ucnv_resetToUnicode(converter.get());
      int32_t n = ucnv_toUChars(converter.get(), out, 4, cell, 2, &err);
      if (U_FAILURE(err) || n != 1 || U16_IS_SURROGATE(out[0])) continue;
      char16_t c = out[0];
      if (c >= 0xE000 && c <= 0xF8FF) continue;  // an empty cell
      // IBM reads the full-width apostrophe cell as U+00B4; GBK, GB 18030 and the usual GB 2312
      // table have U+FF07, like the rest of that row of full-width ASCII.
      if (row == 0xA3 - 0xA1 && col == 0xA7 - 0xA1) c = 0xFF07;
      table->to_unicode[row * Gb2312Table::kSide + col] = c;
      table->from_unicode[c] = static_cast<uint16_t>((0xA1 + row) << 8 | (0xA1 + col));
    }
  }
  return table;
}

// Where a decoding error is reported: the codec's name and the offset of `origin` in the input.
struct ErrorPlace {
  const std::string& codec;
  uint64_t base;
  const unsigned char* origin;

  [[noreturn]] void fail(const unsigned char* at, size_t n, const char* why) const {
    throw_decode_error(codec, std::string_view(reinterpret_cast<const char*>(at), n),
                       base + static_cast<uint64_t>(at - origin), why);
  }
};

constexpr const char* kCutShort = "incomplete sequence at end of input";

// Each decode_* function decodes the complete sequences of [s, e) into `o` and returns where it
// stopped: at `e`, or, unless `final`, at a sequence that `e` cuts short. Invalid input throws.
const unsigned char* decode_utf8(const unsigned char* s, const unsigned char* e, bool final,
                                 char32_t*& o, const ErrorPlace& place) {
  while (s < e) {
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

// CR LF and a lone CR become LF, in place, in out[from..]. `last_cr` carries a CR at the end of
// one block over to the next, so a pair split between blocks still gives one LF.
void translate_newlines(std::u32string& out, size_t from, bool& last_cr) {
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
  std::shared_ptr<const Gb2312Table> gb2312;

  // Native codecs: the size of the encoded text, mark included; throws for a character the codec
  // cannot encode.
  uint64_t native_size(std::u32string_view text) const;
  // Native codecs: writes exactly native_size(text) bytes (already validated) to `o`.
  void native_write(std::u32string_view text, char* o) const;
  // ICU codecs: encodes in chunks, handing each piece of output to `consume`.
  template <typename Consume>
  void icu_encode(std::u32string_view text, Consume&& consume) const;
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
    if (entry.kind == Kind::kGb2312) impl->gb2312 = build_gb2312_table();
    if (entry.kind == Kind::kIcu) open_converter(entry.icu_name);  // fail here, not later
    return Codec(std::move(impl));
  }
  throw LookupError("unknown encoding: " + std::string(name));
}

const std::string& Codec::name() const { return impl_->name; }

uint64_t Codec::Impl::native_size(std::u32string_view text) const {
  uint64_t size = written_mark(mark).size();
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    bool ok = true;
    switch (kind) {
      case Kind::kUtf8:
        ok = c <= 0x10FFFF && !is_surrogate(c);
        size += c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
        break;
      case Kind::kUtf16Le:
      case Kind::kUtf16Be:
        ok = c <= 0x10FFFF && !is_surrogate(c);
        size += c < 0x10000 ? 2 : 4;
        break;
      case Kind::kUtf32Le:
      case Kind::kUtf32Be:
        ok = c <= 0x10FFFF && !is_surrogate(c);
        size += 4;
        break;
      case Kind::kLatin1:
        ok = c <= 0xFF;
        size += 1;
        break;
      case Kind::kAscii:
        ok = c <= 0x7F;
        size += 1;
        break;
      case Kind::kGb2312:
        if (c < 0x80) {
          size += 1;
        } else {
          ok = c < 0x10000 && gb2312->from_unicode[c] != 0;
          size += 2;
        }
        break;
      case Kind::kIcu:
        break;
    }
    if (!ok) throw_encode_error(name, c, i);
  }
  return size;
}

void Codec::Impl::native_write(std::u32string_view text, char* o) const {
  std::string_view m = written_mark(mark);
  o = std::copy(m.begin(), m.end(), o);
  auto put = [&o](unsigned byte) { *o++ = static_cast<char>(byte); };
  auto put16 = [&put](unsigned u, bool big) {
    put(big ? u >> 8 : u & 0xFF);
    put(big ? u & 0xFF : u >> 8);
  };
  for (char32_t c : text) {
    switch (kind) {
      case Kind::kUtf8:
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
        break;
      case Kind::kUtf16Le:
      case Kind::kUtf16Be: {
        bool big = kind == Kind::kUtf16Be;
        if (c < 0x10000) {
          put16(c, big);
        } else {
          put16(U16_LEAD(c), big);
          put16(U16_TRAIL(c), big);
        }
        break;
      }
      case Kind::kUtf32Le:
        put(c & 0xFF);
        put(c >> 8 & 0xFF);
        put(c >> 16 & 0xFF);
        put(c >> 24);
        break;
      case Kind::kUtf32Be:
        put(c >> 24);
        put(c >> 16 & 0xFF);
        put(c >> 8 & 0xFF);
        put(c & 0xFF);
        break;
      case Kind::kLatin1:
      case Kind::kAscii:
        put(c);
        break;
      case Kind::kGb2312:
        if (c < 0x80) {
          put(c);
        } else {
          put(gb2312->from_unicode[c] >> 8);
          put(gb2312->from_unicode[c] & 0xFF);
        }
        break;
      case Kind::kIcu:
        break;
    }
  }
}

namespace {

// Every character the converter cannot map stops the conversion. ICU's own stop callback would let
// unmappable default-ignorable characters (U+FEFF, U+200B...) vanish without an error.
void strict_from_unicode(const void*, UConverterFromUnicodeArgs*, const UChar*, int32_t, UChar32,
                         UConverterCallbackReason, UErrorCode*) {}

}  // namespace

template <typename Consume>
void Codec::Impl::icu_encode(std::u32string_view text, Consume&& consume) const {
  ConverterPtr converter = open_converter(icu_name);
  UErrorCode err = U_ZERO_ERROR;
  ucnv_setFromUCallBack(converter.get(), strict_from_unicode, nullptr, nullptr, nullptr, &err);
  constexpr size_t kChunk = 8192;  // code points per chunk
  std::vector<UChar> units(2 * kChunk);
  std::vector<char> bytes(1 << 16);
  size_t i = 0;
  do {
    size_t chunk_start = i;
    size_t stop = std::min(text.size(), i + kChunk);
    size_t n = 0;
    for (; i < stop; ++i) {
      char32_t c = text[i];
      if (c > 0x10FFFF || is_surrogate(c)) throw_encode_error(name, c, i);
      if (c < 0x10000) {
        units[n++] = static_cast<UChar>(c);
      } else {
        units[n++] = U16_LEAD(c);
        units[n++] = U16_TRAIL(c);
      }
    }
    const bool flush = i == text.size();
    const UChar* source = units.data();
    const UChar* source_end = source + n;
    for (;;) {
      char* target = bytes.data();
      err = U_ZERO_ERROR;
      ucnv_fromUnicode(converter.get(), &target, bytes.data() + bytes.size(), &source, source_end,
                       nullptr, flush, &err);
      consume(bytes.data(), static_cast<size_t>(target - bytes.data()));
      if (err == U_BUFFER_OVERFLOW_ERROR) continue;
      if (err == U_INVALID_CHAR_FOUND || err == U_ILLEGAL_CHAR_FOUND) {
        // The failed character ends just before what the converter still holds back; find it in
        // units, or, when it began in the previous chunk, by walking back through the text.
        UChar invalid[4];
        int8_t invalid_length = 4;
        UErrorCode err2 = U_ZERO_ERROR;
        ucnv_getInvalidUChars(converter.get(), invalid, &invalid_length, &err2);
        int32_t pending = ucnv_fromUCountPending(converter.get(), &err2);
        int64_t unit_pos = (source - units.data()) - invalid_length - pending;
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
        throw_encode_error(name, text[std::min(index, text.size() - 1)], index);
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
  if (c.kind != Kind::kIcu) {
    std::string out(c.native_size(text), '\0');
    c.native_write(text, out.data());
    return out;
  }
  std::string out;
  out.reserve(text.size() * 2);
  c.icu_encode(text, [&out](const char* p, size_t n) { out.append(p, n); });
  return out;
}

uint64_t Codec::encoded_size(std::u32string_view text) const {
  const Impl& c = *impl_;
  if (c.kind != Kind::kIcu) return c.native_size(text);
  uint64_t size = 0;
  c.icu_encode(text, [&size](const char*, size_t n) { size += n; });
  return size;
}

struct Decoder::Impl {
  std::string name;
  Kind kind;
  Mark mark;
  std::shared_ptr<const Gb2312Table> gb2312;
  ConverterPtr converter;     // ICU codecs
  std::vector<UChar> units;   // ICU codecs: output buffer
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
  if (c.kind == Kind::kIcu) {
    impl_->converter = open_converter(c.icu_name);
    UErrorCode err = U_ZERO_ERROR;
    ucnv_setToUCallBack(impl_->converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr,
                        &err);
    impl_->units.resize(1 << 16);
  }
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
  // Every byte gives at most one character, and so does a completed carry.
  const size_t old_size = out.size();
  out.resize(old_size + carry.size() + bytes.size());
  char32_t* o = out.data() + old_size;
  auto u = [](const char* p) { return reinterpret_cast<const unsigned char*>(p); };
  if (!carry.empty()) {
    // Complete the cut sequence with the first bytes of this block (no sequence is longer than
    // four bytes), then go on in the block itself.
    const size_t take = std::min<size_t>(bytes.size(), 4);
    std::string joined = carry;
    joined.append(bytes.substr(0, take));
    const bool joined_final = final && take == bytes.size();
    const unsigned char* start = u(joined.data());
    size_t used = decode_native(start, start + joined.size(), joined_final, o, offset) - start;
    if (used < carry.size()) {
      // Still cut short, so the whole block went into it.
      carry = std::move(joined);
      out.resize(o - out.data());
      return;
    }
    bytes.remove_prefix(used - carry.size());
    offset += used;
    carry.clear();
  }
  const unsigned char* start = u(bytes.data());
  const unsigned char* end = start + bytes.size();
  const unsigned char* stop = decode_native(start, end, final, o, offset);
  carry.assign(reinterpret_cast<const char*>(stop), end - stop);
  offset += stop - start;
  out.resize(o - out.data());
}

void Decoder::Impl::append_units(const UChar* s, const UChar* e, std::u32string& out) {
  const size_t old_size = out.size();
  out.resize(old_size + (e - s) + 1);
  char32_t* o = out.data() + old_size;
  for (; s < e; ++s) {
    char16_t u = *s;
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
  out.resize(o - out.data());
}

void Decoder::Impl::decode_icu(std::string_view bytes, std::u32string& out, bool final) {
  const char* source = bytes.data();
  const char* source_end = source + bytes.size();
  for (;;) {
    UChar* target = units.data();
    UErrorCode err = U_ZERO_ERROR;
    ucnv_toUnicode(converter.get(), &target, units.data() + units.size(), &source, source_end,
                   nullptr, final, &err);
    append_units(units.data(), target, out);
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
  if (!d.mark_done) {
    const size_t need = written_mark(d.mark).size();
    const size_t take = std::min(need - d.head.size(), block.size());
    d.head.append(block.substr(0, take));
    block.remove_prefix(take);
    if (d.head.size() < need) return;
    d.take_mark(out);
  }
  d.decode(block, out, false);
  translate_newlines(out, from, d.last_cr);
}

void Decoder::finish(std::u32string& out) {
  Impl& d = *impl_;
  const size_t from = out.size();
  if (!d.mark_done) d.take_mark(out);
  d.decode({}, out, true);
  translate_newlines(out, from, d.last_cr);
}

}  // namespace karvelin
