// Codecs: every name the program may meet, decoding random bytes in random blocks and encoding
// random text.
//
// Input layout: byte 0 picks the codec, byte 1 holds the mode (bits 0-1), whether the name's
// letters are mixed in case (bit 2) and the seed of the block sizes (bits 3-7); the rest is the
// payload.
//
// Checked:
// - every name resolves, whatever its case; the names the detector may report but no codec
//   serves are an UnknownEncoding;
// - decoding fails only with DecodeError, and the same way whether the bytes come in one block
//   or in many (a sequence, a byte-order mark or a CR LF pair cut by a block end included);
// - decoded text holds no CR;
// - decoded text encodes again to bytes that
//   decode to the same text, and encoded_size and encoding in pieces agree with encode;
// - text that encodes decodes back to itself, line ends translated;
// - decoding agrees with ICU's own converter of the same codec driven over the whole input (the
//   mark a marked codec consumes taken off first), for every codec but gb2312, which keeps to
//   the cells of the standard and so leaves ICU's table on purpose; where the codec refuses what
//   ICU reads (a sequence it could not write back, a byte a single-byte code page leaves
//   undefined), ICU's reading must fail to encode.
#include <unicode/ucnv.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "platform/codec.h"
#include "platform/codec_single_byte.h"
#include "platform/errors.h"

namespace karvelin::fuzz {
namespace {

// The candidate names of the encoding choice, the detector's names, and other spellings of the
// same codecs.
constexpr std::array<std::string_view, 41> kNames = {
    "utf-8",        "utf-8-sig",    "gbk",          "gb18030",      "gb2312",       "big5",
    "utf-16",       "utf-16le",     "utf-16be",     "latin1",       "UTF-8",        "UTF-8-SIG",
    "UTF-16",       "UTF-16BE",     "UTF-16LE",     "UTF-32",       "UTF-32BE",     "UTF-32LE",
    "ISO-8859-1",   "ISO-8859-2",   "ISO-8859-5",   "ISO-8859-6",   "ISO-8859-7",   "ISO-8859-8",
    "ISO-8859-9",   "windows-1250", "windows-1251", "windows-1252", "windows-1253", "windows-1254",
    "windows-1255", "windows-1256", "KOI8-R",       "Shift_JIS",    "GB18030",      "EUC-JP",
    "EUC-KR",       "Big5",         "ISO-2022-JP",  "ISO-2022-KR",  "ascii",
};
static_assert(kNames.size() == 41);

// Names the detector may report that no codec serves.
constexpr std::array<std::string_view, 4> kUnserved = {
    "EUC-TW", "ISO-2022-CN", "X-ISO-10646-UCS-4-3412", "X-ISO-10646-UCS-4-2143"};

std::string lower_case(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return out;
}

// Block sizes from a seed: mostly tiny (0 feeds an empty block), now and then a larger one.
class BlockSizes {
 public:
  explicit BlockSizes(uint32_t seed) : state_(seed * 2654435761u + 1) {}
  size_t next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    uint32_t r = state_ % 16;
    return r < 9 ? r : r < 14 ? 1 + state_ % 5 : 64;
  }

 private:
  uint32_t state_;
};

struct Decoded {
  std::optional<std::u32string> text;  // nothing when decoding failed
  std::string error;                   // DecodeError's message
};

// Decodes `bytes` in one block (seed 0) or in blocks from the seed.
Decoded decode(const Codec& codec, std::string_view bytes, std::optional<uint32_t> seed) {
  Decoded result;
  std::u32string out;
  try {
    Decoder decoder(codec);
    if (!seed) {
      decoder.feed(bytes, out);
    } else {
      BlockSizes sizes(*seed);
      size_t pos = 0;
      while (pos < bytes.size()) {
        size_t n = std::min(sizes.next(), bytes.size() - pos);
        decoder.feed(bytes.substr(pos, n), out);
        pos += n;
      }
    }
    decoder.finish(out);
    result.text = std::move(out);
  } catch (const DecodeError& e) {
    result.error = e.what();
  }
  return result;
}

// What a decoder makes of text written with `text`: CR LF and lone CR become LF.
std::u32string translate_newlines(std::u32string_view text) {
  std::u32string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == U'\r') {
      out += U'\n';
      if (i + 1 < text.size() && text[i + 1] == U'\n') ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

// encode and encoded_size must agree: both give the same size, or both throw EncodeError.
std::optional<std::string> encode_checked(const Codec& codec, std::u32string_view text,
                                          const std::string& what) {
  std::optional<std::string> bytes;
  std::string encode_error;
  try {
    bytes = codec.encode(text);
  } catch (const EncodeError& e) {
    encode_error = e.what();
  }
  std::optional<uint64_t> size;
  try {
    size = codec.encoded_size(text);
  } catch (const EncodeError&) {
  }
  FUZZ_CHECK(bytes.has_value() == size.has_value(),
             what + ": encode and encoded_size disagree on failing; encode: " +
                 (bytes ? "bytes" : encode_error));
  if (bytes) {
    FUZZ_CHECK(bytes->size() == *size, what + ": encoded_size " + std::to_string(*size) +
                                           " but encode gave " + std::to_string(bytes->size()));
  }
  // Encoding in pieces gives the same bytes, or fails with the same message.
  for (size_t piece : {size_t{1}, text.size() / 3 + 1}) {
    std::string joined;
    std::string pieces_error;
    try {
      codec.encode_in_pieces(text, piece, [&](std::string_view b) { joined += b; });
    } catch (const EncodeError& e) {
      pieces_error = e.what();
    }
    const std::string at = what + ": in pieces of " + std::to_string(piece);
    if (bytes) {
      FUZZ_CHECK(pieces_error.empty() && joined == *bytes, at + ": not the bytes of encode");
    } else {
      FUZZ_CHECK(pieces_error == encode_error,
                 at + ": \"" + pieces_error + "\", encode: \"" + encode_error + "\"");
    }
  }
  return bytes;
}

// How ICU's converters read what the codec `name` reads: the converter, and how many leading
// bytes (a byte-order mark the codec consumes) to leave out first. Nothing for gb2312, which keeps
// to the cells of the standard and so leaves ICU's EUC-CN table on purpose.
struct IcuReading {
  const char* converter;
  size_t skip;
};
std::optional<IcuReading> icu_reading(std::string_view name, std::string_view bytes) {
  using namespace std::string_view_literals;
  std::string lower = lower_case(name);
  if (lower == "gb2312") return std::nullopt;
  if (lower == "utf-8-sig")
    return IcuReading{"UTF-8", bytes.starts_with("\xEF\xBB\xBF"sv) ? 3u : 0u};
  if (lower == "utf-16") {
    if (bytes.starts_with("\xFE\xFF"sv)) return IcuReading{"UTF-16BE", 2};
    return IcuReading{"UTF-16LE", bytes.starts_with("\xFF\xFE"sv) ? 2u : 0u};
  }
  if (lower == "utf-32") {
    if (bytes.starts_with("\x00\x00\xFE\xFF"sv)) return IcuReading{"UTF-32BE", 4};
    return IcuReading{"UTF-32LE", bytes.starts_with("\xFF\xFE\x00\x00"sv) ? 4u : 0u};
  }
  if (lower == "latin1") return IcuReading{"ISO-8859-1", 0};
  if (lower == "ascii") return IcuReading{"US-ASCII", 0};
  for (std::string_view known : kNames) {
    // ICU knows every other name as it is spelled in the table (which ends each with a NUL).
    if (lower_case(known) == lower) return IcuReading{known.data(), 0};
  }
  return std::nullopt;
}

// `bytes` decoded by ICU's converter in one call, strictly, or nothing when ICU refuses them.
std::optional<std::u32string> icu_decode(const char* converter_name, std::string_view bytes) {
  UErrorCode err = U_ZERO_ERROR;
  std::unique_ptr<UConverter, void (*)(UConverter*)> converter(ucnv_open(converter_name, &err),
                                                               ucnv_close);
  FUZZ_CHECK(U_SUCCESS(err), std::string("ICU cannot open ") + converter_name);
  ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
  std::u16string units(2 * bytes.size() + 16, u'\0');
  UChar* target = units.data();
  const char* source = bytes.data();
  ucnv_toUnicode(converter.get(), &target, target + units.size(), &source,
                 bytes.data() + bytes.size(), nullptr, true, &err);
  if (U_FAILURE(err)) return std::nullopt;
  units.resize(static_cast<size_t>(target - units.data()));
  std::u32string text;
  for (size_t i = 0; i < units.size(); ++i) {
    char16_t u = units[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
        units[i + 1] <= 0xDFFF) {
      text += static_cast<char32_t>(0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00));
      ++i;
    } else {
      text += u;
    }
  }
  return text;
}

void check_decoding(const Codec& codec, std::string_view bytes, uint32_t seed) {
  std::string what =
      "codec " + codec.name() + ", bytes \"" + escaped(bytes) + "\", seed " + std::to_string(seed);
  Decoded whole = decode(codec, bytes, std::nullopt);
  Decoded blocks = decode(codec, bytes, seed);
  FUZZ_CHECK(whole.text.has_value() == blocks.text.has_value(),
             what + ": whole " + (whole.text ? "decodes" : whole.error) + ", in blocks " +
                 (blocks.text ? "decodes" : blocks.error));
  if (std::optional<IcuReading> reading = icu_reading(codec.name(), bytes)) {
    const char* icu_name = reading->converter;
    std::optional<std::u32string> icu = icu_decode(icu_name, bytes.substr(reading->skip));
    // Where ICU reads a sequence through a mapping the codec cannot write back, or reads a byte
    // that the codec's table leaves undefined, the codec refuses the bytes: ICU's text must then
    // indeed fail to encode.
    const bool refused_on_purpose =
        whole.error.find("cannot write back") != std::string::npos ||
        whole.error.find(codec_internal::kUndefinedByte) != std::string::npos;
    if (icu && !whole.text && refused_on_purpose) {
      bool encodes = true;
      try {
        codec.encode(translate_newlines(*icu));
      } catch (const EncodeError&) {
        encodes = false;
      }
      FUZZ_CHECK(!encodes, what + ": refused, but ICU's reading " + code_points(*icu) + " encodes");
      icu.reset();
    }
    FUZZ_CHECK(icu.has_value() == whole.text.has_value(),
               what + ": ICU's " + icu_name + (icu ? " decodes it" : " refuses it") +
                   (whole.text ? "; the codec decodes it" : "; the codec: " + whole.error));
    if (icu && whole.text) {
      std::u32string want = translate_newlines(*icu);
      FUZZ_CHECK(*whole.text == want,
                 what + ": " + code_points(*whole.text) + ", ICU reads " + code_points(want));
    }
  }
  if (!whole.text) {
    FUZZ_CHECK(whole.error == blocks.error,
               what + ": errors differ: \"" + whole.error + "\" vs \"" + blocks.error + "\"");
    return;
  }
  const std::u32string& text = *whole.text;
  FUZZ_CHECK(text == *blocks.text,
             what + ": whole " + code_points(text) + " vs blocks " + code_points(*blocks.text));
  FUZZ_CHECK(text.find(U'\r') == std::u32string::npos, what + ": CR in " + code_points(text));

  std::optional<std::string> again = encode_checked(codec, text, what);
  FUZZ_CHECK(again.has_value(),
             what + ": decoded text " + code_points(text) + " does not encode again");
  Decoded back = decode(codec, *again, seed);
  FUZZ_CHECK(back.text.has_value(),
             what + ": re-encoded bytes \"" + escaped(*again) + "\" do not decode: " + back.error);
  FUZZ_CHECK(*back.text == text,
             what + ": round trip gave " + code_points(*back.text) + " for " + code_points(text));
}

// Text from the payload, three bytes a character, drawn from ASCII (line ends included), the
// BMP, the CJK block or anywhere below U+110000 (surrogates included).
std::u32string text_from(std::string_view payload) {
  std::u32string text;
  for (size_t i = 0; i + 3 <= payload.size(); i += 3) {
    auto b0 = static_cast<unsigned char>(payload[i]);
    auto b1 = static_cast<unsigned char>(payload[i + 1]);
    auto b2 = static_cast<unsigned char>(payload[i + 2]);
    uint32_t low = (b1 << 8) | b2;
    switch (b0 & 3) {
      case 0:
        text += static_cast<char32_t>(b1 & 0x7F);
        break;
      case 1:
        text += static_cast<char32_t>(low);
        break;
      case 2:
        text += static_cast<char32_t>(0x4E00 + low % 0x5200);
        break;
      default:
        text += static_cast<char32_t>((((b0 >> 2) << 16) | low) % 0x110000);
        break;
    }
  }
  return text;
}

void check_encoding(const Codec& codec, std::string_view payload, uint32_t seed) {
  std::u32string text = text_from(payload);
  std::string what = "codec " + codec.name() + ", text " + code_points(text);
  std::optional<std::string> bytes = encode_checked(codec, text, what);
  if (!bytes) return;
  Decoded back = decode(codec, *bytes, seed);
  FUZZ_CHECK(back.text.has_value(),
             what + ": encoded bytes \"" + escaped(*bytes) + "\" do not decode: " + back.error);
  std::u32string want = translate_newlines(text);
  FUZZ_CHECK(*back.text == want, what + ": decoded back as " + code_points(*back.text));
}

void check_lookup(std::string_view name) {
  try {
    Codec codec = Codec::lookup(name);
    FUZZ_CHECK(codec.name() == name,
               "lookup(\"" + escaped(name) + "\") names itself \"" + escaped(codec.name()) + "\"");
  } catch (const UnknownEncoding&) {
  }
}

std::string mixed_case(std::string_view name, uint32_t seed) {
  std::string out(name);
  for (size_t i = 0; i < out.size(); ++i) {
    char& c = out[i];
    bool flip = ((seed + i * 7) % 3) == 0;
    if (flip && c >= 'a' && c <= 'z')
      c = static_cast<char>(c - 'a' + 'A');
    else if (flip && c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace
}  // namespace karvelin::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace karvelin;
  using namespace karvelin::fuzz;
  if (size < 2) {
    for (std::string_view name : kUnserved) {
      bool refused = false;
      try {
        Codec::lookup(name);
      } catch (const UnknownEncoding&) {
        refused = true;
      }
      FUZZ_CHECK(refused, std::string(name) + " should name no codec");
    }
    return 0;
  }
  std::string_view payload(reinterpret_cast<const char*>(data) + 2, size - 2);
  unsigned mode = data[1] & 3;
  uint32_t seed = data[1] >> 3;
  if (mode == 3) {
    check_lookup(payload);
    return 0;
  }
  std::string name(kNames[data[0] % kNames.size()]);
  if (data[1] & 4) name = mixed_case(name, data[0]);
  std::optional<Codec> codec;
  try {
    codec = Codec::lookup(name);
  } catch (const UnknownEncoding& e) {
    FUZZ_CHECK(false, "lookup(\"" + name + "\") failed: " + e.what());
  }
  if (mode == 2) {
    check_encoding(*codec, payload, seed);
  } else {
    check_decoding(*codec, payload, seed);
  }
  return 0;
}
