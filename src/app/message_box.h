// The system message box (error icon, OK button) for the core's top-level handlers. The window
// layer installs the function that shows it; without one (the command-line tool, core tests) the
// caption and text go to standard error.
#pragma once

#include <functional>
#include <string_view>

void ShowErrorMessageBox(std::u16string_view caption, std::u16string_view text);

using MessageBoxHandler = std::function<void(std::u16string_view caption, std::u16string_view text)>;
void SetMessageBoxHandler(MessageBoxHandler handler);
