/*
 * Produces a numbered message pattern per thread and checks it again on the receiving side.
 * LogFrom writes the pattern, LoggedTexts reduces the received blocks to pairs of text and data,
 * and ExpectEveryMessageInOrder compares these with the numbers each thread must have reached.
 */
#include "diag/two_threads_helpers.h"

#include <gtest/gtest.h>

#include <map>

void LogFrom(TNxDebugger& debugger, const std::string& thread) {
  for (int i = 0; i < kPerThread; ++i) {
    const std::string text = thread + " " + std::to_string(i);
    if (i % 2) debugger.LogMessageData(text, "payload of " + text);
    else debugger.LogMessage(text);
  }
}

void ExpectEveryMessageInOrder(const std::vector<std::pair<std::string, std::string>>& texts_and_data) {
  std::map<std::string, int> next;
  for (const auto& [text, data] : texts_and_data) {
    const std::size_t space = text.find(' ');
    ASSERT_NE(space, std::string::npos) << text;
    const std::string thread = text.substr(0, space);
    // A thread's first lookup yields 0. If "A 3" is lost, "A 4" meets the expected 3 and fails;
    // interleaving with the other thread doesn't matter.
    EXPECT_EQ(std::stoi(text.substr(space + 1)), next[thread]) << text;
    ++next[thread];
    if (!data.empty()) {
      EXPECT_EQ(data, "payload of " + text) << text;
    }
  }
  EXPECT_EQ(next.size(), 2u);
  // The totals catch messages missing at the end, which leave no gap in the numbers.
  for (const auto& [thread, count] : next) EXPECT_EQ(count, kPerThread) << thread;
}

std::vector<std::pair<std::string, std::string>> LoggedTexts(const std::vector<TNxMessageBlock>& blocks,
                                                             const std::string& connecting_text) {
  std::vector<std::pair<std::string, std::string>> received;
  for (const auto& block : blocks) {
    if (block.kind != kNxMessage || block.text == connecting_text) continue;
    std::string data = block.data;
    if (!data.empty()) {
      EXPECT_EQ(data.back(), '\0');
      data.pop_back();
    }
    received.emplace_back(block.text, data);
  }
  return received;
}
