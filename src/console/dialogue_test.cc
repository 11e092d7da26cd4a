#include "console/dialogue.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <sstream>
#include <streambuf>
#include <string>

#include "support/novel.h"

namespace karvelin {
namespace {

// Takes `room` bytes, then fails every write, as a device that fills up.
class FillingBuf : public std::streambuf {
 public:
  explicit FillingBuf(size_t room) : room_(room) {}
  const std::string& text() const { return text_; }

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    if (text_.size() >= room_) return traits_type::eof();
    text_ += traits_type::to_char_type(c);
    return c;
  }

 private:
  size_t room_;
  std::string text_;
};

constexpr size_t kUnlimited = std::numeric_limits<size_t>::max();

// A folder named like a text file passes the path prompt and fails at loading, so the run goes
// through the error report to the exit prompt. When the report or its trace cannot be written,
// the run ends there with status 1 rather than going on to the exit prompt.
TEST(DialogueTest, AnErrorReportThatCannotBeWrittenEndsTheRun) {
  TempDir dir;
  std::filesystem::create_directory(dir.file("x.txt"));
  const std::string input = dir.file("x.txt") + "\n\n";
  struct Run {
    int status;
    std::string out, err;
    bool exit_prompt_answered;
  };
  auto run = [&](size_t out_room, size_t err_room) {
    std::istringstream in(input);
    FillingBuf out_buf(out_room), err_buf(err_room);
    std::ostream out(&out_buf), err(&err_buf);
    int status = run_dialogue(in, out, err);
    std::string rest;
    bool unread = static_cast<bool>(std::getline(in, rest));
    return Run{status, out_buf.text(), err_buf.text(), !unread};
  };

  const Run normal = run(kUnlimited, kUnlimited);
  ASSERT_EQ(normal.status, 0);
  ASSERT_TRUE(normal.exit_prompt_answered);
  const size_t report = normal.out.find("\n错误: ");
  ASSERT_NE(report, std::string::npos) << normal.out;
  const size_t exit_prompt = normal.out.find("\n按回车键退出...");
  ASSERT_NE(exit_prompt, std::string::npos) << normal.out;

  struct Case {
    std::string what;
    size_t out_room, err_room;
    std::string out;      // what is written to standard output
    std::string err_has;  // in standard error, when it takes anything
  } cases[] = {
      {"standard output fills up before the report", report, kUnlimited,
       normal.out.substr(0, report), "cannot write to standard output"},
      // The report line is out; its trace is not.
      {"standard error is full", kUnlimited, 0, normal.out.substr(0, exit_prompt), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Run r = run(c.out_room, c.err_room);
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(r.exit_prompt_answered);
    EXPECT_EQ(r.out, c.out);
    if (c.err_room > 0) {
      EXPECT_NE(r.err.find(c.err_has), std::string::npos) << r.err;
    }
  }
}

}  // namespace
}  // namespace karvelin
