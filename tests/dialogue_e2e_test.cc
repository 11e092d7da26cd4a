// Whole runs of the program: answers on standard input, the whole of standard output compared line
// by line with what the user must see, the written files compared byte by byte.
#include <errno.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <limits>

#include "support/novel.h"
#include "support/program.h"
#include "support/transcript.h"

namespace karvelin {
namespace {

// The encoding every test file is written in. The same name is given to the support helpers, so
// the expected transcripts and part files use it too.
constexpr std::string_view kGbk = "gbk";
// How a trace on standard error begins: "karvelin: <kind>: <message>".
constexpr std::string_view kTrace = "karvelin: ";
// Compared as the whole of standard error after Ctrl+C, so the run may trace nothing else.
constexpr std::string_view kInterrupted = "\nkarvelin: Interrupted: Ctrl+C ended the run\n";

// Counts non-overlapping matches, because each search resumes after the end of the last match:
// "aa" occurs once in "aaa".
size_t occurrences(std::string_view text, std::string_view what) {
  size_t n = 0;
  for (size_t pos = text.find(what); pos != std::string_view::npos;
       pos = text.find(what, pos + what.size())) {
    ++n;
  }
  return n;
}

// A text without headings, about 6 KB in GBK: one part at any target of 0.5 MB or more.
std::u32string plain_text() {
  NovelOptions options;
  // A fixed seed makes every run produce the same text, so the expected sizes and splits repeat
  // from run to run.
  options.seed = 3;
  return make_paragraphs(3000, options);
}

// The encoded bytes are returned because the expected transcripts are built from them.
std::string write_gbk(const TempDir& dir, std::string_view name, std::u32string_view text) {
  std::string bytes = encode_as(text, kGbk);
  dir.write(name, bytes);
  return bytes;
}

// A clean exit means status 0, no ending by a signal and no trace at all on standard error.
void expect_clean_exit(const RunResult& run) {
  EXPECT_EQ(run.status, 0);
  EXPECT_FALSE(run.signaled);
  EXPECT_EQ(run.err, "");
}

TEST(DialogueRunTest, ChapterSplitAnsweredYesWritesEachGroupInGbk) {
  TempDir dir;
  Novel novel = novel_of(10, 2000, 11);
  std::string bytes = write_gbk(dir, "book.txt", novel.text);
  // About 4 KB a chapter against 10,485.76 bytes: two chapters to a part, a third never fits.
  const double target = 0.01;
  // A chapter's size is measured in GBK, the encoding the program reads and writes, not in code
  // points.
  auto size = [&](size_t i) {
    return static_cast<double>(encode_as(novel.chapter(i), kGbk).size());
  };
  // Each pair must fit, and each pair plus the next chapter must not. The last pair, 8 and 9, has
  // no third chapter to test.
  for (size_t i = 0; i < 10; i += 2) {
    ASSERT_LE(size(i) + size(i + 1), target * 1048576);
    if (i + 2 < 10) {
      ASSERT_GT(size(i) + size(i + 1) + size(i + 2), target * 1048576);
    }
  }
  const SplitPlan plan = {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {8, 9}};

  Transcript expected = until_confirmation(novel, bytes, kGbk, plan, target, "0.01");
  PartFiles files = add_chapter_writing(expected, novel, plan, kGbk, "book", "book_分割");
  expected.ask(kExitPrompt);

  // The answers are the path, the size in MB, the confirmation, and an empty line for the exit
  // prompt.
  RunResult run = run_karvelin(dir.path(), "book.txt\n0.01\ny\n\n");
  expect_clean_exit(run);
  EXPECT_TRUE(SameOutput(run.out, expected));
  expect_files(dir, "book_分割", files);
  // Nothing else may be left in the scratch folder, neither a temporary file nor a second folder.
  EXPECT_EQ(dir.list(), (std::vector<std::string>{"book.txt", "book_分割"}));
}

TEST(DialogueRunTest, ChapterSplitCancelledWritesNothing) {
  TempDir dir;
  Novel novel = novel_of(10, 2000, 11);
  std::string bytes = write_gbk(dir, "book.txt", novel.text);
  Transcript expected = until_confirmation(novel, bytes, kGbk,
                                           {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {8, 9}}, 0.01, "0.01");
  expected.print(kCancelled).ask(kExitPrompt);

  RunResult run = run_karvelin(dir.path(), "book.txt\n0.01\nn\n\n");
  expect_clean_exit(run);
  EXPECT_TRUE(SameOutput(run.out, expected));
  EXPECT_EQ(dir.list(), std::vector<std::string>{"book.txt"});
}

TEST(DialogueRunTest, OnlyYesAnswersStartTheSplit) {
  const Novel novel = novel_of(3, 300, 2);
  // At 5 MB all three chapters fit in one part, so a yes writes exactly one file.
  const SplitPlan plan = {{0, 1, 2}};
  struct Case {
    std::string answer;
    bool yes;
  } cases[] = {
      {"y", true},           {"Y", true},          {" yes ", true},     {"YES", true}, {"是", true},
      {"确定", true},        {"\u3000是\t", true}, {"n", false},        {"no", false}, {"", false},
      {"yes please", false}, {"是的", false},      {"\xff\xfe", false},
  };
  // Each answer gets a fresh scratch folder, so a folder written by a yes case cannot change what
  // the next case finds.
  for (const Case& c : cases) {
    SCOPED_TRACE("answer [" + c.answer + "]");
    TempDir dir;
    std::string bytes = write_gbk(dir, "book.txt", novel.text);
    Transcript expected = until_confirmation(novel, bytes, kGbk, plan, 5, "5.0");
    PartFiles files;
    if (c.yes) {
      files = add_chapter_writing(expected, novel, plan, kGbk, "book", "book_分割");
    } else {
      expected.print(kCancelled);
    }
    expected.ask(kExitPrompt);

    // The answer goes in as raw bytes, so the invalid pair FF FE reaches the program as typed and
    // must read as no.
    RunResult run = run_karvelin(dir.path(), "book.txt\n5\n" + c.answer + "\n\n");
    expect_clean_exit(run);
    EXPECT_TRUE(SameOutput(run.out, expected));
    if (c.yes) {
      expect_files(dir, "book_分割", files);
    } else {
      EXPECT_FALSE(dir.exists("book_分割"));
    }
  }
}

TEST(DialogueRunTest, OversizeChaptersAreWarnedBeforeThePreviewAndAgainBeforeWriting) {
  TempDir dir;
  Novel novel = novel_of(3, 600, 5);
  std::string bytes = write_gbk(dir, "my books/book.txt", novel.text);
  const double target = 0.001;  // 1,048.576 bytes: every chapter is larger
  for (size_t i = 0; i < 3; ++i) {
    ASSERT_GT(static_cast<double>(encode_as(novel.chapter(i), kGbk).size()), target * 1048576);
  }
  const SplitPlan plan = {{0}, {1}, {2}};
  // The answer below is an absolute path, so the messages show the part folder with the scratch
  // path, while expect_files takes it relative to `dir`.
  const std::string split_dir = dir.path() + "/my books/book_分割";

  Transcript expected = until_confirmation(novel, bytes, kGbk, plan, target, "0.001");
  add_oversize_warnings(expected, novel, kGbk, target, "0.001");
  PartFiles files = add_chapter_writing(expected, novel, plan, kGbk, "book", split_dir);
  expected.ask(kExitPrompt);

  // Dragged into the console: quoted, with blanks around.
  RunResult run =
      run_karvelin(dir.path(), "  \"" + dir.file("my books/book.txt") + "\"  \n0.001\n确定\n\n");
  expect_clean_exit(run);
  EXPECT_TRUE(SameOutput(run.out, expected));
  expect_files(dir, "my books/book_分割", files);
}

// A novel past chapter 100 in Chinese numerals: 第一百零一章 to 第一百零九章 (with 零) are chapters
// of their own, in the list, the warnings, the preview and the part names; the preface is in the
// first part.
TEST(DialogueRunTest, ChaptersPastOneHundredWithZeroInTheirNumbers) {
  TempDir dir;
  Novel novel = novel_of(112, 150, 23);
  // Titles are counted from zero, so index 100 is the 101st chapter and index 108 the 109th.
  ASSERT_TRUE(novel.titles[100].starts_with(U"第一百零一章 "));
  ASSERT_TRUE(novel.titles[108].starts_with(U"第一百零九章 "));
  std::string bytes = write_gbk(dir, "book.txt", novel.text);
  // Because every chapter is over the target, each chapter becomes a part of its own, and all 112
  // are warned about.
  const double target = 0.0001;  // 104.8576 bytes: every chapter is a part of its own
  SplitPlan plan;
  for (size_t i = 0; i < 112; ++i) plan.push_back({i});

  Transcript expected = until_confirmation(novel, bytes, kGbk, plan, target, "0.0001");
  add_oversize_warnings(expected, novel, kGbk, target, "0.0001");
  PartFiles files = add_chapter_writing(expected, novel, plan, kGbk, "book", "book_分割");
  expected.ask(kExitPrompt);

  RunResult run = run_karvelin(dir.path(), "book.txt\n0.0001\ny\n\n");
  expect_clean_exit(run);
  EXPECT_TRUE(SameOutput(run.out, expected));
  expect_files(dir, "book_分割", files);
}

TEST(DialogueRunTest, FolderNamedLikeATextFileIsReportedAndTheRunEndsNormally) {
  TempDir dir;
  // A folder whose name passes the extension check but that cannot be read as a file.
  std::filesystem::create_directory(dir.file("x.txt"));
  Transcript expected;
  expected.banner().ask(kPathPrompt).print("\n正在加载文件...");
  expected.error_report("", /*exact=*/false).ask(kExitPrompt);

  RunResult run = run_karvelin(dir.path(), "x.txt\n\n");
  // The error is reported and the dialogue goes on to the exit prompt, so the status is still 0.
  // One trace on standard error shows it was logged once.
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(SameOutput(run.out, expected));
  EXPECT_TRUE(run.err.starts_with(kTrace)) << run.err;
  EXPECT_EQ(occurrences(run.err, kTrace), 1u);
}

TEST(DialogueRunTest, ErrorWhileWritingIsReportedAfterTheConfirmation) {
  TempDir dir;
  Novel novel = novel_of(3, 300, 2);
  std::string bytes = write_gbk(dir, "book.txt", novel.text);
  // A plain file where the part folder must go, so creating that folder fails only after the yes.
  dir.write("book_分割", "a file where the folder should go");
  Transcript expected = until_confirmation(novel, bytes, kGbk, {{0, 1, 2}}, 5, "5.0");
  expected.error_report("", /*exact=*/false).ask(kExitPrompt);

  RunResult run = run_karvelin(dir.path(), "book.txt\n5\ny\n\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(SameOutput(run.out, expected));
  EXPECT_EQ(occurrences(run.err, kTrace), 1u) << run.err;
  // The blocking file is left as it was: the failed write does not replace it.
  EXPECT_EQ(dir.read("book_分割"), "a file where the folder should go");
}

TEST(DialogueRunTest, EndOfInputAtEachPrompt) {
  TempDir dir;
  const Novel novel = novel_of(3, 300, 2);
  const std::string book = write_gbk(dir, "book.txt", novel.text);
  const std::u32string plain = plain_text();
  const std::string plain_bytes = write_gbk(dir, "plain.txt", plain);

  struct Case {
    std::string where;
    std::string input;
    Transcript expected;
    // At the path prompt and at the exit prompt, end of input comes with no error report before
    // it, so only the trace of the error that ends the run remains.
    size_t traces;  // the report's own trace, and the one of the error that ends the run
  };
  std::vector<Case> cases;
  {
    Transcript t;
    t.banner().ask(kPathPrompt);
    cases.push_back({"path prompt", "", t, 1});
  }
  {
    Transcript t = until_size_prompt(book, novel.text.size(), 3);
    t.error_report(kEndOfInput).ask(kExitPrompt);
    cases.push_back({"size prompt", "book.txt\n", t, 2});
  }
  {
    Transcript t = until_confirmation(novel, book, kGbk, {{0, 1, 2}}, 5, "5.0");
    t.error_report(kEndOfInput).ask(kExitPrompt);
    cases.push_back({"confirmation prompt", "book.txt\n5\n", t, 2});
  }
  {
    // The plain text has no headings, so it takes the size-only flow, whose confirmation comes
    // after the size-only header.
    Transcript t = until_size_prompt(plain_bytes, plain.size(), 0);
    add_size_only_header(t, size_split(plain, kGbk, 5), "5.0");
    t.error_report(kEndOfInput).ask(kExitPrompt);
    cases.push_back({"size-only confirmation prompt", "plain.txt\n5\n", t, 2});
  }
  {
    Transcript t = until_confirmation(novel, book, kGbk, {{0, 1, 2}}, 5, "5.0");
    t.print(kCancelled).ask(kExitPrompt);
    cases.push_back({"exit prompt", "book.txt\n5\nn\n", t, 1});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    RunResult run = run_karvelin(dir.path(), c.input);
    // Running out of input at any prompt ends the run with status 1, but not by a signal.
    EXPECT_EQ(run.status, 1);
    EXPECT_FALSE(run.signaled);
    EXPECT_TRUE(SameOutput(run.out, c.expected));
    EXPECT_EQ(occurrences(run.err, kTrace), c.traces) << run.err;
    // Every trace must be the EndOfInput trace with its message, so each trace counted above is of
    // that kind.
    EXPECT_EQ(occurrences(run.err, std::string(kTrace) + "EndOfInput: " + std::string(kEndOfInput)),
              c.traces)
        << run.err;
  }
  // No case writes anything: end of input comes before any yes.
  EXPECT_EQ(dir.list(), (std::vector<std::string>{"book.txt", "plain.txt"}));
}

TEST(DialogueRunTest, RejectedSizeAnswersAskAgain) {
  TempDir dir;
  const std::u32string plain = plain_text();
  const std::string bytes = write_gbk(dir, "plain.txt", plain);
  struct Case {
    std::string answer;
    std::string_view message;
  } cases[] = {
      {"abc", kNotANumber},  {"", kNotANumber},         {"5MB", kNotANumber},
      {"1,5", kNotANumber},  {"0x10", kNotANumber},     {"1__0", kNotANumber},
      {"_1", kNotANumber},   {"5 5", kNotANumber},      {".", kNotANumber},
      {"五", kNotANumber},   {"\xff\xfe", kNotANumber}, {"0", kNotPositive},
      {"-0", kNotPositive},  {"-1", kNotPositive},      {"-3.5", kNotPositive},
      {"nan", kNotPositive}, {"-inf", kNotPositive},    {"1e-400", kNotPositive},
  };
  Transcript expected = until_size_prompt(bytes, plain.size(), 0);
  std::string input = "plain.txt\n";
  for (const Case& c : cases) {
    // Each rejected answer prints its message and asks for the size again, with nothing else in
    // between.
    expected.print(c.message).ask(kSizePrompt);
    input += c.answer + "\n";
  }
  // After all the rejections, "5" then "n" gives the same header and cancellation as a first
  // answer of 5 would.
  add_size_only_header(expected, size_split(plain, kGbk, 5), "5.0");
  expected.print(kCancelled);

  RunResult run = run_karvelin(dir.path(), input + "5\nn\n");
  expect_clean_exit(run);
  EXPECT_TRUE(SameOutput(run.out, expected));
}

TEST(DialogueRunTest, AcceptedSizeAnswers) {
  TempDir dir;
  const std::u32string plain = plain_text();
  const std::string bytes = write_gbk(dir, "plain.txt", plain);
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    std::string answer;
    double value;
    std::string shown;
  } cases[] = {
      {"5", 5, "5.0"},          {"5.0", 5, "5.0"},       {"+5", 5, "5.0"},
      {"5.", 5, "5.0"},         {"0.5", 0.5, "0.5"},     {".5", 0.5, "0.5"},
      {"1e1", 10, "10.0"},      {"1_0", 10, "10.0"},     {"\xef\xbc\x95", 5, "5.0"},  // ５
      {" \t5\u3000", 5, "5.0"}, {"1E-5", 1e-5, "1e-05"}, {"inf", inf, "inf"},
      {"Infinity", inf, "inf"}, {"1e400", inf, "inf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("answer [" + c.answer + "]");
    Transcript expected = until_size_prompt(bytes, plain.size(), 0);
    // The expected split is computed from the parsed value, so each case checks both the parse and
    // the planning.
    add_size_only_header(expected, size_split(plain, kGbk, c.value), c.shown);
    expected.print(kCancelled);
    RunResult run = run_karvelin(dir.path(), "plain.txt\n" + c.answer + "\nn\n");
    expect_clean_exit(run);
    EXPECT_TRUE(SameOutput(run.out, expected));
  }
}

TEST(DialogueRunTest, RejectedPathsAskAgain) {
  TempDir dir;
  const std::u32string plain = plain_text();
  const std::string bytes = write_gbk(dir, "plain.txt", plain);
  dir.write("notes.text", "x");
  dir.write("plain.txt.bak", "x");
  const std::string answers[] = {
      "missing.txt",    "",     "   ",          "notes.text", "plain.txt.bak", "plain",
      "\"plain.txt \"", ".txt", "\xff\xfe.txt", "plain.tx",   "\"\"",
  };
  // Read as a shell word too, these still name no single existing path: two words, a quote left
  // open, a glob (nothing is expanded), an escaped blank that the name does not hold.
  const std::string shell_answers[] = {
      "'plain.txt' 'plain.txt'", "plain.txt plain.txt", "'plain.txt", "'./'*.txt", "plain\\ .txt",
  };
  Transcript expected;
  expected.banner();
  std::string input;
  for (const std::string& answer : answers) {
    expected.ask(kPathPrompt).print(kPathRejected);
    input += answer + "\n";
  }
  for (const std::string& answer : shell_answers) {
    expected.ask(kPathPrompt).print(kPathRejected);
    input += answer + "\n";
  }
  // Continues the transcript that already holds the banner and every rejection, instead of
  // starting one afresh.
  expected.through_size_prompt(bytes, plain.size(), 0);
  add_size_only_header(expected, size_split(plain, kGbk, 5), "5.0");
  expected.print(kCancelled);

  RunResult run = run_karvelin(dir.path(), input + "plain.txt\n5\nn\n");
  expect_clean_exit(run);
  EXPECT_TRUE(SameOutput(run.out, expected));
}

TEST(DialogueRunTest, AcceptedPathForms) {
  const std::u32string plain = plain_text();
  const SizeSplit split = size_split(plain, kGbk, 5);
  // At 5 MB the text is one part, so each case below writes exactly one file.
  ASSERT_EQ(split.num_files, 1u);
  struct Case {
    std::string file;       // where the text is, in the scratch folder
    std::string answer;     // what is typed; {} stands for the scratch folder
    std::string folder;     // where the parts go, in the scratch folder
    std::string base;       // the parts' base name
    bool absolute = false;  // the answer, so the messages, name the scratch folder
  } cases[] = {
      {"plain.txt", "plain.txt", "", "plain"},
      {"plain.txt", "  \"plain.txt\"  ", "", "plain"},
      {"plain.txt", "\"\"plain.txt\"\"", "", "plain"},
      {"plain.txt", "\"plain.txt", "", "plain"},
      {"plain.txt", "plain.txt\"", "", "plain"},
      {"plain.txt", "\u3000\"plain.txt\"\t", "", "plain"},
      {"PLAIN.TXT", "PLAIN.TXT", "", "PLAIN"},
      {"Plain.Txt", "Plain.Txt", "", "Plain"},
      {"a.b.txt", "a.b.txt", "", "a.b"},
      {"sub/plain.txt", "sub/plain.txt", "sub/", "plain"},
      {"my books/书.txt", "\"{}/my books/书.txt\"", "my books/", "书", true},
      // Dropped into a terminal that quotes the path as one shell word, a blank after it.
      {"我的 小说's.txt", "'{}/我的 小说'\\''s.txt' ", "", "我的 小说's", true},
      {"my novel.txt", "{}/my\\ novel.txt", "", "my novel", true},
      {"my novel.txt", "my\\ novel.txt", "", "my novel"},
      {"say \"hi\".txt", "\"say \\\"hi\\\".txt\"", "", "say \"hi\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("answer [" + c.answer + "]");
    TempDir dir;
    std::string answer = c.answer;
    // Only the first "{}" is replaced; each case holds at most one.
    if (size_t at = answer.find("{}"); at != std::string::npos) answer.replace(at, 2, dir.path());
    // The part folder sits beside the text, named after the base with the size-split suffix; the
    // "sub/" case puts it inside "sub".
    const std::string folder = c.folder + c.base + "_按大小分割";
    const std::string bytes = write_gbk(dir, c.file, plain);
    Transcript expected = until_size_prompt(bytes, plain.size(), 0);
    add_size_only_header(expected, split, "5.0");
    PartFiles files = add_size_only_writing(expected, split, kGbk, c.base,
                                            c.absolute ? dir.file(folder) : folder);

    RunResult run = run_karvelin(dir.path(), answer + "\n5\ny\n");
    expect_clean_exit(run);
    EXPECT_TRUE(SameOutput(run.out, expected));
    expect_files(dir, folder, files);
  }
}

// A name that exists as typed is taken as typed, even where reading it as a shell word would
// name another existing file.
TEST(DialogueRunTest, AnExistingPathIsNotUnquoted) {
  const std::u32string plain = plain_text();
  const SizeSplit split = size_split(plain, kGbk, 5);
  struct Case {
    std::string answer, base;
    std::string other;  // what the answer names as a shell word
  } cases[] = {
      {"'a'.txt", "'a'", "a.txt"},
      {"a\\ b.txt", "a\\ b", "a b.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("answer [" + c.answer + "]");
    TempDir dir;
    // The text is written under the name exactly as typed, quotes and backslash included, and a
    // second copy under the name the shell reading would give.
    const std::string bytes = write_gbk(dir, c.answer, plain);
    write_gbk(dir, c.other, plain);
    const std::string folder = c.base + "_按大小分割";
    Transcript expected = until_size_prompt(bytes, plain.size(), 0);
    add_size_only_header(expected, split, "5.0");
    PartFiles files = add_size_only_writing(expected, split, kGbk, c.base, folder);

    RunResult run = run_karvelin(dir.path(), c.answer + "\n5\ny\n");
    expect_clean_exit(run);
    EXPECT_TRUE(SameOutput(run.out, expected));
    expect_files(dir, folder, files);
    std::vector<std::string> entries = {c.answer, c.other, folder};
    std::sort(entries.begin(), entries.end());
    // Only the typed file's folder may appear; a folder from the other file would show that the
    // answer was unquoted.
    EXPECT_EQ(dir.list(), entries);  // nothing made from the other file
  }
}

// Standard output on a full device: the banner already cannot be written, which ends the run
// before anything is asked or written, with the trace on standard error and status 1.
TEST(DialogueRunTest, StandardOutputThatCannotBeWrittenEndsTheRunWithStatus1) {
  TempDir dir;
  write_gbk(dir, "book.txt", novel_of(3, 300, 2).text);
  RunOptions options;
  options.cwd = dir.path();
  options.input = "book.txt\n5\ny\n\n";
  // Every write to this device fails with ENOSPC, so the very first output, the banner, already
  // fails.
  options.stdout_file = "/dev/full";
  RunResult run = run_program(options);
  EXPECT_EQ(run.status, 1);
  EXPECT_FALSE(run.signaled);
  EXPECT_EQ(occurrences(run.err, kTrace), 1u) << run.err;
  const std::string reason =
      std::string("cannot write to standard output: ") + std::strerror(ENOSPC) + "\n";
  // The trace ends with the reason, built from the system's text for ENOSPC, so it matches on any
  // platform's wording.
  EXPECT_TRUE(run.err.ends_with(reason)) << run.err;
  // The run ended before the path was read, so nothing was written.
  EXPECT_EQ(dir.list(), std::vector<std::string>{"book.txt"});
}

TEST(DialogueRunTest, CtrlCEndsTheRunAtOnce) {
  TempDir dir;
  const Novel novel = novel_of(3, 300, 2);
  const std::string bytes = write_gbk(dir, "book.txt", novel.text);
  {
    SCOPED_TRACE("at the size prompt");
    Transcript expected = until_size_prompt(bytes, novel.text.size(), 3);
    // The interruption comes at the prompt passed as the last argument; the prompt text must be
    // byte for byte what the program prints.
    RunResult run = run_karvelin_interrupted(dir.path(), "book.txt\n",
                                             "请输入每个文件的目标大小(MB，例如: 5): ");
    // The run ends with status 1 and is not reported as killed by the signal, so the program
    // handles Ctrl+C and exits on its own.
    EXPECT_EQ(run.status, 1);
    EXPECT_FALSE(run.signaled);
    // Nothing after the prompt: no retry message, no error report, no exit prompt.
    EXPECT_TRUE(SameOutput(run.out, expected));
    EXPECT_EQ(run.err, kInterrupted);
  }
  {
    SCOPED_TRACE("at the confirmation prompt");
    Transcript expected = until_confirmation(novel, bytes, kGbk, {{0, 1, 2}}, 5, "5.0");
    RunResult run = run_karvelin_interrupted(dir.path(), "book.txt\n5\n", "是否开始分割？(y/n): ");
    EXPECT_EQ(run.status, 1);
    EXPECT_FALSE(run.signaled);
    EXPECT_TRUE(SameOutput(run.out, expected));
    EXPECT_EQ(run.err, kInterrupted);
  }
  // Neither interruption leaves any file or folder behind.
  EXPECT_EQ(dir.list(), std::vector<std::string>{"book.txt"});
}

}  // namespace
}  // namespace karvelin
