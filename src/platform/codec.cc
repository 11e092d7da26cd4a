#include "platform/codec.h"

#include <cstdio>

#include "platform/codec_internal.h"
#include "platform/errors.h"

namespace karvelin {
namespace codec_internal {
namespace {

struct TableEntry {
  std::string_view name;  // lower case
  Kind kind;
  Mark mark;
  const char* icu_name;  // for Kind::kDbcs and Kind::kIcu
};

// The closed codec table. Besides the candidate names of the encoding choice it holds every name
// ICU's charset detector reports but ISO-2022-CN and the IBM420/IBM424 names. The detector never
// passes the IBM names on. ISO-2022-CN names no codec on purpose, like EUC-TW and the two unusual
// UCS-4 byte orders: a failed lookup is how the encoding choice passes over such a report and
// goes on to its next candidate.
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
  for (const codec_internal::TableEntry& entry : codec_internal::kTable) {
    if (entry.name != lower) continue;
    const Family& family = codec_internal::family_of(entry.kind);
    auto impl = std::make_unique<Impl>(
        Impl{CodecInfo{std::string(name), entry.kind, entry.mark, entry.icu_name}, &family});
    family.prepare(impl->info);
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

}  // namespace karvelin
