#pragma once

#include <QString>

namespace tools {

// True when the first statement of a batch (after blanks and comments) creates or alters a
// procedure, trigger, function, view, default, rule or schema ("CREATE OR ALTER" too). The server
// takes every later statement of such a batch as part of the definition, so nothing may be added
// to its text.
bool StartsWithModuleDefinition(const QString &batch);

} // namespace tools
