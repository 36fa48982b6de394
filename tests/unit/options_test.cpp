// The options' table for the two fronts: what the page refuses, the page's
// usage in the query string's form, and the one way numbers are written.
#include "platform/common/options.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using common::kOptionCount;
using common::kOptions;

TEST(OptionsTest, EachFrontRefusesWhatTheTableSaysIsNotItsAndTakesTheRest) {
  const struct {
    const char* arg;
    bool page;  // the page takes it
  } cases[] = {
      {"--display=window", false},
      {"--display=auto", false},
      {"--record=a.gif", false},
      {"--terminal-colours=256", false},
      {"--pause-at=300", true},
      {"--speed=max", true},
      {"--keys=a@3", true},
      {"--snapshot=3:a.png", true},
      {"--snapshot=3:a.txt", true},
      {"--help", true},
      {"--version", true},
  };
  // Each argument goes through the native front first, then the page's, with the same options and
  // error objects. The native front takes every one of them, so a false from the page is its own
  // refusal and not a badly written argument.
  for (const auto& c : cases) {
    common::Options options;
    std::string error;
    EXPECT_TRUE(common::ParseCommandLine({c.arg}, options, error, common::kNativeFront)) << c.arg << ": " << error;
    EXPECT_EQ(common::ParseCommandLine({c.arg}, options, error, common::kPageFront), c.page) << c.arg;
  }
  // Every row a front does not take says why, and that is what the front says.
  for (size_t i = 0; i < kOptionCount; ++i) {
    const common::OptionRow& row = kOptions[i];
    for (unsigned front : {common::kNativeFront, common::kPageFront}) {
      // The fronts field is a bit mask, so a row can belong to one front or both. Rows this front
      // takes are skipped, as are rows whose take is null.
      if ((row.fronts & front) || !row.take) continue;
      // The assertion ends the test on a null refusal, which could not be compared with a
      // std::string below.
      ASSERT_NE(row.refusal, nullptr) << row.synopsis;
      common::Options options;
      std::string error;
      // Rows with a value get the dummy value "x". The message must still equal the row's refusal
      // exactly, so a complaint about the value itself would fail here.
      EXPECT_FALSE(
          common::ParseCommandLine({std::string(row.name) + (row.takes_value ? "=x" : "")}, options, error, front));
      EXPECT_EQ(error, row.refusal);
    }
  }
}

TEST(OptionsTest, ThePagesUsageIsTheQueryStringsFormOfItsOwnRows) {
  const std::string page = common::UsageText(common::kPageFront), native = common::UsageText(common::kNativeFront);
  EXPECT_EQ(page.find("--"), std::string::npos) << page;
  for (size_t i = 0; i < kOptionCount; ++i) {
    const common::OptionRow& row = kOptions[i];
    // Adding 2 skips the leading dashes, so a synopsis "--a=B" is looked for as "  a=B " in the
    // page's text and as "  --a=B " in the native one. The spaces on both sides keep it from
    // matching inside a longer word.
    const std::string query = std::string("  ") + (row.synopsis + 2) + " ",
                      command = std::string("  ") + row.synopsis + " ";
    // Comparing two truth values checks both directions: a row the front takes must be listed, and
    // a row it refuses must not be.
    EXPECT_EQ(page.find(query) != std::string::npos, (row.fronts & common::kPageFront) != 0) << row.synopsis;
    EXPECT_EQ(native.find(command) != std::string::npos, (row.fronts & common::kNativeFront) != 0) << row.synopsis;
  }
  // The loop builds its expectations from the table itself; this literal pins the resulting text
  // independently of it.
  EXPECT_NE(page.find("  snapshot=FRAME "), std::string::npos);
}

// Every number of every option, on both fronts: decimal digits, a fraction
// only where the value need not be whole; what strtod or the browser's
// Number() would also take (signs, spaces, hexadecimal, exponents, inf) is
// refused with the rule in the message.
TEST(OptionsTest, NumbersAreDecimalDigitsWithAnOptionalFractionEverywhere) {
  // The table's rows hold references to these two strings, so they must live as long as the table
  // does.
  const std::string whole = common::kWholeNumberRule, fractional = common::kFractionalNumberRule;
  const struct {
    const char* arg;
    bool taken;
    // Filled in for every row but read only when the argument is refused.
    const std::string& rule;  // in the refusal
  } cases[] = {
      {"--speed=0.5", true, fractional},
      {"--speed=2", true, fractional},
      {"--speed=100", true, fractional},
      {"--speed=0.01", true, fractional},
      {"--speed=0050.50", true, fractional},
      {"--speed=0x10", false, fractional},
      {"--speed=0x1p-3", false, fractional},
      {"--speed= 2", false, fractional},
      {"--speed=2 ", false, fractional},
      {"--speed=+2", false, fractional},
      {"--speed=1e1", false, fractional},
      {"--speed=.5", false, fractional},
      {"--speed=5.", false, fractional},
      {"--speed=1.2.3", false, fractional},
      {"--speed=1,5", false, fractional},
      {"--speed=inf", false, fractional},
      {"--speed=nan", false, fractional},
      {"--speed=", false, fractional},
      {"--speed=0.001", false, fractional},
      {"--snapshot=007:a.png", true, whole},
      {"--snapshot=+5:a.png", false, whole},
      {"--snapshot= 5:a.png", false, whole},
      {"--snapshot=0x10:a.png", false, whole},
      {"--snapshot=5.0:a.png", false, whole},
      {"--snapshot=1e3:a.png", false, whole},
      {"--snapshot=1000000000000:a.png", false, whole},
      {"--record=10-20:a.webp", true, whole},
      {"--record=+1-20:a.webp", false, whole},
      {"--record=1-0x20:a.webp", false, whole},
      {"--record=1.5-20:a.webp", false, whole},
      {"--keys=a@5,#007", true, whole},
      {"--keys=a@+5", false, whole},
      {"--keys=a@ 5", false, whole},
      {"--keys=a@0x10", false, whole},
      {"--keys=a@5.0", false, whole},
      {"--keys=a@1e3", false, whole},
      {"--keys=a@-1", false, whole},
      {"--keys=#+5", false, whole},
      {"--keys=#0x1f", false, whole},
      {"--keys=#256", false, whole},
  };
  for (const auto& c : cases) {
    for (unsigned front : {common::kNativeFront, common::kPageFront}) {
      // The page refuses --record whatever its numbers are, so neither the expected result nor the
      // number rule in the message would apply. The rfind from position 0 is a test for the
      // prefix.
      if (front == common::kPageFront && std::string(c.arg).rfind("--record", 0) == 0) continue;
      // Fresh objects for each attempt keep a value or message from one front out of the other's
      // result.
      common::Options options;
      std::string error;
      EXPECT_EQ(common::ParseCommandLine({c.arg}, options, error, front), c.taken) << c.arg << ": " << error;
      // The opening bracket is part of the search, so the rule has to stand at the start of a
      // parenthesis in the message; what follows it is left open.
      if (!c.taken) EXPECT_NE(error.find("(" + c.rule), std::string::npos) << c.arg << ": " << error;
    }
  }
  // The values read.
  common::Options options;
  std::string error;
  // The front is left to the default argument here. Parsing has to succeed before the reads below,
  // because at(0) throws on an empty list.
  ASSERT_TRUE(common::ParseCommandLine({"--speed=0050.50", "--snapshot=007:a.png", "--keys=#007@0012"}, options, error));
  // 50.5 has an exact binary form, so plain equality is enough.
  EXPECT_EQ(options.speed, 50.5);
  EXPECT_EQ(options.snapshots.at(0).frame, 7);
  // Leading zeros do not mean octal: 0012 is frame 12, where an octal reading would give 10.
  EXPECT_EQ(options.keys.at(0).frame, 12);
}

}  // namespace
