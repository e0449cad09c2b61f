#pragma once

#include "app/Translation.h"

#include <QStringList>

namespace view {

// The labels that the information texts of the pane are built from (an index's "Data pages used:",
// a job's "Runs on day … of every … months"), as the language file gives them: the translations
// that are phrases (with a blank) or labels (ending in a colon). Their words are the interface's,
// so the SQL highlighter must not colour "Data", "of" or "table" in them as T-SQL. The design
// language needs none: Russian words are no T-SQL keywords.
QStringList InformationLabels(const app::TranslationDictionary &dictionary = app::translationDictionary());

} // namespace view
