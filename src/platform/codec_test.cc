#include "platform/codec.h"

#include <gtest/gtest.h>
#include <unicode/ucnv.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/utext.h"
#include "support/novel.h"

namespace karvelin {
namespace {

using namespace std::string_literals;

// The common characters that `codec` can encode.
std::u32string encodable_hanzi(const Codec& codec) {
  std::u32string kept;
  for (char32_t c : common_hanzi()) {
    try {
      codec.encode(std::u32string(1, c));
      kept += c;
    } catch (const EncodeError&) {
    }
  }
  return kept;
}

// Chinese prose of `length` characters from `chars`: sentences of 4 to 15 characters, each closed
// by a full-width comma or full stop, a line end after every fifth sentence.
std::u32string prose(const std::u32string& chars, size_t length, unsigned seed = 1) {
  std::minstd_rand rng(seed);
  std::u32string text;
  int sentences = 0;
  while (text.size() < length) {
    for (unsigned n = 4 + rng() % 12; n > 0; --n) text += chars[rng() % chars.size()];
    text += rng() % 3 == 0 ? U'。' : U'，';
    if (++sentences % 5 == 0) text += U'\n';
  }
  text.resize(length);
  return text;
}

// Decodes `bytes` fed in blocks of `block` bytes (0: all at once).
std::u32string decode(const Codec& codec, std::string_view bytes, size_t block = 0) {
  Decoder decoder(codec);
  std::u32string out;
  if (block == 0) block = std::max<size_t>(bytes.size(), 1);
  for (size_t i = 0; i < bytes.size(); i += block) decoder.feed(bytes.substr(i, block), out);
  decoder.finish(out);
  return out;
}

std::string hex(std::string_view bytes) {
  std::string out;
  for (unsigned char b : bytes) {
    out += "0123456789ABCDEF"[b >> 4];
    out += "0123456789ABCDEF"[b & 15];
    out += ' ';
  }
  return out;
}

std::string show(std::u32string_view text) { return to_utf8(text); }

const std::vector<size_t> kBlockSizes = {1, 2, 3, 4, 5, 7, 0};

TEST(CodecLookup, ResolvesEveryTableNameWhateverTheCaseAndKeepsTheSpelling) {
  const char* names[] = {
      "utf-8",        "utf-8-sig",    "gbk",          "gb18030",      "gb2312",
      "big5",         "utf-16",       "utf-16le",     "utf-16be",     "latin1",
      "ascii",        "UTF-8-SIG",    "UTF-16",       "UTF-32",       "UTF-8",
      "UTF-16BE",     "UTF-16LE",     "UTF-32BE",     "UTF-32LE",     "ISO-8859-1",
      "ISO-8859-2",   "ISO-8859-5",   "ISO-8859-6",   "ISO-8859-7",   "ISO-8859-8",
      "ISO-8859-8-I", "ISO-8859-9",   "windows-1250", "windows-1251", "windows-1252",
      "windows-1253", "windows-1254", "windows-1255", "windows-1256", "KOI8-R",
      "Shift_JIS",    "GB18030",      "EUC-JP",       "EUC-KR",       "Big5",
      "ISO-2022-JP",  "ISO-2022-KR",  "GB2312",       "Gbk",          "LATIN1",
      "Ascii",        "uTf-16Le",     "shift_jis",    "iso-2022-jp",  "WINDOWS-1252",
  };
  for (const char* name : names) {
    SCOPED_TRACE(name);
    Codec codec = Codec::lookup(name);
    EXPECT_EQ(codec.name(), name);
    // Every codec of the table opens and carries ASCII text with a line end both ways.
    EXPECT_EQ(decode(codec, codec.encode(U"Chapter 1\n")), U"Chapter 1\n");
  }
}

TEST(CodecLookup, OtherNamesAreUnknownEncodings) {
  const char* names[] = {"EUC-TW",
                         "ISO-2022-CN",
                         "X-ISO-10646-UCS-4-3412",
                         "X-ISO-10646-UCS-4-2143",
                         "utf8",
                         "nonsense",
                         "",
                         "IBM420_rtl",
                         " utf-8",
                         "latin-1",
                         "cp936"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    EXPECT_THROW(Codec::lookup(name), UnknownEncoding);
  }
}

TEST(CodecMarks, DecodingConsumesOnlyTheMarksOfMarkedCodecs) {
  struct Case {
    const char* codec;
    std::string bytes;
    std::u32string text;
  };
  const Case cases[] = {
      {"utf-8-sig",
       "\xEF\xBB\xBF"
       "a",
       U"a"},
      {"UTF-8-SIG",
       "\xEF\xBB\xBF\xEF\xBB\xBF"
       "a",
       U"\uFEFFa"},
      {"utf-8-sig", "a", U"a"},
      {"utf-8-sig", "\xEF\xBB\xBF", U""},
      {"utf-8-sig", "", U""},
      {"utf-8",
       "\xEF\xBB\xBF"
       "a",
       U"\uFEFFa"},
      {"utf-16",
       "\xFF\xFE"
       "a\0"s,
       U"a"},
      {"UTF-16", "\xFE\xFF\0a"s, U"a"},
      {"utf-16", "a\0\x2D\x4E"s, U"a中"},
      {"utf-16", "\xFF\xFE\xFF\xFE", U"\uFEFF"},
      {"utf-16", "\xFE\xFF\xFE\xFF", U"\uFEFF"},
      {"utf-16le",
       "\xFF\xFE"
       "a\0"s,
       U"\uFEFFa"},
      {"utf-16be", "\xFE\xFF\0a"s, U"\uFEFFa"},
      {"UTF-32", "\xFF\xFE\0\0a\0\0\0"s, U"a"},
      {"UTF-32", "\0\0\xFE\xFF\0\0\0a"s, U"a"},
      {"utf-32", "a\0\0\0"s, U"a"},
      {"UTF-32LE", "\xFF\xFE\0\0"s, U"\uFEFF"},
      {"latin1", "\xFF\xFE", U"\u00FF\u00FE"},
  };
  for (const Case& c : cases) {
    Codec codec = Codec::lookup(c.codec);
    for (size_t block : kBlockSizes) {
      SCOPED_TRACE(std::string(c.codec) + " on " + hex(c.bytes) + " block " +
                   std::to_string(block));
      EXPECT_EQ(decode(codec, c.bytes, block), c.text);
    }
  }
}

TEST(CodecMarks, EncodingWritesTheMarkFirstEvenForEmptyText) {
  struct Case {
    const char* codec;
    std::u32string text;
    std::string bytes;
  };
  const Case cases[] = {
      {"utf-8-sig", U"", "\xEF\xBB\xBF"},
      {"UTF-8-SIG", U"a",
       "\xEF\xBB\xBF"
       "a"},
      {"utf-16", U"", "\xFF\xFE"},
      {"UTF-16", U"a\U0001F600",
       "\xFF\xFE"
       "a\0\x3D\xD8\x00\xDE"s},
      {"UTF-32", U"", "\xFF\xFE\0\0"s},
      {"utf-32", U"a", "\xFF\xFE\0\0a\0\0\0"s},
      {"utf-16le", U"a", "a\0"s},
      {"utf-16be", U"a", "\0a"s},
      {"utf-16be", U"", ""},
      {"UTF-32BE", U"a", "\0\0\0a"s},
      {"utf-8", U"\uFEFF", "\xEF\xBB\xBF"},
      {"gbk", U"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.codec) + " on \"" + show(c.text) + "\"");
    Codec codec = Codec::lookup(c.codec);
    EXPECT_EQ(hex(codec.encode(c.text)), hex(c.bytes));
    EXPECT_EQ(codec.encoded_size(c.text), c.bytes.size());
  }
}

TEST(CodecDecode, InvalidInputNamesTheCodecTheBytesAndTheirOffsetInTheWholeInput) {
  struct Case {
    const char* codec;
    std::string bytes;
    uint64_t offset;
    const char* shown;  // the offending bytes as the message shows them
  };
  const Case cases[] = {
      {"utf-8", "ab\xE4\xB8", 2, "0xE4 0xB8"},  // cut short by the end
      {"utf-8",
       "ab\xE4"
       "A",
       2, "0xE4"},                               // bad continuation
      {"utf-8", "a\xED\xA0\x80", 1, "0xED"},     // encoded surrogate
      {"utf-8", "\xC0\x80", 0, "0xC0"},          // overlong
      {"utf-8", "\xF4\x90\x80\x80", 0, "0xF4"},  // above U+10FFFF
      {"utf-8", "abc\x80", 3, "0x80"},           // stray continuation
      {"utf-8-sig",
       "\xEF\xBB\xBF"
       "a\xFF",
       4, "0xFF"},  // offsets count the mark
      {"utf-16le",
       "a\0\0\xD8"
       "b\0"s,
       2, "0x00 0xD8"},                              // high surrogate alone
      {"utf-16le", "a\0\0\xDC"s, 2, "0x00 0xDC"},    // low surrogate alone
      {"utf-16be", "\0a\xD8\x3D"s, 2, "0xD8 0x3D"},  // high surrogate cut by the end
      {"utf-16le", "a\0b"s, 2, "0x62"},              // odd length
      {"utf-16",
       "\xFF\xFE"
       "a\0\0\xDC"s,
       4, "0x00 0xDC"},
      {"UTF-32", "\xFF\xFE\0\0\0\0\x11\0"s, 4, "0x00 0x00 0x11 0x00"},
      {"UTF-32", "\0\0\xFE\xFF\0\0\xD8\0"s, 4, "0x00 0x00 0xD8 0x00"},
      {"utf-32le", "a\0\0"s, 0, "0x61 0x00 0x00"},
      {"ascii", "ab\x80", 2, "0x80"},
      {"gbk", "ab\x81 cd", 2, "0x81"},
      {"gbk", "\xB0\xA1\xB0", 2, "0xB0"},
      {"gb18030", "ab\x84\x31\xA5\x30", 2, "0x84 0x31 0xA5 0x30"},  // unassigned four-byte code
      {"gb18030", "ab\x81\x30\x81x", 2, "0x81"},
      {"gb18030", "ab\x81\x30\x81", 2, "0x81 0x30 0x81"},
      {"big5", "\xA4\x40\xA4\x20", 2, "0xA4"},
      {"gb2312", "ab\x81\x40", 2, "0x81"},             // GBK-only character U+4E02
      {"gb2312", "\xB0\xA1\xA2\xA1", 2, "0xA2 0xA1"},  // GBK's U+2170 sits in an empty cell
      {"gb2312", "\xAA\xA1", 0, "0xAA 0xA1"},          // GBK user-defined row
      {"gb2312", "\xF8\xA1", 0, "0xF8"},               // beyond the last GB 2312 row
      {"gb2312", "\xB0\xA1\xB0", 2, "0xB0"},
      {"Shift_JIS", "ab\x81 x", 2, "0x81"},
      {"EUC-JP", "ab\x8F\xA1 x", 2, "0x8F"},  // ICU rereads the bytes after the bad one
      {"EUC-KR", "\xB0\xA1\xB0", 2, "0xB0"},
      {"ISO-2022-JP", "ab\x1B$B\x30!\x1B(Bx\x80", 11, "0x80"},
  };
  for (const Case& c : cases) {
    Codec codec = Codec::lookup(c.codec);
    for (size_t block : kBlockSizes) {
      SCOPED_TRACE(std::string(c.codec) + " on " + hex(c.bytes) + " block " +
                   std::to_string(block));
      try {
        decode(codec, c.bytes, block);
        ADD_FAILURE() << "no error";
      } catch (const DecodeError& e) {
        std::string message = e.what();
        EXPECT_NE(message.find("\"" + std::string(c.codec) + "\""), std::string::npos) << message;
        EXPECT_NE(message.find(std::string(c.shown) + " at offset " + std::to_string(c.offset)),
                  std::string::npos)
            << message;
      }
    }
  }
}

TEST(CodecDecode, CutSequenceWaitsForTheNextBlockAndFailsOnlyAtFinish) {
  Codec codec = Codec::lookup("utf-8");
  Decoder decoder(codec);
  std::u32string out;
  decoder.feed("a\xE4", out);
  decoder.feed("\xB8", out);
  EXPECT_EQ(out, U"a");
  decoder.feed("\xAD", out);
  EXPECT_EQ(out, U"a中");
  decoder.feed("\xE4\xB8", out);
  EXPECT_THROW(decoder.finish(out), DecodeError);
}

TEST(CodecDecode, Gb2312ReadsGb2312TextAndRefusesGbkOnlyCharacters) {
  Codec gbk = Codec::lookup("gbk");
  Codec gb2312 = Codec::lookup("gb2312");
  // The common characters all belong to GB 2312, where GBK agrees with it.
  std::u32string text = prose(common_hanzi(), 3000);
  std::string bytes = gbk.encode(text);
  EXPECT_EQ(decode(gb2312, bytes), text);
  EXPECT_EQ(gb2312.encode(text), bytes);
  for (std::u32string extra : {U"丂", U"ⅰ", U"\uE000"}) {
    SCOPED_TRACE(show(extra));
    EXPECT_THROW(decode(gb2312, gbk.encode(U"啊" + extra)), DecodeError);
    EXPECT_THROW(gb2312.encode(U"啊" + extra), EncodeError);
  }
}

TEST(CodecDecode, DoubleByteCodecsReadEveryCharacterAsIcuDoes) {
  struct Case {
    const char* codec;
    const char* icu_name;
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
    ucnv_setToUCallBack(icu.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
    ASSERT_TRUE(U_SUCCESS(err));
    auto icu_reads = [&icu](const std::string& bytes) {
      UErrorCode e = U_ZERO_ERROR;
      std::u16string units(2 * bytes.size() + 2, u'\0');
      int32_t n = ucnv_toUChars(icu.get(), units.data(), static_cast<int32_t>(units.size()),
                                bytes.data(), static_cast<int32_t>(bytes.size()), &e);
      units.resize(U_SUCCESS(e) ? n : 0);
      return units;
    };
    // Every byte and every pair that ICU reads as text, one after another.
    std::string input;
    for (int b = 0x80; b <= 0xFF; ++b) {
      std::string one(1, static_cast<char>(b));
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
    std::u16string units = icu_reads(input);
    ASSERT_FALSE(units.empty());
    for (size_t i = 0; i < units.size(); ++i) {
      char32_t u = units[i];
      if (u >= 0xD800 && u <= 0xDBFF) u = 0x10000 + ((u - 0xD800) << 10) + (units[++i] - 0xDC00);
      expected += u;
    }
    Codec codec = Codec::lookup(c.codec);
    for (size_t block : {1, 3, 0}) {
      SCOPED_TRACE(block);
      EXPECT_EQ(decode(codec, input, block), expected);
    }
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
  EXPECT_EQ(decode(codec, bytes), expected);
  EXPECT_THROW(codec.encode(U"\u0100"), EncodeError);
}

TEST(CodecDecode, NewlinesAreTranslatedAlsoAcrossBlocks) {
  const std::u32string text = U"a\r\nb\rc\n\r\r\nd\r\n\n中\r";
  const std::u32string expected = U"a\nb\nc\n\n\nd\n\n中\n";
  for (const char* name :
       {"utf-8", "utf-16le", "utf-16be", "UTF-32", "gbk", "gb18030", "gb2312", "big5"}) {
    Codec codec = Codec::lookup(name);
    const std::string bytes = codec.encode(text);
    for (size_t block = 0; block <= 9; ++block) {
      SCOPED_TRACE(std::string(name) + " block " + std::to_string(block));
      EXPECT_EQ(decode(codec, bytes, block), expected);
    }
  }
  // Marked codecs whose input starts without a mark: the first bytes wait until it is clear that
  // they are no mark, and may hold a CR.
  struct Case {
    const char* codec;
    std::string bytes;
  };
  const Case unmarked[] = {{"utf-16", "\r\0\r\0\n\0x\0"s},
                           {"UTF-32", "\r\0\0\0\r\0\0\0\n\0\0\0x\0\0\0"s},
                           {"utf-8-sig", "\r\r\nx"}};
  for (const Case& c : unmarked) {
    for (size_t block = 0; block <= 5; ++block) {
      SCOPED_TRACE(std::string(c.codec) + " block " + std::to_string(block));
      EXPECT_EQ(decode(Codec::lookup(c.codec), c.bytes, block), U"\n\nx");
    }
  }
}

TEST(CodecDecode, BlockSizeDoesNotChangeTheText) {
  const std::u32string hanzi = common_hanzi();
  const std::u32string text = prose(hanzi, 2000) + U"𠀀😀 end";
  for (const char* name : {"utf-8", "utf-8-sig", "utf-16", "utf-16be", "UTF-32", "gb18030"}) {
    Codec codec = Codec::lookup(name);
    const std::string bytes = codec.encode(text);
    for (size_t block : kBlockSizes) {
      SCOPED_TRACE(std::string(name) + " block " + std::to_string(block));
      EXPECT_EQ(decode(codec, bytes, block), text);
    }
  }
  // Codecs that ICU decodes as a stream, with ICU's own carry-over between blocks.
  struct Case {
    const char* codec;
    std::u32string text;
  };
  const Case icu_cases[] = {
      {"Shift_JIS", U"日本語の文章です。\nカタカナｶﾀｶﾅ"},
      {"EUC-JP", U"日本語の文章です。\n"},
      {"EUC-KR", U"한국어 문장입니다.\n"},
      {"ISO-2022-JP", U"日本語のabc文章です。\n"},
      {"KOI8-R", U"Русский текст\n"},
  };
  for (const Case& c : icu_cases) {
    Codec codec = Codec::lookup(c.codec);
    const std::string bytes = codec.encode(c.text);
    for (size_t block : kBlockSizes) {
      SCOPED_TRACE(std::string(c.codec) + " block " + std::to_string(block));
      EXPECT_EQ(decode(codec, bytes, block), c.text);
    }
  }
}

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
      EXPECT_EQ(decode(codec, bytes, block), text);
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
        decode(codec, bytes, block);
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

TEST(CodecDecode, LongBlocksKeepSequencesAndOffsetsAcrossTheDecodersPieces) {
  // A block is decoded a piece at a time; sequences of every length must cross the pieces' seams,
  // and an error far into a long block must still name its offset in the whole input.
  std::u32string text;
  const char32_t mix[] = {U'中', U'a', U'é', U'𠀀', U'\n', U'文', U'😀', U'。'};
  for (size_t i = 0; text.size() < 60000; ++i) text += mix[(i * 7 + i / 5) % std::size(mix)];
  for (const char* name : {"utf-8", "gb18030", "utf-16le"}) {
    Codec codec = Codec::lookup(name);
    const std::string bytes = codec.encode(text);
    for (size_t block : {size_t{0}, size_t{40000}, size_t{16385}}) {
      SCOPED_TRACE(std::string(name) + " block " + std::to_string(block));
      EXPECT_EQ(decode(codec, bytes, block), text);
    }
  }
  Codec utf8 = Codec::lookup("utf-8");
  const std::string good = utf8.encode(text);
  size_t at = 50000;  // the first character boundary from there on
  while ((static_cast<unsigned char>(good[at]) & 0xC0) == 0x80) ++at;
  const std::string bad = good.substr(0, at) + "\xFF" + good.substr(at);
  try {
    decode(utf8, bad);
    ADD_FAILURE() << "no error";
  } catch (const DecodeError& e) {
    EXPECT_NE(std::string(e.what()).find("0xFF at offset " + std::to_string(at)), std::string::npos)
        << e.what();
  }
}

TEST(CodecRoundTrip, ChineseTextSurvivesDecodeAndEncode) {
  struct Case {
    const char* codec;
    bool all_hanzi;  // false: keep only the characters the codec has
  };
  for (Case c :
       {Case{"gbk", true}, Case{"gb18030", true}, Case{"gb2312", true}, Case{"big5", false},
        Case{"utf-8", true}, Case{"utf-8-sig", true}, Case{"utf-16", true}, Case{"utf-16be", true},
        Case{"UTF-32", true}, Case{"GB18030", true}, Case{"Big5", false}}) {
    SCOPED_TRACE(c.codec);
    Codec codec = Codec::lookup(c.codec);
    std::u32string chars = c.all_hanzi ? common_hanzi() : encodable_hanzi(codec);
    ASSERT_GT(chars.size(), 100u);
    std::u32string text = U"第1章\n" + prose(chars, 20000, 7);
    std::string bytes = codec.encode(text);
    EXPECT_EQ(decode(codec, bytes, 4096), text);
    EXPECT_EQ(codec.encode(decode(codec, bytes, 1000)), bytes);
    EXPECT_EQ(codec.encoded_size(text), bytes.size());
  }
}

TEST(CodecEncode, UnencodableCharactersFailNamingCodecCharacterAndIndex) {
  // U+FEFF and U+200B are default-ignorable: they must fail like any other character.
  for (const char* name : {"gbk", "big5", "gb2312", "latin1", "ascii", "GBK", "Big5", "KOI8-R"}) {
    Codec codec = Codec::lookup(name);
    for (char32_t c : {U'\uFEFF', U'\u200B', U'\U0001F600'}) {
      std::u32string text = U"ab";
      text += c;
      text += U"cd";
      char expected[64];
      std::snprintf(expected, sizeof expected, "U+%04X at index 2", static_cast<unsigned>(c));
      SCOPED_TRACE(std::string(name) + " " + expected);
      for (int size_only = 0; size_only < 2; ++size_only) {
        try {
          if (size_only) {
            codec.encoded_size(text);
          } else {
            codec.encode(text);
          }
          ADD_FAILURE() << "no error";
        } catch (const EncodeError& e) {
          EXPECT_NE(std::string(e.what()).find("\"" + std::string(name) + "\""), std::string::npos)
              << e.what();
          EXPECT_NE(std::string(e.what()).find(expected), std::string::npos) << e.what();
        }
      }
    }
  }
}

TEST(CodecEncode, IndexCountsCharactersAcrossChunksAndSurrogatesAlwaysFail) {
  struct Case {
    const char* codec;
    std::u32string text;
    const char* expected;
  };
  const Case cases[] = {
      {"gbk", std::u32string(20000, U'中') + U"\uFEFF", "U+FEFF at index 20000"},
      {"big5", std::u32string(8191, U'a') + U"\u200B", "U+200B at index 8191"},
      {"utf-8", U"ab\xD800", "U+D800 at index 2"},
      {"utf-16", U"\xDC00", "U+DC00 at index 0"},
      {"UTF-32", U"a\x110000", "U+110000 at index 1"},
      {"gb18030", U"a\xDFFF", "U+DFFF at index 1"},
      {"latin1", U"é中", "U+4E2D at index 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.codec) + " " + c.expected);
    Codec codec = Codec::lookup(c.codec);
    try {
      codec.encode(c.text);
      ADD_FAILURE() << "no error";
    } catch (const EncodeError& e) {
      EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
    }
    EXPECT_THROW(codec.encoded_size(c.text), EncodeError);
  }
}

// The converter's strict callback: every character it cannot map stops the conversion.
void stop_on_every_unmappable(const void*, UConverterFromUnicodeArgs*, const UChar*, int32_t,
                              UChar32, UConverterCallbackReason, UErrorCode*) {}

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

TEST(CodecEncode, EncodedSizeEqualsTheEncodedLength) {
  const std::u32string chinese = prose(common_hanzi(), 30000, 3);
  const std::u32string mixed = U"Chapter 1 café ½\n" + chinese + U"𠀀😀";
  struct Case {
    const char* codec;
    std::u32string text;
  };
  const Case cases[] = {
      {"utf-8", mixed},  {"utf-8-sig", mixed}, {"utf-16", mixed},       {"utf-16le", mixed},
      {"UTF-32", mixed}, {"gb18030", mixed},   {"gbk", chinese},        {"gb2312", chinese},
      {"big5", U"中文"}, {"latin1", U"café½"}, {"ascii", U"Chapter 1"}, {"ISO-2022-JP", U"日本a"},
      {"utf-8", U""},    {"gbk", U""},         {"UTF-16", U""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.codec);
    Codec codec = Codec::lookup(c.codec);
    EXPECT_EQ(codec.encoded_size(c.text), codec.encode(c.text).size());
  }
}

TEST(Codec, MovedCodecKeepsWorkingAndRepeatedUseGivesTheSameBytes) {
  Codec first = Codec::lookup("Big5");
  Codec codec = std::move(first);
  EXPECT_EQ(codec.name(), "Big5");
  const std::string once = codec.encode(U"中文\n");
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(codec.encode(U"中文\n"), once);
  Decoder decoder(codec);
  Decoder moved = std::move(decoder);
  std::u32string out;
  moved.feed(once, out);
  moved.finish(out);
  EXPECT_EQ(out, U"中文\n");
}

}  // namespace
}  // namespace karvelin
