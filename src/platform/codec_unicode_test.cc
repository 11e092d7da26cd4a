// The hand-written Unicode and single-byte codecs.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/codec.h"
#include "platform/errors.h"
#include "platform/utext.h"
#include "support/codec_check.h"

namespace karvelin {
namespace {

TEST(CodecUtf8, EdgeCharactersAndInvalidFormsAmidRunsOfThreeByteCharacters) {
  // Runs of three-byte characters take a faster path than the rest; what sits next to them must
  // come out as the general rules say, whatever the block size.
  const std::u32string run(40, U'中');
  const std::string run_bytes = to_utf8(run);
  Codec codec = Codec::lookup("utf-8");
  for (char32_t c :
       {0x7Fu, 0x80u, 0x7FFu, 0x800u, 0xD7FFu, 0xE000u, 0xFFFDu, 0xFFFFu, 0x10000u, 0x10FFFFu}) {
    const std::u32string text = run + c + run + U"\n" + c;
    const std::string bytes = to_utf8(text);
    SCOPED_TRACE(hex(to_utf8(c)));
    EXPECT_EQ(hex(codec.encode(text)), hex(bytes));
    EXPECT_EQ(codec.encoded_size(text), bytes.size());
    for (size_t block : {1, 2, 3, 4, 5, 7, 64, 0}) {
      SCOPED_TRACE(block);
      EXPECT_EQ(decode_in_blocks(codec, bytes, block), text);
    }
  }
  struct Bad {
    std::string bytes;
    const char* shown;
  };
  const Bad bad[] = {
      {"\xE0\x9F\xBF", "0xE0"},      // overlong three-byte form of U+07FF
      {"\xED\xA0\x80", "0xED"},      // surrogate U+D800
      {"\xED\xBF\xBF", "0xED"},      // surrogate U+DFFF
      {"\xE4\xB8", "0xE4 0xB8"},     // cut short by the next character
      {"\xF0\x8F\xBF\xBF", "0xF0"},  // overlong four-byte form of U+FFFF
      {"\xF4\x90\x80\x80", "0xF4"},  // above U+10FFFF
      {"\xBF", "0xBF"},              // stray continuation byte
  };
  for (const Bad& b : bad) {
    const std::string bytes = run_bytes + b.bytes + run_bytes;
    for (size_t block : {1, 3, 4, 64, 0}) {
      SCOPED_TRACE(hex(b.bytes) + " block " + std::to_string(block));
      try {
        decode_in_blocks(codec, bytes, block);
        ADD_FAILURE() << "no error";
      } catch (const DecodeError& e) {
        EXPECT_NE(std::string(e.what()).find(std::string(b.shown) + " at offset 120"),
                  std::string::npos)
            << e.what();
      }
    }
  }
  for (char32_t c : {0xD800u, 0xDFFFu, 0x110000u, 0xFFFFFFFFu}) {
    char expected[40];
    std::snprintf(expected, sizeof expected, "U+%04X at index 40", static_cast<unsigned>(c));
    SCOPED_TRACE(expected);
    const std::u32string text = run + c + run;
    try {
      codec.encode(text);
      ADD_FAILURE() << "no error";
    } catch (const EncodeError& e) {
      EXPECT_NE(std::string(e.what()).find(expected), std::string::npos) << e.what();
    }
    EXPECT_THROW(codec.encoded_size(text), EncodeError);
  }
}

TEST(CodecDecode, Latin1MapsEveryByteToTheSameCodePoint) {
  std::string bytes;
  std::u32string text;
  for (int b = 0; b < 256; ++b) {
    bytes += static_cast<char>(b);
    text += static_cast<char32_t>(b);
  }
  Codec codec = Codec::lookup("latin1");
  EXPECT_EQ(codec.encode(text), bytes);
  std::u32string expected = text;
  expected[0x0D] = U'\n';  // newline translation
  EXPECT_EQ(decode_in_blocks(codec, bytes), expected);
  EXPECT_THROW(codec.encode(U"\u0100"), EncodeError);
}

}  // namespace
}  // namespace karvelin
