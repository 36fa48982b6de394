// The options' table for the two fronts: what the page refuses, and the
// page's usage in the query string's form.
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
      {"--pause-at=300", false},
      {"--speed=max", true},
      {"--keys=a@3", true},
      {"--snapshot=3:a.png", true},
      {"--snapshot=3:a.txt", true},
      {"--help", true},
      {"--version", true},
  };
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
      if ((row.fronts & front) || !row.take) continue;
      ASSERT_NE(row.refusal, nullptr) << row.synopsis;
      common::Options options;
      std::string error;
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
    const std::string query = std::string("  ") + (row.synopsis + 2) + " ",
                      command = std::string("  ") + row.synopsis + " ";
    EXPECT_EQ(page.find(query) != std::string::npos, (row.fronts & common::kPageFront) != 0) << row.synopsis;
    EXPECT_EQ(native.find(command) != std::string::npos, (row.fronts & common::kNativeFront) != 0) << row.synopsis;
  }
  EXPECT_NE(page.find("  snapshot=FRAME "), std::string::npos);
}

}  // namespace
