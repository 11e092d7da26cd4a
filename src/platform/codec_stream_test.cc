// The Decoder's frame: marks, sequences cut between blocks and pieces, line ends.
#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "platform/codec.h"
#include "platform/errors.h"
#include "platform/utext.h"
#include "support/codec_check.h"
#include "support/novel.h"

namespace karvelin {
namespace {

using namespace std::string_literals;

// A marked codec drops one leading mark and no more, so a second mark survives as U+FEFF. For
// example, "utf-16" on FF FE FF FE drops the first pair and reads the second as U+FEFF. The
// unmarked codecs keep a mark as U+FEFF or, for latin1, as two ordinary characters. "utf-16"
// without a mark reads little-endian, so "a\0" gives a.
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
  // Each block size must give the same text. A mark cut between blocks waits in the decoder's head
  // until all of its bytes have arrived or the input ends.
  for (const Case& c : cases) {
    Codec codec = Codec::lookup(c.codec);
    for (size_t block : kBlockSizes) {
      SCOPED_TRACE(std::string(c.codec) + " on " + hex(c.bytes) + " block " +
                   std::to_string(block));
      EXPECT_EQ(decode_in_blocks(codec, c.bytes, block), c.text);
    }
  }
}

// A marked codec writes its mark even for empty text, and a UTF-16 or UTF-32 mark is written
// little-endian, like the text after it. An unmarked codec writes nothing for empty text.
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
    SCOPED_TRACE(std::string(c.codec) + " on \"" + to_utf8(c.text) + "\"");
    Codec codec = Codec::lookup(c.codec);
    EXPECT_EQ(hex(codec.encode(c.text)), hex(c.bytes));
    // The size counts the mark's bytes as well as the text's.
    EXPECT_EQ(codec.encoded_size(c.text), c.bytes.size());
  }
}

// E4 B8 are two of the three bytes of 中. SequenceDecoder keeps them in its carry and gives no
// character until the third byte arrives.
TEST(CodecDecode, CutSequenceWaitsForTheNextBlockAndFailsOnlyAtFinish) {
  Codec codec = Codec::lookup("utf-8");
  Decoder decoder(codec);
  std::u32string out;
  decoder.feed("a\xE4", out);
  decoder.feed("\xB8", out);
  EXPECT_EQ(out, U"a");
  decoder.feed("\xAD", out);
  EXPECT_EQ(out, U"a中");
  // finish decodes with final set, so a sequence still cut short there is an error, not a wait.
  decoder.feed("\xE4\xB8", out);
  EXPECT_THROW(decoder.finish(out), DecodeError);
}

// The text mixes CR LF, lone CR, LF then CR, and a closing CR. For example, "c\n\r\r\nd" becomes
// "c\n\n\nd": the LF, a lone CR, then a CR LF pair, each giving one LF.
TEST(CodecDecode, NewlinesAreTranslatedAlsoAcrossBlocks) {
  const std::u32string text = U"a\r\nb\rc\n\r\r\nd\r\n\n中\r";
  const std::u32string expected = U"a\nb\nc\n\n\nd\n\n中\n";
  for (const char* name :
       {"utf-8", "utf-16le", "utf-16be", "UTF-32", "gbk", "gb18030", "gb2312", "big5"}) {
    Codec codec = Codec::lookup(name);
    const std::string bytes = codec.encode(text);
    // Small blocks put a CR LF pair across a block end in many positions, which only last_cr
    // carried between feeds joins into one LF.
    for (size_t block = 0; block <= 9; ++block) {
      SCOPED_TRACE(std::string(name) + " block " + std::to_string(block));
      EXPECT_EQ(decode_in_blocks(codec, bytes, block), expected);
    }
  }
  // Marked codecs whose input starts without a mark: the first bytes wait until it is clear that
  // they are no mark, and may hold a CR.
  struct Case {
    const char* codec;
    std::string bytes;
  };
  // Here the first CRs sit in the decoder's head while the mark is undecided. feed looks for a CR
  // in head too, or these would pass untranslated. "\r\r\nx" gives a lone CR's LF, then one LF for
  // the pair.
  const Case unmarked[] = {{"utf-16", "\r\0\r\0\n\0x\0"s},
                           {"UTF-32", "\r\0\0\0\r\0\0\0\n\0\0\0x\0\0\0"s},
                           {"utf-8-sig", "\r\r\nx"}};
  for (const Case& c : unmarked) {
    for (size_t block = 0; block <= 5; ++block) {
      SCOPED_TRACE(std::string(c.codec) + " block " + std::to_string(block));
      EXPECT_EQ(decode_in_blocks(Codec::lookup(c.codec), c.bytes, block), U"\n\nx");
    }
  }
}

TEST(CodecDecode, BlockSizeDoesNotChangeTheText) {
  // U+20000 and U+1F600 take four bytes in utf-8 and gb18030 and a surrogate pair in UTF-16, so
  // block ends can fall inside them.
  const std::u32string text = make_paragraphs(2000) + U"𠀀😀 end";
  for (const char* name : {"utf-8", "utf-8-sig", "utf-16", "utf-16be", "UTF-32", "gb18030"}) {
    Codec codec = Codec::lookup(name);
    const std::string bytes = codec.encode(text);
    for (size_t block : kBlockSizes) {
      SCOPED_TRACE(std::string(name) + " block " + std::to_string(block));
      EXPECT_EQ(decode_in_blocks(codec, bytes, block), text);
    }
  }
  // Codecs that ICU decodes as a stream, with ICU's own carry-over between blocks.
  struct Case {
    const char* codec;
    std::u32string text;
  };
  // These are decoded by ICU with its own carry. ISO-2022-JP's shift into and out of Japanese
  // around "abc" must also survive a block end.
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
      EXPECT_EQ(decode_in_blocks(codec, bytes, block), c.text);
    }
  }
}

TEST(CodecDecode, LongBlocksKeepSequencesAndOffsetsAcrossTheDecodersPieces) {
  // A block is decoded a piece at a time; sequences of every length must cross the pieces' seams,
  // and an error far into a long block must still name its offset in the whole input.
  std::u32string text;
  const char32_t mix[] = {U'中', U'a', U'é', U'𠀀', U'\n', U'文', U'😀', U'。'};
  // The index formula varies which characters sit side by side. For example, i=0 gives 中, i=1
  // gives (7+0)%8=7, 。, and i=5 gives (35+1)%8=4, a line end.
  for (size_t i = 0; text.size() < 60000; ++i) text += mix[(i * 7 + i / 5) % std::size(mix)];
  for (const char* name : {"utf-8", "gb18030", "utf-16le"}) {
    Codec codec = Codec::lookup(name);
    const std::string bytes = codec.encode(text);
    for (size_t block : {size_t{0}, size_t{40000}, size_t{16385}}) {
      SCOPED_TRACE(std::string(name) + " block " + std::to_string(block));
      EXPECT_EQ(decode_in_blocks(codec, bytes, block), text);
    }
  }
  Codec utf8 = Codec::lookup("utf-8");
  const std::string good = utf8.encode(text);
  // Stepping past continuation bytes (10xxxxxx) puts 0xFF between whole characters, so the first
  // fault is 0xFF itself at offset `at`.
  size_t at = 50000;  // the first character boundary from there on
  while ((static_cast<unsigned char>(good[at]) & 0xC0) == 0x80) ++at;
  const std::string bad = good.substr(0, at) + "\xFF" + good.substr(at);
  try {
    decode_in_blocks(utf8, bad);
    ADD_FAILURE() << "no error";
  } catch (const DecodeError& e) {
    // The offset counts the bytes of every earlier block and piece, not just those of the block
    // that fails.
    EXPECT_NE(std::string(e.what()).find("0xFF at offset " + std::to_string(at)), std::string::npos)
        << e.what();
  }
}

}  // namespace
}  // namespace karvelin
