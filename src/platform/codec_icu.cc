// ICU's converters: the plumbing every family that reads ICU's tables uses, and the codecs that
// ICU serves alone (the single-byte code pages, the Japanese and Korean ones). Those decode as a
// stream, with ICU keeping the bytes of a cut sequence, and encode through a strict converter.
#include <unicode/ucnv_err.h>
#include <unicode/utf16.h>

#include <algorithm>

#include "platform/codec_internal.h"
#include "platform/codec_single_byte.h"
#include "platform/errors.h"

namespace karvelin::codec_internal {
namespace {

// Every character the converter cannot map stops the conversion. ICU's own stop callback would let
// unmappable default-ignorable characters (U+FEFF, U+200B...) vanish without an error.
void strict_from_unicode(const void*, UConverterFromUnicodeArgs*, const UChar*, int32_t, UChar32,
                         UConverterCallbackReason, UErrorCode*) {}

const char* icu_decode_reason(UErrorCode err) {
  return err == U_TRUNCATED_CHAR_FOUND ? kCutShort
         : err == U_INVALID_CHAR_FOUND ? "no character for this sequence"
                                       : "invalid sequence";
}

}  // namespace

// Opening is cheap (ICU caches the tables; well under a microsecond), so every encode and every
// Decoder opens its own converter and a Codec keeps no mutable state.
ConverterPtr open_converter(const char* icu_name) {
  UErrorCode err = U_ZERO_ERROR;
  ConverterPtr converter(ucnv_open(icu_name, &err));
  if (U_FAILURE(err)) {
    throw UnknownEncoding(std::string("ICU cannot open the converter ") + icu_name + ": " +
                          u_errorName(err));
  }
  return converter;
}

ConverterPtr open_strict_decoder(const char* icu_name) {
  ConverterPtr converter = open_converter(icu_name);
  UErrorCode err = U_ZERO_ERROR;
  ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
  return converter;
}

ConverterPtr open_strict_encoder(const char* icu_name) {
  ConverterPtr converter = open_converter(icu_name);
  UErrorCode err = U_ZERO_ERROR;
  ucnv_setFromUCallBack(converter.get(), strict_from_unicode, nullptr, nullptr, nullptr, &err);
  return converter;
}

void throw_icu_decode_error(UConverter* converter, UErrorCode err, const std::string& codec,
                            uint64_t read_end) {
  char invalid[32];
  int8_t invalid_length = sizeof invalid;
  UErrorCode err2 = U_ZERO_ERROR;
  ucnv_getInvalidChars(converter, invalid, &invalid_length, &err2);
  const int32_t pending = ucnv_toUCountPending(converter, &err2);
  const uint64_t at = read_end - std::max(0, pending) - invalid_length;
  throw_decode_error(codec, std::string_view(invalid, std::max<int8_t>(invalid_length, 0)), at,
                     icu_decode_reason(err));
}

uint64_t icu_encode(UConverter* converter, const std::string& codec, std::u32string_view text,
                    size_t base, std::string* out) {
  uint64_t written = 0;
  UErrorCode err = U_ZERO_ERROR;
  // Buffers sized for the text at hand and left uninitialised: a split measures and then writes
  // thousands of short chapters.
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
      if (!is_scalar_value(c)) throw_encode_error(codec, c, base + i);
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
      const auto length = static_cast<size_t>(target - bytes.get());
      written += length;
      if (out != nullptr) out->append(bytes.get(), length);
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
        throw_encode_error(codec, text[std::min(index, text.size() - 1)], base + index);
      }
      if (U_FAILURE(err)) {
        throw EncodeError("codec \"" + codec + "\" failed: " + u_errorName(err));
      }
      break;
    }
  } while (i < text.size());
  return written;
}

namespace {

constexpr char kUnwritable[] = "a sequence this codec reads but cannot write back";

class IcuDecoder final : public BlockDecoder {
 public:
  explicit IcuDecoder(const CodecInfo& codec)
      : name_(codec.name),
        converter_(open_strict_decoder(codec.icu_name)),
        writer_(open_strict_encoder(codec.icu_name)),
        undefined_(codec.undefined),
        units_(std::make_unique_for_overwrite<UChar[]>(kUnits)),
        unit_offsets_(std::make_unique_for_overwrite<int32_t[]>(kUnits)),
        scratch_(std::make_unique_for_overwrite<char[]>(kUnits)),
        chars_(std::make_unique_for_overwrite<char32_t[]>(kChars)) {}

  void decode(std::string_view bytes, uint64_t offset, std::u32string& out, bool final) override;
  // ICU keeps the bytes it holds back to itself.
  bool holds_cr() const override { return true; }

 private:
  static constexpr size_t kUnits = 1 << 16;
  static constexpr size_t kChars = 1 << 14;

  void check_writable(const UChar* begin, const UChar* end, std::string_view read,
                      uint64_t read_offset, int32_t carried, bool final);
  void append_units(const UChar* s, const UChar* e, std::u32string& out);

  std::string name_;
  ConverterPtr converter_;
  // ICU reads some sequences through mappings it cannot write back (ISO-2022-JP's half-width
  // katakana set, EUC-JP's fallbacks to ¢ £ ¬ ¦...). A file read with them could never be split,
  // so what is read is checked against a strict encoder and such a sequence is refused like any
  // other the codec cannot decode.
  ConverterPtr writer_;
  // The single-byte code pages' bytes without a character, refused before ICU reads them.
  const UndefinedBytes* undefined_;
  std::unique_ptr<UChar[]> units_;           // ICU's output, kUnits of them
  std::unique_ptr<int32_t[]> unit_offsets_;  // the source offset of each unit, from ICU
  std::unique_ptr<char[]> scratch_;          // the writer's bytes, thrown away
  std::unique_ptr<char32_t[]> chars_;        // output buffer of kChars
  char16_t pending_high_ = 0;                // a high surrogate that ended the last output chunk
  std::string recent_;  // the last bytes before the current call, which ICU may hold
};

// The decoding entry point of the codecs that ICU serves alone.
void IcuDecoder::decode(std::string_view bytes, uint64_t offset, std::u32string& out, bool final) {
  if (const size_t at = undefined_ ? undefined_->find_in(bytes) : bytes.npos; at != bytes.npos) {
    throw_decode_error(name_, bytes.substr(at, 1), offset + at, kUndefinedByte);
  }
  const char* source = bytes.data();
  const char* source_end = source + bytes.size();
  for (;;) {
    UChar* target = units_.get();
    UErrorCode err = U_ZERO_ERROR;
    const char* call_source = source;
    UErrorCode count_err = U_ZERO_ERROR;
    const int32_t carried = ucnv_toUCountPending(converter_.get(), &count_err);
    ucnv_toUnicode(converter_.get(), &target, units_.get() + kUnits, &source, source_end,
                   unit_offsets_.get(), final, &err);
    const std::string_view read(call_source, static_cast<size_t>(source - call_source));
    check_writable(units_.get(), target, read,
                   offset + static_cast<uint64_t>(call_source - bytes.data()), carried,
                   final && err == U_ZERO_ERROR);
    // Keep the last bytes read: ICU may hold some of them into the next call.
    recent_.append(read);
    if (recent_.size() > 16) recent_.erase(0, recent_.size() - 16);
    append_units(units_.get(), target, out);
    if (err == U_BUFFER_OVERFLOW_ERROR) continue;
    if (U_FAILURE(err)) {
      throw_icu_decode_error(converter_.get(), err, name_,
                             offset + static_cast<uint64_t>(source - bytes.data()));
    }
    break;
  }
  if (final && pending_high_ != 0) {
    out.push_back(pending_high_);
    pending_high_ = 0;
  }
}

void IcuDecoder::append_units(const UChar* s, const UChar* e, std::u32string& out) {
  // Through a buffer, as the other families decode; a unit gives at most two characters (a high
  // surrogate left alone, then itself), but only one after the first.
  while (e - s > static_cast<ptrdiff_t>(kChars - 1)) {
    append_units(s, s + (kChars - 1), out);
    s += kChars - 1;
  }
  char32_t* const buffer = chars_.get();
  char32_t* o = buffer;
  for (; s < e; ++s) {
    char16_t u = *s;
    if (!U16_IS_SURROGATE(u) && pending_high_ == 0) {
      *o++ = u;
      continue;
    }
    if (pending_high_ != 0) {
      if (U16_IS_TRAIL(u)) {
        *o++ = U16_GET_SUPPLEMENTARY(pending_high_, u);
        pending_high_ = 0;
        continue;
      }
      *o++ = pending_high_;  // ICU never produces this; keep it rather than lose it
      pending_high_ = 0;
    }
    if (U16_IS_LEAD(u)) {
      pending_high_ = u;
    } else {
      *o++ = u;
    }
  }
  out.append(buffer, static_cast<size_t>(o - buffer));
}

// Throws when the units [begin, end), which ICU read from `read` (at `read_offset` in the whole
// input) after the `carried` bytes it held from before, hold a character the codec cannot write
// back.
void IcuDecoder::check_writable(const UChar* begin, const UChar* end, std::string_view read,
                                uint64_t read_offset, int32_t carried, bool final) {
  const UChar* source = begin;
  for (;;) {
    char* target = scratch_.get();
    UErrorCode err = U_ZERO_ERROR;
    ucnv_fromUnicode(writer_.get(), &target, scratch_.get() + kUnits, &source, end, nullptr, final,
                     &err);
    if (err == U_BUFFER_OVERFLOW_ERROR) continue;
    if (U_SUCCESS(err)) return;
    UChar invalid[8];
    int8_t invalid_length = sizeof invalid / sizeof invalid[0];
    UErrorCode err2 = U_ZERO_ERROR;
    ucnv_getInvalidUChars(writer_.get(), invalid, &invalid_length, &err2);
    // The error names the first byte of the sequence ICU read the character from, also when that
    // byte came in an earlier block and ICU still held it (its offset is then -1).
    const ptrdiff_t index = std::max<ptrdiff_t>(0, (source - begin) - invalid_length);
    const int32_t at = unit_offsets_[index];
    if (at >= 0 && static_cast<size_t>(at) < read.size()) {
      throw_decode_error(name_, read.substr(static_cast<size_t>(at), 1), read_offset + at,
                         kUnwritable);
    }
    const size_t held = std::min<size_t>(static_cast<size_t>(std::max(carried, 0)), recent_.size());
    throw_decode_error(name_, std::string_view(recent_).substr(recent_.size() - held, held > 0),
                       read_offset - held, kUnwritable);
  }
}

class IcuFamily final : public Family {
 public:
  void prepare(const CodecInfo& codec) const override { open_converter(codec.icu_name); }

  std::string encode(const CodecInfo& codec, std::u32string_view text) const override {
    std::string out;
    out.reserve(text.size() * 2);
    encode_to(codec, text, &out);
    return out;
  }

  uint64_t encoded_size(const CodecInfo& codec, std::u32string_view text) const override {
    return encode_to(codec, text, nullptr);
  }

  std::unique_ptr<BlockDecoder> decoder(const CodecInfo& codec) const override {
    return std::make_unique<IcuDecoder>(codec);
  }

 private:
  // The encoding entry point of the codecs that ICU serves alone: appends the bytes to `out`
  // (unless it is null) and returns their number. A single-byte code page also refuses the
  // characters ICU would write as bytes its standard table leaves undefined, after any earlier
  // character that ICU refuses itself.
  static uint64_t encode_to(const CodecInfo& codec, std::u32string_view text, std::string* out) {
    ConverterPtr converter = open_strict_encoder(codec.icu_name);
    const size_t undefined = codec.undefined ? codec.undefined->find_in(text) : text.npos;
    const uint64_t size =
        icu_encode(converter.get(), codec.name, text.substr(0, undefined), 0, out);
    if (undefined != text.npos) throw_encode_error(codec.name, text[undefined], undefined);
    return size;
  }
};

}  // namespace

const Family& icu_family() {
  static const IcuFamily family;
  return family;
}

}  // namespace karvelin::codec_internal
