#include "platform/console.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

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
  struct Case {
    std::function<void()> raise;
    std::string trace;
  };
  const std::vector<Case> cases = {
      {[] { throw DecodeError("bad byte"); }, "karvelin: DecodeError: bad byte\n"},
      {[] { throw UnknownEncoding("unknown encoding: x"); },
       "karvelin: UnknownEncoding: unknown encoding: x\n"},
      {[] { throw CountOutOfRange("too many"); }, "karvelin: CountOutOfRange: too many\n"},
      {[] { throw FileError(""); }, "karvelin: FileError: \n"},
      // Not the program's own: memory running out, and anything else.
      {[] { throw std::bad_alloc(); }, "karvelin: OutOfMemory: std::bad_alloc\n"},
      {[] { throw std::length_error("basic_string::_M_create"); },
       "karvelin: Error: basic_string::_M_create\n"},
  };
  for (const Case& c : cases) {
    std::ostringstream err;
    try {
      c.raise();
    } catch (const std::exception& error) {
      write_trace(err, error);
    }
    EXPECT_EQ(err.str(), c.trace);
  }
  // The message of an ended input, which the error report shows after "错误: ".
  std::istringstream in;
  std::ostringstream out;
  Console console(in, out);
  try {
    console.ask("? ");
    ADD_FAILURE() << "no error at the end of input";
  } catch (const EndOfInput& error) {
    std::ostringstream err;
    write_trace(err, error);
    EXPECT_EQ(err.str(), "karvelin: EndOfInput: input ended while waiting for an answer\n");
  }
}

}  // namespace
}  // namespace karvelin
