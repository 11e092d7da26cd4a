// Inputs on which a fuzz target (fuzz/) once failed, minimised, each checked for the behaviour
// the target expects.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "platform/codec.h"
#include "platform/errors.h"

namespace karvelin {
namespace {

using namespace std::string_view_literals;

std::string hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char b : bytes) {
    if (!out.empty()) out += ' ';
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

// The whole of `bytes` decoded, or nothing when the codec refuses them.
std::optional<std::u32string> decode_all(const Codec& codec, std::string_view bytes) {
  Decoder decoder(codec);
  std::u32string text;
  try {
    decoder.feed(bytes, text);
    decoder.finish(text);
  } catch (const DecodeError&) {
    return std::nullopt;
  }
  return text;
}

// Text a codec reads it must also write, or a file loaded with it could not be split: the codec
// either refuses the bytes, or their text encodes again to bytes that read as the same text.
TEST(FuzzRegressionTest, DecodedTextEncodesAgain) {
  struct Case {
    const char* codec;
    std::string_view bytes;
  };
  const Case cases[] = {
      // Half-width katakana through the JIS X 0201 katakana designation.
      {"ISO-2022-JP", "\x1b(I1\x1b(B"sv},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.codec) + ": " + hex(c.bytes));
    Codec codec = Codec::lookup(c.codec);
    std::optional<std::u32string> text = decode_all(codec, c.bytes);
    if (!text) continue;
    std::string again;
    ASSERT_NO_THROW(again = codec.encode(*text));
    EXPECT_EQ(decode_all(codec, again), text);
  }
}

// What ICU reads but cannot write back is refused where it stands, naming the sequence's first
// byte and its offset whatever the blocks: ISO-2022-JP has no half-width katakana, and EUC-JP's 8E
// E0 is read through a fallback to U+00A2, which EUC-JP writes otherwise.
TEST(FuzzRegressionTest, SequencesThatCannotBeWrittenBackAreRefused) {
  struct Case {
    const char* codec;
    std::string_view bytes;
    std::string error;
  } cases[] = {
      {"ISO-2022-JP", "ab\x1b(I1\x1b(B"sv, "byte 0x31 at offset 5"},
      {"EUC-JP", "abcde\x8e\xe0xyz"sv, "byte 0x8E at offset 5"},
  };
  for (const Case& c : cases) {
    for (size_t block : {1u, 2u, 5u, 100u}) {
      SCOPED_TRACE(std::string(c.codec) + " in blocks of " + std::to_string(block));
      const std::string_view bytes = c.bytes;
      Decoder decoder(Codec::lookup(c.codec));
      std::u32string text;
      try {
        for (size_t i = 0; i < bytes.size(); i += block) decoder.feed(bytes.substr(i, block), text);
        decoder.finish(text);
        FAIL() << "decoded";
      } catch (const DecodeError& error) {
        EXPECT_NE(std::string(error.what()).find(c.error), std::string::npos) << error.what();
      }
    }
  }
}

}  // namespace
}  // namespace karvelin
