#include "platform/console.h"

#include <errno.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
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

// Every way the console writes fails on a full device, with the system's reason, and is not
// mistaken for anything else (an ended input, above all).
TEST(ConsoleTest, WritesToAFullDeviceFail) {
  struct Case {
    std::string what;
    std::function<void(Console&, std::ostream&)> write;
    std::string stream;
  } cases[] = {
      {"print", [](Console& c, std::ostream&) { c.print("第一章"); }, "standard output"},
      {"print u32", [](Console& c, std::ostream&) { c.print(U"第一章"); }, "standard output"},
      {"ask", [](Console& c, std::ostream&) { c.ask("? "); }, "standard output"},
      // Text written past the console, held back until the last flush.
      {"flush",
       [](Console& c, std::ostream& out) {
         out << "held";
         c.flush();
       },
       "standard output"},
      {"trace", [](Console&, std::ostream& out) { write_trace(out, CountOutOfRange("x")); },
       "standard error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream full("/dev/full");
    ASSERT_TRUE(full.is_open());
    std::istringstream in("");  // an ask that got as far as reading would meet the end of input
    Console console(in, full);
    try {
      c.write(console, full);
      ADD_FAILURE() << "no error";
    } catch (const FileError& error) {
      EXPECT_EQ(error.what(), "cannot write to " + c.stream + ": " + std::strerror(ENOSPC));
    }
  }
}

// A failed write leaves the stream able to take the next one: it is tried, not skipped.
TEST(ConsoleTest, WritingGoesOnAfterAFailure) {
  // Takes nothing until it is opened.
  class Gate : public std::stringbuf {
   public:
    bool open = false;

   protected:
    int_type overflow(int_type c) override {
      return open ? std::stringbuf::overflow(c) : traits_type::eof();
    }
  } gate;
  std::ostream out(&gate);
  std::istringstream in("");
  Console console(in, out);
  EXPECT_THROW(console.print("lost"), FileError);
  gate.open = true;
  console.print("shown");
  EXPECT_EQ(gate.str(), "shown\n");
}

}  // namespace
}  // namespace karvelin
