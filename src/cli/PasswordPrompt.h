#pragma once

#include <QString>

#include <optional>

namespace cli {

// Whether a terminal is attached to read a password from (/dev/tty can be opened).
bool CanPromptForPassword();

// Writes the prompt to the terminal and reads one line from it with echo off; the echo comes back
// on every path. Nothing when there is no terminal or the input ended before a line.
std::optional<QString> PromptForPassword(const QString &prompt);

} // namespace cli
