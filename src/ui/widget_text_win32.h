// Conversions between the system's wide strings and the texts of Win32 windows and controls.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

std::wstring ToWinString(std::u16string_view wide);
std::u16string ToWide(std::wstring_view text);

// A program text as a label or a message box shows it: the table writes a line break as line
// feed followed by carriage return; any of "\n\r", "\r\n", "\n" and "\r" becomes the system's
// "\r\n".
std::wstring ToDisplayText(std::u16string_view wide);

// The text of a window or control.
std::u16string TextOf(HWND window);
void SetTextOf(HWND window, std::u16string_view text);

// The message of an error for display: UTF-8 where the bytes are valid UTF-8 (messages that
// name native paths), else the ANSI code page.
std::u16string ErrorMessageText(const char* message);
