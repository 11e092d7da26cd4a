#include "platform/console.h"

#include <gtest/gtest.h>

#include <sstream>

#include "platform/errors.h"

namespace karvelin {
namespace {

TEST(ConsoleTest, AnswersWithoutLineEnds) {
  std::istringstream in("a.txt\r\n\xff\xfe\n\nlast");
  std::ostringstream out;
  Console console(in, out);
  EXPECT_EQ(console.ask("路径: "), "a.txt");
  EXPECT_EQ(console.ask("? "), "\xff\xfe");  // bytes as typed
  EXPECT_EQ(console.ask("? "), "");
  EXPECT_EQ(console.ask("? "), "last");  // a last line without its end still counts
  EXPECT_THROW(console.ask("? "), EndOfInput);
  console.print(U"第一章");
  EXPECT_EQ(out.str(), "路径: ? ? ? ? 第一章\n");
}

TEST(ConsoleTest, TraceNamesKindAndMessage) {
  std::ostringstream err;
  write_trace(err, DecodeError("bad byte"));
  EXPECT_EQ(err.str(), "Traceback (most recent call last):\nDecodeError: bad byte\n");
}

}  // namespace
}  // namespace karvelin
