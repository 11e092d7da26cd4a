// What the codec families share behind codec.h: the kinds of codec, the one interface every
// family implements, error reporting, ICU's converters and the loop shapes of the hand-written
// encoders. Only the codec_*.cc files include it.
#ifndef KARVELIN_PLATFORM_CODEC_INTERNAL_H_
#define KARVELIN_PLATFORM_CODEC_INTERNAL_H_

#include <unicode/ucnv.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/codec.h"
#include "platform/utf8.h"

namespace karvelin::codec_internal {

// Which code serves a codec; family_of() maps each kind to its family.
enum class Kind {
  kUtf8,
  kUtf16Le,
  kUtf16Be,
  kUtf32Le,
  kUtf32Be,
  kLatin1,
  kAscii,
  kGb2312,
  kDbcs,  // GBK, GB 18030, Big5: tables for their one- and two-byte characters, ICU for the rest
  kIcu
};

// A byte-order mark that the codec consumes when decoding and writes when encoding.
enum class Mark { kNone, kUtf8, kUtf16, kUtf32 };

inline constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
inline constexpr std::string_view kUtf16LeMark = "\xFF\xFE";
inline constexpr std::string_view kUtf16BeMark = "\xFE\xFF";
inline constexpr std::string_view kUtf32LeMark{"\xFF\xFE\x00\x00", 4};
inline constexpr std::string_view kUtf32BeMark{"\x00\x00\xFE\xFF", 4};

// The mark a marked codec writes: little-endian for the UTF-16 and UTF-32 ones.
std::string_view written_mark(Mark mark);

// Which of the tables that codec_dbcs.cc reads out of ICU a double-byte codec decodes and encodes
// with; each is built once, on first use.
enum class DbcsTables { kNone, kGbk, kGb18030, kBig5 };

class UndefinedBytes;  // codec_single_byte.h

// A codec as the table describes it.
struct CodecInfo {
  std::string name;  // as it was looked up
  Kind kind;
  Mark mark;
  const char* icu_name;    // for Kind::kDbcs and Kind::kIcu, else null
  DbcsTables dbcs_tables;  // for Kind::kDbcs, else kNone
  bool four_byte;          // for Kind::kDbcs: a lead byte and 30..39 begin a four-byte sequence
  const UndefinedBytes* undefined;  // for Kind::kIcu: a code page's undefined bytes, or null
};

// ---- errors ------------------------------------------------------------------------------------

[[noreturn]] void throw_decode_error(const std::string& codec, std::string_view bytes,
                                     uint64_t offset, const char* why);
[[noreturn]] void throw_encode_error(const std::string& codec, char32_t c, size_t index);

inline constexpr const char* kCutShort = "incomplete sequence at end of input";

// Where a decoding error is reported: the codec's name and the offset of `origin` in the input.
struct ErrorPlace {
  const std::string& codec;
  uint64_t base;
  const unsigned char* origin;

  uint64_t offset_of(const unsigned char* at) const {
    return base + static_cast<uint64_t>(at - origin);
  }

  [[noreturn]] void fail(const unsigned char* at, size_t n, const char* why) const {
    throw_decode_error(codec, std::string_view(reinterpret_cast<const char*>(at), n), offset_of(at),
                       why);
  }
};

// ---- the interface of a family -----------------------------------------------------------------

// One input's decoding in one codec, driven by the Decoder, which takes off the mark and
// translates line ends.
class BlockDecoder {
 public:
  virtual ~BlockDecoder() = default;
  // Decodes `bytes`, which start at `offset` in the whole input, and appends their characters to
  // `out`. A sequence that the end of `bytes` cuts short is kept for the next call, unless
  // `final`. Throws DecodeError for invalid input and, when `final`, for a sequence cut short.
  virtual void decode(std::string_view bytes, uint64_t offset, std::u32string& out, bool final) = 0;
  // Whether bytes kept back from earlier calls may still give a CR.
  virtual bool holds_cr() const = 0;
};

// The decoder of the families whose sequences are known from their first bytes. It keeps a
// sequence cut short by the end of a block and hands decode_run() the input in pieces.
class SequenceDecoder : public BlockDecoder {
 public:
  void decode(std::string_view bytes, uint64_t offset, std::u32string& out, bool final) final;
  bool holds_cr() const final;

 protected:
  explicit SequenceDecoder(std::string name);
  // Decodes the complete sequences of [s, e) into `o` and returns where it stopped: at `e`, or,
  // unless `final`, at a sequence that `e` cuts short. Invalid input fails through `place`. No
  // byte gives more than one character.
  virtual const unsigned char* decode_run(const unsigned char* s, const unsigned char* e,
                                          bool final, char32_t*& o, const ErrorPlace& place) = 0;

 private:
  static constexpr size_t kChars = 1 << 14;
  std::string name_;
  std::string carry_;  // a sequence cut short by the end of a block
  std::unique_ptr<char32_t[]> chars_;
};

// The code of one family of codecs. Each family holds no state; a Codec points at one.
class Family {
 public:
  // Called by the lookup, so that a codec that cannot work fails there rather than later.
  virtual void prepare(const CodecInfo&) const {}
  // The bytes of `text`, mark first; throws EncodeError as Codec::encode() does.
  virtual std::string encode(const CodecInfo& codec, std::u32string_view text) const = 0;
  virtual uint64_t encoded_size(const CodecInfo& codec, std::u32string_view text) const = 0;
  virtual std::unique_ptr<BlockDecoder> decoder(const CodecInfo& codec) const = 0;
  // Whether each character is written on its own, whatever stands before it: then a text encoded
  // piece by piece gives the bytes of the whole (but for the mark). Not so for ICU's converters in
  // general, some of which carry state (ISO-2022's shifts) from one character to the next.
  virtual bool encodes_characters_alone() const { return false; }

 protected:
  ~Family() = default;
};

// The one dispatch by kind (codec.cc).
const Family& family_of(Kind kind);

// Each family's code (codec_unicode.cc, codec_gb2312.cc, codec_dbcs.cc, codec_icu.cc).
template <Kind K>
const Family& unicode_family();  // kUtf8 .. kAscii
const Family& gb2312_family();
const Family& dbcs_family();
const Family& icu_family();

// ---- ICU (codec_icu.cc) ------------------------------------------------------------------------

struct CloseConverter {
  void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using ConverterPtr = std::unique_ptr<UConverter, CloseConverter>;

// Throws UnknownEncoding when ICU has no such converter.
ConverterPtr open_converter(const char* icu_name);
// A converter whose decoding stops at the first sequence it cannot read.
ConverterPtr open_strict_decoder(const char* icu_name);
// A converter whose encoding stops at every character it cannot write.
ConverterPtr open_strict_encoder(const char* icu_name);

// Encodes `text`, which starts at index `base` of the caller's text, with a strict encoder;
// appends the bytes to `out` unless it is null, and returns their number. Throws EncodeError
// naming the character and its index in the caller's text.
uint64_t icu_encode(UConverter* converter, const std::string& codec, std::u32string_view text,
                    size_t base, std::string* out);

// `converter` failed with `err` while decoding, having read the input up to `read_end` (an
// offset in the whole input): throws the DecodeError naming the sequence it refused, which lies
// just before the bytes it holds back to read again.
[[noreturn]] void throw_icu_decode_error(UConverter* converter, UErrorCode err,
                                         const std::string& codec, uint64_t read_end);

// ---- the loops of the hand-written encoders --------------------------------------------------

// Encoding goes through a small buffer of this many characters, each of at most four bytes, whose
// bytes are appended to the string, which is thus written once (sizing the string first would
// fill it with zeros, then overwrite them).
inline constexpr size_t kEncodeChunk = 4096;

// `size` plus length(c) for every character of `text`; throws EncodeError for the first
// character for which lacks(c) holds. length() and lacks() are kept apart, and the loop has no
// early exit, so that the compiler can vectorise it; only text with a character the codec lacks
// is read again, to find the first one.
template <typename Length, typename Lacks>
uint64_t sum_lengths(const std::string& codec, std::u32string_view text, uint64_t size,
                     Length length, Lacks lacks) {
  // Blocks keep the 32-bit sums from overflowing.
  constexpr size_t kBlock = size_t{1} << 24;
  bool lacking = false;
  for (size_t start = 0; start < text.size(); start += kBlock) {
    const char32_t* p = text.data() + start;
    const size_t n = std::min(kBlock, text.size() - start);
    uint32_t sum = 0;
    uint32_t missing = 0;
    for (size_t i = 0; i < n; ++i) {
      sum += static_cast<uint32_t>(length(p[i]));
      missing |= static_cast<uint32_t>(lacks(p[i]));
    }
    size += sum;
    lacking |= missing != 0;
  }
  if (lacking) {
    for (size_t i = 0; i < text.size(); ++i) {
      if (lacks(text[i])) throw_encode_error(codec, text[i], i);
    }
  }
  return size;
}

// Appends the bytes of `text` to `out` a chunk at a time: write(s, e, o) writes the characters of
// [s, e) at `o`, leaves `s` where it stopped and returns the end of its bytes; it stops early only
// at a character it cannot write, which then fails.
template <typename Write>
void append_in_chunks(const std::string& codec, std::u32string_view text, std::string& out,
                      Write write) {
  char buffer[4 * kEncodeChunk + 4];
  for (size_t start = 0; start < text.size(); start += kEncodeChunk) {
    const char32_t* s = text.data() + start;
    const char32_t* e = s + std::min(kEncodeChunk, text.size() - start);
    char* o = write(s, e, buffer);
    if (s != e) throw_encode_error(codec, *s, static_cast<size_t>(s - text.data()));
    out.append(buffer, static_cast<size_t>(o - buffer));
  }
}

}  // namespace karvelin::codec_internal

namespace karvelin {

struct Codec::Impl {
  codec_internal::CodecInfo info;
  const codec_internal::Family* family;
};

}  // namespace karvelin

#endif  // KARVELIN_PLATFORM_CODEC_INTERNAL_H_
