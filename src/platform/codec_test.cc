// Every family through codec.h: the name table, the errors each family reports the same way, and
// Chinese text in and out of every codec that carries it.
#include "platform/codec.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>

#include "platform/errors.h"
#include "support/codec_check.h"
#include "support/novel.h"

namespace karvelin {
namespace {

using namespace std::string_literals;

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
    EXPECT_EQ(decode_in_blocks(codec, codec.encode(U"Chapter 1\n")), U"Chapter 1\n");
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
        decode_in_blocks(codec, c.bytes, block);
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
    NovelOptions options;
    options.seed = 7;
    if (!c.all_hanzi) {
      ASSERT_GT(hanzi_for(c.codec).size(), 100u);
      options.fits_codec = c.codec;
    }
    std::u32string text = U"第1章\n" + make_paragraphs(20000, options);
    std::string bytes = codec.encode(text);
    EXPECT_EQ(decode_in_blocks(codec, bytes, 4096), text);
    EXPECT_EQ(codec.encode(decode_in_blocks(codec, bytes, 1000)), bytes);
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

TEST(CodecEncode, EncodedSizeEqualsTheEncodedLength) {
  NovelOptions options;
  options.seed = 3;
  const std::u32string chinese = make_paragraphs(30000, options);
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

namespace karvelin {
namespace {

// Encoding in pieces gives the bytes of the whole, the mark once, whatever the piece size; the
// codecs that write each character on their own cut it into pieces of that many characters, the
// others (ISO-2022's shifts carry over) give it in one piece. A character that cannot be written
// is named by its index in the whole text, as encode names it.
TEST(CodecPieces, PiecesJoinedAreTheWholeEncoding) {
  struct Case {
    std::string codec;
    bool in_pieces;
  } cases[] = {
      {"utf-8", true},  {"utf-8-sig", true},  {"utf-16", true},       {"utf-16be", true},
      {"utf-32", true}, {"gb2312", true},     {"gbk", true},          {"gb18030", true},
      {"big5", true},   {"shift_jis", false}, {"iso-2022-jp", false},
  };
  for (const Case& c : cases) {
    const Codec codec = Codec::lookup(c.codec);
    // Characters every codec of the table can write, simplified and traditional alike.
    const std::u32string text = U"第一章 天地人\n山水日月，大小上下。\n";
    const std::string whole = codec.encode(text);
    for (size_t piece :
         {size_t{1}, size_t{2}, size_t{7}, text.size() - 1, text.size(), text.size() + 1}) {
      SCOPED_TRACE(c.codec + ", pieces of " + std::to_string(piece));
      std::string joined;
      size_t calls = 0;
      codec.encode_in_pieces(text, piece, [&](std::string_view bytes) {
        joined += bytes;
        ++calls;
      });
      EXPECT_TRUE(joined == whole);
      const size_t pieces = c.in_pieces ? (text.size() + piece - 1) / piece : 1;
      EXPECT_EQ(calls, pieces);
    }
  }
  // The error of the whole text, even where a family looks for one kind of fault (a surrogate)
  // in the whole text before another (a character without bytes in its table).
  struct Failing {
    std::string codec;
    std::u32string text;
    size_t piece;
    std::u32string written;  // the text of the pieces before the one that fails
  } failing[] = {
      {"latin1", U"abcdefgh\U0001F600", 3, U"abcdef"},
      {"gbk", U"abcdefgh\U0001F600", 3, U"abcdef"},
      {"utf-16", std::u32string(U"abcdefgh") + char32_t{0xD800}, 3, U"abcdef"},
      {"gbk", std::u32string(U"\u57FF\U000C3801") + char32_t{0xDEFF}, 2, U""},
  };
  for (const Failing& c : failing) {
    SCOPED_TRACE(c.codec + ", " + std::to_string(c.text.size()) + " characters");
    const Codec codec = Codec::lookup(c.codec);
    std::string expected;
    try {
      codec.encode(c.text);
    } catch (const EncodeError& error) {
      expected = error.what();
    }
    ASSERT_NE(expected, "");
    std::string written;
    try {
      codec.encode_in_pieces(c.text, c.piece, [&](std::string_view bytes) { written += bytes; });
      ADD_FAILURE() << "no error";
    } catch (const EncodeError& error) {
      EXPECT_EQ(error.what(), expected);
    }
    EXPECT_TRUE(written == (c.written.empty() ? "" : codec.encode(c.written))) << written;
  }
}

}  // namespace
}  // namespace karvelin
