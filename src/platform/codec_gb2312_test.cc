// GB 2312, hand-written over its table.
#include <gtest/gtest.h>

#include <string>

#include "platform/codec.h"
#include "platform/errors.h"
#include "platform/utext.h"
#include "support/codec_check.h"
#include "support/novel.h"

namespace karvelin {
namespace {

TEST(CodecDecode, Gb2312ReadsGb2312TextAndRefusesGbkOnlyCharacters) {
  Codec gbk = Codec::lookup("gbk");
  Codec gb2312 = Codec::lookup("gb2312");
  // The common characters all belong to GB 2312, where GBK agrees with it.
  std::u32string text = make_paragraphs(3000);
  std::string bytes = gbk.encode(text);
  EXPECT_EQ(decode_in_blocks(gb2312, bytes), text);
  EXPECT_EQ(gb2312.encode(text), bytes);
  for (std::u32string extra : {U"丂", U"ⅰ", U"\uE000"}) {
    SCOPED_TRACE(to_utf8(extra));
    EXPECT_THROW(decode_in_blocks(gb2312, gbk.encode(U"啊" + extra)), DecodeError);
    EXPECT_THROW(gb2312.encode(U"啊" + extra), EncodeError);
  }
}

}  // namespace
}  // namespace karvelin
