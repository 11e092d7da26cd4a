// The table-driven double-byte codecs against ICU's own converters.
#include <gtest/gtest.h>
#include <unicode/ucnv.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include "platform/codec.h"
#include "platform/errors.h"
#include "support/codec_check.h"

namespace karvelin {
namespace {

// Builds one input out of every single byte and every pair that ICU's strict converter reads as
// text, adds the case's longer sequences, and expects the codec to decode it exactly as ICU does
// in one call.
TEST(CodecDecode, DoubleByteCodecsReadEveryCharacterAsIcuDoes) {
  struct Case {
    const char* codec;
    const char* icu_name;
    // Appended after the pairs; only GB 18030 has any, since its four-byte sequences are the only
    // ones longer than a pair.
    std::string extra;  // valid longer sequences
  };
  const Case cases[] = {
      {"gbk", "GBK", ""},
      {"big5", "Big5", ""},
      {"gb18030", "GB18030", "\x81\x30\x81\x30\x81\x30\x84\x36\x90\x30\x81\x30\xE3\x32\x9A\x35"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.codec);
    UErrorCode err = U_ZERO_ERROR;
    std::unique_ptr<UConverter, void (*)(UConverter*)> icu(ucnv_open(c.icu_name, &err), ucnv_close);
    // With the stop callback, any byte sequence ICU cannot map fails the call instead of being
    // replaced, so a failure here means the input is not text.
    ucnv_setToUCallBack(icu.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
    ASSERT_TRUE(U_SUCCESS(err));
    auto icu_reads = [&icu](const std::string& bytes) {
      UErrorCode e = U_ZERO_ERROR;
      std::u16string units(2 * bytes.size() + 2, u'\0');
      int32_t n = ucnv_toUChars(icu.get(), units.data(), static_cast<int32_t>(units.size()),
                                bytes.data(), static_cast<int32_t>(bytes.size()), &e);
      // A failed read comes back empty, which the loops below take as "not text"; an empty input
      // also comes back empty.
      units.resize(U_SUCCESS(e) ? n : 0);
      return units;
    };
    // Every byte and every pair that ICU reads as text, one after another.
    std::string input;
    for (int b = 0x80; b <= 0xFF; ++b) {
      std::string one(1, static_cast<char>(b));
      // A byte goes in only when ICU reads it on its own; a lead byte alone fails and stays out.
      if (!icu_reads(one).empty()) input += one;
    }
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
      for (int trail = 0x40; trail <= 0xFF; ++trail) {
        std::string two = {static_cast<char>(lead), static_cast<char>(trail)};
        if (!icu_reads(two).empty()) input += two;
      }
    }
    input += c.extra;
    std::u32string expected;
    // The whole input must also be readable in one call; if concatenating the pieces broke any of
    // them, this comes back empty and the assertion stops the case.
    std::u16string units = icu_reads(input);
    ASSERT_FALSE(units.empty());
    for (size_t i = 0; i < units.size(); ++i) {
      char32_t u = units[i];
      // Joins a surrogate pair into one code point, e.g. D840 DC00 gives 0x10000 + (0x40 << 10) +
      // 0 = 0x20000.
      if (u >= 0xD800 && u <= 0xDBFF) u = 0x10000 + ((u - 0xD800) << 10) + (units[++i] - 0xDC00);
      expected += u;
    }
    Codec codec = Codec::lookup(c.codec);
    // Blocks of 1 and 3 bytes cut pairs and four-byte sequences between feeds, which exercises the
    // Decoder keeping a cut sequence for the next block.
    for (size_t block : {1, 3, 0}) {
      SCOPED_TRACE(block);
      EXPECT_EQ(decode_in_blocks(codec, input, block), expected);
    }
  }
}

// The converter's strict callback: every character it cannot map stops the conversion.
void stop_on_every_unmappable(const void*, UConverterFromUnicodeArgs*, const UChar*, int32_t,
                              UChar32, UConverterCallbackReason, UErrorCode*) {}

// For every BMP code unit, surrogates included, the codec must write ICU's bytes and count them,
// or throw where ICU's strict conversion fails.
TEST(CodecEncode, DoubleByteCodecsWriteEveryBmpCharacterAsIcuDoes) {
  const std::pair<const char*, const char*> codecs[] = {
      {"gbk", "GBK"}, {"gb18030", "GB18030"}, {"big5", "Big5"}};
  for (const auto& [name, icu_name] : codecs) {
    SCOPED_TRACE(name);
    UErrorCode err = U_ZERO_ERROR;
    std::unique_ptr<UConverter, void (*)(UConverter*)> icu(ucnv_open(icu_name, &err), ucnv_close);
    ucnv_setFromUCallBack(icu.get(), stop_on_every_unmappable, nullptr, nullptr, nullptr, &err);
    ASSERT_TRUE(U_SUCCESS(err));
    Codec codec = Codec::lookup(name);
    std::u32string all;
    std::string all_bytes;
    for (char32_t c = 0; c <= 0xFFFF; ++c) {
      const UChar unit = static_cast<UChar>(c);
      char bytes[16];
      UErrorCode e = U_ZERO_ERROR;
      const int32_t n = ucnv_fromUChars(icu.get(), bytes, sizeof bytes, &unit, 1, &e);
      const std::u32string one(1, c);
      char shown[32];
      std::snprintf(shown, sizeof shown, "U+%04X", static_cast<unsigned>(c));
      if (U_SUCCESS(e)) {
        const std::string expected(bytes, static_cast<size_t>(n));
        ASSERT_EQ(hex(codec.encode(one)), hex(expected)) << shown;
        ASSERT_EQ(codec.encoded_size(one), expected.size()) << shown;
        all += c;
        all_bytes += expected;
        continue;
      }
      try {
        codec.encode(one);
        FAIL() << shown << " encoded, but ICU cannot encode it";
      } catch (const EncodeError& error) {
        // The error message must name the character as U+XXXX followed by " at index 0", since the
        // text is that one character.
        ASSERT_NE(std::string(error.what()).find(std::string(shown) + " at index 0"),
                  std::string::npos)
            << error.what();
      }
      ASSERT_THROW(codec.encoded_size(one), EncodeError) << shown;
    }
    // All of them in one text, as a part holds them.
    EXPECT_EQ(codec.encode(all), all_bytes);
    EXPECT_EQ(codec.encoded_size(all), all_bytes.size());
  }
}

}  // namespace
}  // namespace karvelin
