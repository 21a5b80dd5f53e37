// The two modal messages of the core, shown by the window layer: the system message box (error
// icon, OK button) of the top-level handlers, and the program's own message dialog (ShowNotice)
// for short notices. The window layer installs the functions that show them; without one (the
// command-line tool, core tests) caption and text go to standard error.
#pragma once

#include <functional>
#include <string_view>

#include "base/autorun_resource.h"

void ShowErrorMessageBox(std::u16string_view caption, std::u16string_view text);

using MessageBoxHandler = std::function<void(std::u16string_view caption, std::u16string_view text)>;
void SetMessageBoxHandler(MessageBoxHandler handler);

// Shows the text modally in the program's message dialog and returns when the user has closed
// it. The caption is shown through the ANSI code page, as window titles are.
void ShowNotice(std::u16string_view text, std::u16string_view caption = sErrorCaption,
                std::u16string_view button = u"OK");

using NoticeHandler = std::function<void(std::u16string_view text, std::u16string_view caption,
                                         std::u16string_view button)>;
void SetNoticeHandler(NoticeHandler handler);
