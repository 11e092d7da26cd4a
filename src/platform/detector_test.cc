#include "platform/detector.h"

#include <gtest/gtest.h>
#include <unicode/ucsdet.h>

#include <fstream>
#include <iterator>
#include <string>

#include "platform/codec.h"
#include "platform/utext.h"
#include "support/novel.h"

namespace karvelin {
namespace {

using namespace std::string_literals;

TEST(IcuDetector, EmptySampleGivesNothing) {
  Detection d = make_icu_detector()->detect("");
  EXPECT_FALSE(d.encoding.has_value());
  EXPECT_EQ(d.confidence, 0.0);
}

TEST(IcuDetector, MarksAndPlainAsciiAreCertain) {
  struct Case {
    std::string sample;
    const char* encoding;
  };
  const Case cases[] = {
      {"\xEF\xBB\xBF", "UTF-8-SIG"},
      {"\xEF\xBB\xBF"
       "abc",
       "UTF-8-SIG"},
      {"\xFF\xFE\0\0a\0\0\0"s, "UTF-32"},
      {"\0\0\xFE\xFF\0\0\0a"s, "UTF-32"},
      {"\xFF\xFE\0\0"s, "UTF-32"},
      {"\xFF\xFE"
       "a\0"s,
       "UTF-16"},
      {"\xFE\xFF\0a"s, "UTF-16"},
      {"\xFF\xFE", "UTF-16"},
      {"Chapter 1\r\n\tThe end.~\x7F\x01", "ascii"},
  };
  auto detector = make_icu_detector();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.encoding);
    Detection d = detector->detect(c.sample);
    EXPECT_EQ(d.encoding, c.encoding);
    EXPECT_EQ(d.confidence, 1.0);
  }
  // A NUL byte is not plain text: ICU decides.
  EXPECT_NE(detector->detect("abc\0def"s).encoding, "ascii");
}

TEST(IcuDetector, ChineseTextIsDetectedAndDecodesWithTheDetectedName) {
  struct Case {
    const char* codec;     // what the sample is written in
    const char* detected;  // what the detector calls it
    const char* heading;   // ASCII start: ICU tells unmarked UTF-16 apart only by its ASCII
  };
  const Case cases[] = {
      {"gbk", "GB18030", ""},
      {"big5", "Big5", ""},
      {"utf-8", "UTF-8", ""},
      {"utf-8-sig", "UTF-8-SIG", ""},
      {"utf-16", "UTF-16", ""},
      {"utf-16le", "UTF-16LE", "Chapter 1\n"},
      {"utf-16be", "UTF-16BE", "Chapter 1\n"},
  };
  auto detector = make_icu_detector();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.codec);
    Codec codec = Codec::lookup(c.codec);
    NovelOptions options;
    options.seed = 11;
    options.fits_codec = c.codec;
    std::u32string text = make_paragraphs(3000, options);
    text.insert(0, from_utf8(c.heading).value());
    std::string bytes = codec.encode(text);
    Detection d = detector->detect(std::string_view(bytes).substr(0, 50000));
    ASSERT_EQ(d.encoding, c.detected);
    EXPECT_GT(d.confidence, 0.5);
    EXPECT_LE(d.confidence, 1.0);
    EXPECT_EQ(decode_as(bytes, *d.encoding), text);
  }
}

TEST(IcuDetector, PassesOverMatchesThatNoCodecOpens) {
  // Hebrew-looking EBCDIC bytes (IBM424), for which ICU has a recogniser but no converter.
  std::string sample;
  for (int rep = 0; rep < 2; ++rep) {
    for (const char* word : {"\x69\x58\x45", "\x69\x56\x45", "\x69\x54\x71", "\x69\x54\x55",
                             "\x69\x54\x45", "\x69\x54\x41", "\x69\x51\x71", "\x69\x51\x55"}) {
      sample += word;
      sample += '\x40';  // EBCDIC space
    }
  }
  sample += '\x81';  // not plain ASCII
  {
    // The sample does what it is meant to: ICU's own first choice is the EBCDIC Hebrew one.
    UErrorCode err = U_ZERO_ERROR;
    UCharsetDetector* icu = ucsdet_open(&err);
    ucsdet_setText(icu, sample.data(), static_cast<int32_t>(sample.size()), &err);
    std::string best = ucsdet_getName(ucsdet_detect(icu, &err), &err);
    ucsdet_close(icu);
    ASSERT_TRUE(best.starts_with("IBM424")) << best;
  }
  Detection d = make_icu_detector()->detect(sample);
  ASSERT_TRUE(d.encoding.has_value());
  EXPECT_FALSE(d.encoding->starts_with("IBM42")) << *d.encoding;
  EXPECT_LT(d.confidence, 0.98);
  EXPECT_NO_THROW(Codec::lookup(*d.encoding));
}

}  // namespace
}  // namespace karvelin
