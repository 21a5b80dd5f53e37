// Logging from two threads at once, as the main and the verification thread do: what each thread
// logs, and the check that every message arrived whole and in its thread's order.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "diag/DebugLog.h"
#include "diag/debug_wire.h"

// Messages each thread logs.
inline constexpr int kPerThread = 400;

// Logs "THREAD N" for N from 0, every other one with the data "payload of THREAD N".
void LogFrom(TNxDebugger& debugger, const std::string& thread);

// Checks that two threads' messages (text, data without its zero byte) arrived completely and in
// order.
void ExpectEveryMessageInOrder(const std::vector<std::pair<std::string, std::string>>& texts_and_data);

// The plain messages among the blocks, but for the one that connected, as (text, data) with the
// data's zero byte checked and dropped.
std::vector<std::pair<std::string, std::string>> LoggedTexts(const std::vector<TNxMessageBlock>& blocks,
                                                             const std::string& connecting_text);
