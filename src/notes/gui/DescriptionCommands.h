#pragma once

#include "app/gui/CommandsBase.h"

namespace notes {

struct DescriptionKey;

// The team's notes on a table (N47) or a column (N48) of the selected result row, kept in the
// table FieldDescriptions of the row's database; N52 and tbNote pick the command by the row.
class DescriptionCommands : public app::CommandsBase
{
    Q_OBJECT

public:
    explicit DescriptionCommands(app::MainWindow &window);

    void N47Click();
    void N48Click();
    void N52Click();

private:
    void editDescription(const DescriptionKey &key, const QString &caption);
};

} // namespace notes
