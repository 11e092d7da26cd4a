#include "platform/codec.h"

#include <array>
#include <cstdio>
#include <span>
#include <utility>

#include "platform/codec_internal.h"
#include "platform/codec_single_byte.h"
#include "platform/errors.h"

namespace karvelin {
namespace codec_internal {
namespace {

struct TableEntry {
  std::string_view name;  // lower case
  Kind kind;
  Mark mark;
  const char* icu_name;                // for Kind::kDbcs and Kind::kIcu
  DbcsTables dbcs_tables;              // for Kind::kDbcs
  bool four_byte;                      // for Kind::kDbcs
  std::span<const ByteRun> undefined;  // for the single-byte code pages of Kind::kIcu
};

// The codecs whose code is this program's own.
constexpr TableEntry own(std::string_view name, Kind kind, Mark mark = Mark::kNone) {
  return {name, kind, mark, nullptr, DbcsTables::kNone, false, {}};
}

// GB 18030 has four-byte sequences besides: a lead byte, 30..39, a lead byte, 30..39.
constexpr bool kFourByte = true;

constexpr TableEntry dbcs(std::string_view name, const char* icu_name, DbcsTables tables,
                          bool four_byte = false) {
  return {name, Kind::kDbcs, Mark::kNone, icu_name, tables, four_byte, {}};
}

// The codecs that ICU serves alone. A single-byte code page comes with the bytes its standard table
// leaves undefined, which ICU's converter may read all the same and the codec refuses.
constexpr TableEntry icu(std::string_view name, const char* icu_name,
                         std::span<const ByteRun> undefined = {}) {
  return {name, Kind::kIcu, Mark::kNone, icu_name, DbcsTables::kNone, false, undefined};
}

// The undefined bytes of the single-byte code pages, from the Unicode Consortium's mapping tables
// (the ISO 8859 parts and Microsoft's code pages, as published there), which glibc's iconv
// follows too. ISO-8859-2, -5, -9, windows-1256 and KOI8-R define all 256 bytes.
constexpr ByteRun kIso8859_6[] = {{0xA1, 0xA3}, {0xA5, 0xAB}, {0xAE, 0xBA}, {0xBC, 0xBE},
                                  {0xC0, 0xC0}, {0xDB, 0xDF}, {0xF3, 0xFF}};
constexpr ByteRun kIso8859_7[] = {{0xAE, 0xAE}, {0xD2, 0xD2}, {0xFF, 0xFF}};
// ISO-8859-8-I has the same characters; the I only says that the text is in logical order.
constexpr ByteRun kIso8859_8[] = {{0xA1, 0xA1}, {0xBF, 0xDE}, {0xFB, 0xFC}, {0xFF, 0xFF}};
constexpr ByteRun kWindows1250[] = {
    {0x81, 0x81}, {0x83, 0x83}, {0x88, 0x88}, {0x90, 0x90}, {0x98, 0x98}};
constexpr ByteRun kWindows1251[] = {{0x98, 0x98}};
constexpr ByteRun kWindows1252[] = {{0x81, 0x81}, {0x8D, 0x8D}, {0x8F, 0x90}, {0x9D, 0x9D}};
constexpr ByteRun kWindows1253[] = {{0x81, 0x81}, {0x88, 0x88}, {0x8A, 0x8A}, {0x8C, 0x90},
                                    {0x98, 0x98}, {0x9A, 0x9A}, {0x9C, 0x9F}, {0xAA, 0xAA},
                                    {0xD2, 0xD2}, {0xFF, 0xFF}};
constexpr ByteRun kWindows1254[] = {{0x81, 0x81}, {0x8D, 0x90}, {0x9D, 0x9E}};
constexpr ByteRun kWindows1255[] = {{0x81, 0x81}, {0x8A, 0x8A}, {0x8C, 0x90},
                                    {0x9A, 0x9A}, {0x9C, 0x9F}, {0xCA, 0xCA},
                                    {0xD9, 0xDF}, {0xFB, 0xFC}, {0xFF, 0xFF}};

// The closed codec table: everything that tells one codec from another is here, so that the
// families decide nothing by a codec's name. Besides the candidate names of the encoding choice
// it holds every name ICU's charset detector reports but ISO-2022-CN and the IBM420/IBM424 names.
// The detector never passes the IBM names on. ISO-2022-CN names no codec on purpose, like EUC-TW
// and the two unusual UCS-4 byte orders: a failed lookup is how the encoding choice passes over
// such a report and goes on to its next candidate.
constexpr TableEntry kTable[] = {
    own("utf-8", Kind::kUtf8),
    own("utf-8-sig", Kind::kUtf8, Mark::kUtf8),
    own("utf-16", Kind::kUtf16Le, Mark::kUtf16),
    own("utf-16le", Kind::kUtf16Le),
    own("utf-16be", Kind::kUtf16Be),
    own("utf-32", Kind::kUtf32Le, Mark::kUtf32),
    own("utf-32le", Kind::kUtf32Le),
    own("utf-32be", Kind::kUtf32Be),
    own("latin1", Kind::kLatin1),
    own("iso-8859-1", Kind::kLatin1),
    own("ascii", Kind::kAscii),
    own("gb2312", Kind::kGb2312),
    dbcs("gbk", "GBK", DbcsTables::kGbk),
    dbcs("gb18030", "GB18030", DbcsTables::kGb18030, kFourByte),
    dbcs("big5", "Big5", DbcsTables::kBig5),
    icu("iso-8859-2", "ISO-8859-2"),
    icu("iso-8859-5", "ISO-8859-5"),
    icu("iso-8859-6", "ISO-8859-6", kIso8859_6),
    icu("iso-8859-7", "ISO-8859-7", kIso8859_7),
    icu("iso-8859-8", "ISO-8859-8", kIso8859_8),
    icu("iso-8859-8-i", "ISO-8859-8-I", kIso8859_8),
    icu("iso-8859-9", "ISO-8859-9"),
    icu("windows-1250", "windows-1250", kWindows1250),
    icu("windows-1251", "windows-1251", kWindows1251),
    icu("windows-1252", "windows-1252", kWindows1252),
    icu("windows-1253", "windows-1253", kWindows1253),
    icu("windows-1254", "windows-1254", kWindows1254),
    icu("windows-1255", "windows-1255", kWindows1255),
    icu("windows-1256", "windows-1256"),
    icu("koi8-r", "KOI8-R"),
    icu("shift_jis", "Shift_JIS"),
    icu("euc-jp", "EUC-JP"),
    icu("euc-kr", "EUC-KR"),
    icu("iso-2022-jp", "ISO-2022-JP"),
    icu("iso-2022-kr", "ISO-2022-KR"),
};
constexpr size_t kTableSize = std::size(kTable);

// The undefined bytes of entry I, or null when it lists none. Each is built when its codec is first
// looked up and never changed after: what it holds follows from the table and ICU's data. One at a
// time, so that a run pays only for the code page it reads (opening the other converters would
// cost it about half a millisecond).
template <size_t I>
const UndefinedBytes* undefined_bytes() {
  if constexpr (kTable[I].undefined.empty()) {
    return nullptr;
  } else {
    static const UndefinedBytes undefined(kTable[I].icu_name, kTable[I].undefined);
    return &undefined;
  }
}

template <size_t... I>
constexpr auto undefined_bytes_of(std::index_sequence<I...>) {
  return std::array<const UndefinedBytes* (*)(), sizeof...(I)>{&undefined_bytes<I>...};
}
constexpr auto kUndefinedBytes = undefined_bytes_of(std::make_index_sequence<kTableSize>{});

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

}  // namespace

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

void throw_decode_error(const std::string& codec, std::string_view bytes, uint64_t offset,
                        const char* why) {
  throw DecodeError("codec \"" + codec + "\" cannot decode " +
                    (bytes.size() == 1 ? "byte " : "bytes ") + hex_bytes(bytes) + " at offset " +
                    std::to_string(offset) + ": " + why);
}

void throw_encode_error(const std::string& codec, char32_t c, size_t index) {
  throw EncodeError("codec \"" + codec + "\" cannot encode character " + code_point_name(c) +
                    " at index " + std::to_string(index));
}

const Family& family_of(Kind kind) {
  switch (kind) {
    case Kind::kUtf8:
      return unicode_family<Kind::kUtf8>();
    case Kind::kUtf16Le:
      return unicode_family<Kind::kUtf16Le>();
    case Kind::kUtf16Be:
      return unicode_family<Kind::kUtf16Be>();
    case Kind::kUtf32Le:
      return unicode_family<Kind::kUtf32Le>();
    case Kind::kUtf32Be:
      return unicode_family<Kind::kUtf32Be>();
    case Kind::kLatin1:
      return unicode_family<Kind::kLatin1>();
    case Kind::kAscii:
      return unicode_family<Kind::kAscii>();
    case Kind::kGb2312:
      return gb2312_family();
    case Kind::kDbcs:
      return dbcs_family();
    case Kind::kIcu:
      break;
  }
  return icu_family();
}

}  // namespace codec_internal

using codec_internal::CodecInfo;
using codec_internal::Family;

Codec::Codec(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Codec::Codec(Codec&&) noexcept = default;
Codec& Codec::operator=(Codec&&) noexcept = default;
Codec::~Codec() = default;

Codec Codec::lookup(std::string_view name) {
  std::string lower(name);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  for (size_t i = 0; i < codec_internal::kTableSize; ++i) {
    const codec_internal::TableEntry& entry = codec_internal::kTable[i];
    if (entry.name != lower) continue;
    const Family& family = codec_internal::family_of(entry.kind);
    auto impl = std::make_unique<Impl>(
        Impl{CodecInfo{std::string(name), entry.kind, entry.mark, entry.icu_name, entry.dbcs_tables,
                       entry.four_byte, nullptr},
             &family});
    family.prepare(impl->info);
    // Only now: building them opens the converter, whose absence prepare() has just reported.
    impl->info.undefined = codec_internal::kUndefinedBytes[i]();
    return Codec(std::move(impl));
  }
  throw UnknownEncoding("unknown encoding: " + std::string(name));
}

const std::string& Codec::name() const { return impl_->info.name; }

std::string Codec::encode(std::u32string_view text) const {
  return impl_->family->encode(impl_->info, text);
}

uint64_t Codec::encoded_size(std::u32string_view text) const {
  return impl_->family->encoded_size(impl_->info, text);
}

void Codec::encode_in_pieces(std::u32string_view text, size_t piece_chars,
                             const std::function<void(std::string_view)>& write) const {
  const Family& family = *impl_->family;
  if (!family.encodes_characters_alone() || text.size() <= piece_chars || piece_chars == 0) {
    write(encode(text));
    return;
  }
  // Every piece is encoded whole, mark and all; the mark is written once, before the first.
  const size_t mark = family.encode(impl_->info, U"").size();
  for (size_t at = 0; at < text.size(); at += piece_chars) {
    std::string bytes;
    try {
      bytes = family.encode(impl_->info, text.substr(at, piece_chars));
    } catch (const EncodeError&) {
      // The error names a character by its index in the piece, and a family may look for some
      // faults (a surrogate) in the whole text before others: encoding the whole text fails as
      // encode() does. Only a text that cannot be written comes here.
      (void)family.encode(impl_->info, text);
      throw;
    }
    write(std::string_view(bytes).substr(at == 0 ? 0 : mark));
  }
}

}  // namespace karvelin
