#include "about/HelpDocuments.h"

#include "app/AppPaths.h"
#include "app/Translation.h"

#include <QFileInfo>

namespace about {

QString UserManualName()
{
    return QString::fromUtf8("Руководство пользователя к программе.docx");
}

QString UpdateHistoryName()
{
    return QString::fromUtf8("Обновления программы поиска по БД.docx");
}

QString HelpDocumentPath(const QString &designName)
{
    QString name = QFileInfo(app::Translate(designName)).fileName();
    // "." and ".." are file names too, but they name folders.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        name = designName;
    return app::AppPaths::besideExecutable(name);
}

} // namespace about
