#pragma once

#include <QList>
#include <QString>

namespace search {

// Result rows are told apart by the type label in xt (and by db for files on disk). The labels
// are written by the search batches already translated, so every comparison is made with the
// translation of the Russian source text, never with the Russian text itself.
namespace TypeLabel {
inline const QString Trigger = QStringLiteral("Триггер");
inline const QString Procedure = QStringLiteral("Процедура");
inline const QString Function = QStringLiteral("Функция");
inline const QString Table = QStringLiteral("Таблица");
inline const QString Column = QStringLiteral("Поле таблицы");
inline const QString Login = QStringLiteral("Учётная запись");
inline const QString Index = QStringLiteral("Индекс");
inline const QString Job = QStringLiteral("Задача");
inline const QString File = QStringLiteral("Файл");
inline const QString User = QStringLiteral("Пользователь");
inline const QString TemporaryTable = QStringLiteral("Временная таблица");
// Not a type: the db text of rows found in script files on disk.
inline const QString Disk = QStringLiteral("Диск");
} // namespace TypeLabel

// True when the value shown in a row equals the translation of the Russian label.
bool HasLabel(const QString &value, const QString &russianLabel);

// The codes of sysobjects.xtype with their labels, in the order the object search tests them.
struct ObjectTypeLabel
{
    QString code;
    QString label;
};
const QList<ObjectTypeLabel> &ObjectTypeLabels();

} // namespace search
