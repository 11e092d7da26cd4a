// The single-byte codecs against glibc's iconv, which follows the standard mapping tables: every
// byte decodes to the same character or is refused by both, and every character is written as
// the byte iconv writes for it or refused.
#include "platform/codec_single_byte.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdint>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/codec.h"
#include "platform/errors.h"

namespace karvelin {
namespace {

// Every single-byte codec of the table and iconv's name for the same table.
struct SingleByteCodec {
  const char* name;
  const char* iconv_name;
};
constexpr SingleByteCodec kCodecs[] = {
    {"latin1", "ISO-8859-1"},
    {"ISO-8859-1", "ISO-8859-1"},
    {"ascii", "ASCII"},
    {"ISO-8859-2", "ISO-8859-2"},
    {"ISO-8859-5", "ISO-8859-5"},
    {"ISO-8859-6", "ISO-8859-6"},
    {"ISO-8859-7", "ISO-8859-7"},
    {"ISO-8859-8", "ISO-8859-8"},
    // iconv has no -I variant: it names the same characters in logical order.
    {"ISO-8859-8-I", "ISO-8859-8"},
    {"ISO-8859-9", "ISO-8859-9"},
    {"windows-1250", "WINDOWS-1250"},
    {"windows-1251", "WINDOWS-1251"},
    {"windows-1252", "WINDOWS-1252"},
    {"windows-1253", "WINDOWS-1253"},
    {"windows-1254", "WINDOWS-1254"},
    {"windows-1255", "WINDOWS-1255"},
    {"windows-1256", "WINDOWS-1256"},
    {"KOI8-R", "KOI8-R"},
};

std::string byte_name(unsigned b) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "0x%02X", b);
  return buf;
}

std::string char_name(char32_t c) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(c));
  return buf;
}

// One iconv conversion, closed when it goes.
class Iconv {
 public:
  Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  Iconv(const Iconv&) = delete;
  Iconv& operator=(const Iconv&) = delete;
  ~Iconv() {
    if (ok()) iconv_close(cd_);
  }
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // `in` converted whole, the conversion's state flushed; nothing when iconv refuses it.
  std::optional<std::string> convert(std::string in) {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    std::string out(64, '\0');
    char* source = in.data();
    size_t source_left = in.size();
    char* target = out.data();
    size_t target_left = out.size();
    if (iconv(cd_, &source, &source_left, &target, &target_left) == static_cast<size_t>(-1) ||
        iconv(cd_, nullptr, nullptr, &target, &target_left) == static_cast<size_t>(-1)) {
      return std::nullopt;
    }
    out.resize(out.size() - target_left);
    return out;
  }

 private:
  iconv_t cd_;
};

std::string utf32le(char32_t c) {
  std::string bytes;
  for (int i = 0; i < 4; ++i) bytes += static_cast<char>(c >> 8 * i & 0xFF);
  return bytes;
}

// What iconv reads `byte` as: one character, or nothing when it refuses the byte.
std::optional<char32_t> iconv_decode(Iconv& to_utf32, unsigned byte) {
  std::optional<std::string> out = to_utf32.convert(std::string(1, static_cast<char>(byte)));
  if (!out || out->size() != 4) return std::nullopt;
  char32_t c = 0;
  for (int i = 3; i >= 0; --i) c = c << 8 | static_cast<unsigned char>((*out)[i]);
  return c;
}

// The codecs iconv knows; each one it lacks is reported and left out.
std::vector<SingleByteCodec> codecs_iconv_knows() {
  std::vector<SingleByteCodec> known;
  for (const SingleByteCodec& codec : kCodecs) {
    if (Iconv(codec.iconv_name, "UTF-32LE").ok() && Iconv("UTF-32LE", codec.iconv_name).ok()) {
      known.push_back(codec);
    } else {
      std::cerr << "iconv has no converter for " << codec.iconv_name << ": " << codec.name
                << " is not compared\n";
    }
  }
  return known;
}

// The codec's reading of `bytes`: its text, or the DecodeError's message.
struct Reading {
  std::optional<std::u32string> text;
  std::string error;
};
Reading decode(const Codec& codec, std::string_view bytes, size_t block) {
  Reading reading;
  try {
    Decoder decoder(codec);
    std::u32string out;
    for (size_t i = 0; i < bytes.size(); i += block) decoder.feed(bytes.substr(i, block), out);
    decoder.finish(out);
    reading.text = std::move(out);
  } catch (const DecodeError& e) {
    reading.error = e.what();
  }
  return reading;
}

TEST(SingleByteCodecs, EveryByteDecodesAsIconvReadsItOrIsRefusedByBoth) {
  for (const SingleByteCodec& sb : codecs_iconv_knows()) {
    Codec codec = Codec::lookup(sb.name);
    Iconv to_utf32("UTF-32LE", sb.iconv_name);
    // Every byte iconv reads, in one input; CR aside, which is read as a line end.
    std::string defined;
    std::u32string defined_text;
    for (unsigned b = 0; b <= 0xFF; ++b) {
      const std::optional<char32_t> expected = iconv_decode(to_utf32, b);
      if (expected) {
        if (*expected != U'\r') {
          defined += static_cast<char>(b);
          defined_text += *expected;
        }
        continue;
      }
      // A refused byte after two others: the error names it and counts the whole input.
      Reading got = decode(codec, std::string("ab") + static_cast<char>(b), 3);
      ASSERT_FALSE(got.text) << sb.name << " byte " << byte_name(b)
                             << ": iconv refuses it, the codec reads "
                             << char_name(got.text->back());
      const std::string shown =
          "\"" + std::string(sb.name) + "\" cannot decode byte " + byte_name(b) + " at offset 2";
      EXPECT_NE(got.error.find(shown), std::string::npos) << got.error;
    }
    Reading all = decode(codec, defined, defined.size());
    ASSERT_TRUE(all.text) << sb.name << ": iconv reads every byte of \"" << defined
                          << "\", the codec refuses one: " << all.error;
    ASSERT_EQ(all.text->size(), defined_text.size()) << sb.name;
    for (size_t i = 0; i < defined.size(); ++i) {
      ASSERT_EQ(char_name((*all.text)[i]), char_name(defined_text[i]))
          << sb.name << " byte " << byte_name(static_cast<unsigned char>(defined[i]));
    }
    // They write back to the same bytes.
    EXPECT_EQ(codec.encode(defined_text), defined) << sb.name;
    EXPECT_EQ(codec.encoded_size(defined_text), defined.size()) << sb.name;
  }
}

// Each code page that ICU serves refuses the bytes its standard table leaves undefined by the list
// the codec table keeps of them, not by whatever ICU's table happens to do with them: every byte
// iconv refuses is refused for that reason, the ISO 8859 ones (which ICU refuses too) included.
// ASCII, whose own code refuses the upper half, is left out.
TEST(SingleByteCodecs, EveryByteIconvRefusesIsRefusedAsUndefined) {
  for (const SingleByteCodec& sb : codecs_iconv_knows()) {
    if (std::string_view(sb.name) == "ascii") continue;
    Codec codec = Codec::lookup(sb.name);
    Iconv to_utf32("UTF-32LE", sb.iconv_name);
    for (unsigned b = 0; b <= 0xFF; ++b) {
      if (iconv_decode(to_utf32, b)) continue;
      const Reading got = decode(codec, std::string(1, static_cast<char>(b)), 1);
      ASSERT_EQ(got.error, "codec \"" + std::string(sb.name) + "\" cannot decode byte " +
                               byte_name(b) + " at offset 0: " + codec_internal::kUndefinedByte);
    }
  }
}

// Every character of these code pages lies below U+0700 (Latin, Greek, Cyrillic, Hebrew, Arabic)
// or in U+2000..U+25FF (punctuation, symbols, box drawing); those are all tried, and the
// full-width forms, which some converters write as ASCII by a fallback, and a sample of the rest
// of the BMP.
bool tried(char32_t c) {
  return c < 0x0700 || (c >= 0x2000 && c < 0x2600) || (c >= 0xFF00 && c <= 0xFFFF) || c % 31 == 0;
}

TEST(SingleByteCodecs, EveryCharacterIsWrittenAsIconvWritesItOrRefused) {
  for (const SingleByteCodec& sb : codecs_iconv_knows()) {
    Codec codec = Codec::lookup(sb.name);
    Iconv to_utf32("UTF-32LE", sb.iconv_name);
    for (unsigned b = 0; b <= 0xFF; ++b) {
      std::optional<char32_t> c = iconv_decode(to_utf32, b);
      ASSERT_TRUE(!c || tried(*c)) << sb.name << " byte " << byte_name(b) << " is " << char_name(*c)
                                   << ", which is not tried";
    }
    Iconv from_utf32(sb.iconv_name, "UTF-32LE");
    for (char32_t c = 0; c <= 0xFFFF; ++c) {
      if ((c >= 0xD800 && c <= 0xDFFF) || !tried(c)) continue;
      std::optional<std::string> expected = from_utf32.convert(utf32le(c));
      // glibc writes some of windows-1255's precomposed Hebrew forms as a letter and its points:
      // a decomposition, not a byte of the table, so the codec refuses them.
      if (expected && expected->size() != 1) expected.reset();
      const std::u32string text(1, c);
      auto where = [&] { return std::string(sb.name) + " " + char_name(c); };
      try {
        const std::string got = codec.encode(text);
        ASSERT_TRUE(expected) << where() << ": iconv refuses it, the codec writes "
                              << byte_name(static_cast<unsigned char>(got[0]));
        ASSERT_EQ(got.size(), 1u) << where();
        ASSERT_EQ(byte_name(static_cast<unsigned char>(got[0])),
                  byte_name(static_cast<unsigned char>((*expected)[0])))
            << where();
        ASSERT_EQ(codec.encoded_size(text), 1u) << where();
      } catch (const EncodeError& e) {
        ASSERT_FALSE(expected) << where() << ": iconv writes "
                               << byte_name(static_cast<unsigned char>((*expected)[0]))
                               << ", the codec refuses it: " << e.what();
        ASSERT_THROW(codec.encoded_size(text), EncodeError) << where();
      }
    }
  }
}

// Bytes 0x81 (windows-1252, -1250, -1253...) and 0x98 (windows-1251) are the undefined bytes
// that files in other encodings most often hold.
TEST(SingleByteCodecs, UndefinedByteFailsTheWholeReadNamingItsOffset) {
  struct Case {
    const char* codec;
    std::string bytes;
    uint64_t offset;
    const char* shown;
  };
  const Case cases[] = {
      {"windows-1252", "caf\xE9 au lait\x81", 12, "0x81"},
      {"windows-1252", std::string(70000, 'a') + "\x9D" + "b", 70000, "0x9D"},
      {"Windows-1250", "\x8A\x8C\x8D\x83", 3, "0x83"},
      {"windows-1251", "\xCF\xF0\xE8\xE2\xE5\xF2\x98", 6, "0x98"},
      {"windows-1253", "\xC1\xAA", 1, "0xAA"},
      {"windows-1254", "\x80\x9E", 1, "0x9E"},
      {"windows-1255", "\xE0\xE1\xCA", 2, "0xCA"},
      {"ISO-8859-6", "\xC7\xA1", 1, "0xA1"},
      {"ISO-8859-8-I", "\xE0\xFB", 1, "0xFB"},
      {"ISO-8859-7", "\xC1\xD2", 1, "0xD2"},
  };
  for (const Case& c : cases) {
    Codec codec = Codec::lookup(c.codec);
    for (size_t block : {size_t{1}, size_t{5}, size_t{4096}, c.bytes.size()}) {
      SCOPED_TRACE(std::string(c.codec) + " at " + std::to_string(c.offset) + " in blocks of " +
                   std::to_string(block));
      Reading got = decode(codec, c.bytes, block);
      ASSERT_FALSE(got.text);
      const std::string shown = "codec \"" + std::string(c.codec) + "\" cannot decode byte " +
                                c.shown + " at offset " + std::to_string(c.offset) + ": " +
                                codec_internal::kUndefinedByte;
      EXPECT_EQ(got.error, shown);
    }
  }
}

// The first character the codec cannot write is named, whether ICU's converter refuses it or it
// stands for an undefined byte, also beyond the converter's first chunk of text.
TEST(SingleByteCodecs, EncodeErrorNamesTheFirstCharacterItCannotWrite) {
  struct Case {
    const char* codec;
    std::u32string text;
    const char* expected;
  };
  const Case cases[] = {
      {"windows-1252", U"ab\u0081cd", "U+0081 at index 2"},
      {"windows-1252", U"a\u0100\u0081", "U+0100 at index 1"},  // ICU's refusal comes first
      {"windows-1252", U"a\u0081\u0100", "U+0081 at index 1"},
      {"windows-1252", std::u32string(9000, U'e') + U"\u009D", "U+009D at index 9000"},
      {"windows-1252", std::u32string(9000, U'e') + U"中\u009D", "U+4E2D at index 9000"},
      {"windows-1251", U"Привет\u0098", "U+0098 at index 6"},
      {"windows-1253", U"Α\u00AA", "U+00AA at index 1"},
      {"ISO-8859-6", U"\u00A1", "U+00A1 at index 0"},
  };
  for (const Case& c : cases) {
    Codec codec = Codec::lookup(c.codec);
    SCOPED_TRACE(std::string(c.codec) + " " + c.expected);
    for (int size_only = 0; size_only < 2; ++size_only) {
      try {
        if (size_only) {
          codec.encoded_size(c.text);
        } else {
          codec.encode(c.text);
        }
        ADD_FAILURE() << "no error";
      } catch (const EncodeError& e) {
        const std::string expected =
            "codec \"" + std::string(c.codec) + "\" cannot encode character " + c.expected;
        EXPECT_EQ(std::string(e.what()), expected);
      }
    }
  }
}

}  // namespace
}  // namespace karvelin
