#pragma once

#include <QString>

#include <optional>

namespace cli {

// Whether a terminal is attached to read a password from (/dev/tty can be opened).
bool CanPromptForPassword();

// Writes the prompt to the terminal and reads one line from it with echo off; the echo comes back
// on every path. Nothing when there is no terminal or the input ended before a line.
std::optional<QString> PromptForPassword(const QString &prompt);

// For the interrupt watcher, which takes Ctrl+C on a thread of its own while the prompt waits in a
// read that the signal does not end: puts the terminal's echo back if a prompt is waiting, and
// says whether one was. Safe to call from any thread; the process is meant to end right after.
bool RestoreTerminalOfWaitingPrompt();

} // namespace cli
