#include "platform/console.h"

#include <errno.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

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
      {"trace", [](Console&, std::ostream& out) { write_trace(out, ValueError("x")); },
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
