// Conversions between the system's wide strings and the texts of Qt widgets.
#pragma once

#include <QString>

#include <string>
#include <string_view>

QString ToQString(std::u16string_view wide);
std::u16string ToWide(const QString& text);

// A program text as a label shows it: the table writes a line break as line feed followed by
// carriage return; any of "\n\r", "\r\n", "\n" and "\r" becomes one line break.
QString ToDisplayText(std::u16string_view wide);

// A wide text as the system's narrow forms show it: characters outside the ANSI code page
// become "?" (window titles, menu captions).
QString ThroughAnsiCodePage(std::u16string_view wide);

// The message of an error for display: UTF-8 where the bytes are valid UTF-8 (messages that
// name native paths), else the ANSI code page.
QString ErrorMessageText(const char* message);
