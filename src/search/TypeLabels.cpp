#include "search/TypeLabels.h"

#include "app/Translation.h"

namespace search {

bool HasLabel(const QString &value, const QString &russianLabel)
{
    return value == app::Translate(russianLabel);
}

const QList<ObjectTypeLabel> &ObjectTypeLabels()
{
    static const QList<ObjectTypeLabel> labels = {
        {QStringLiteral("TR"), TypeLabel::Trigger},
        {QStringLiteral("P"), TypeLabel::Procedure},
        {QStringLiteral("FN"), TypeLabel::Function},
        {QStringLiteral("IF"), QStringLiteral("Функция, возвр. имен.табл.")},
        {QStringLiteral("TF"), QStringLiteral("Функция, возвр. табл.зн.")},
        {QStringLiteral("V"), QStringLiteral("Представление")},
        {QStringLiteral("U"), TypeLabel::Table},
        {QStringLiteral("C"), QStringLiteral("Ограничение")},
        {QStringLiteral("D"), QStringLiteral("Значение по умолчанию")},
        {QStringLiteral("PK"), QStringLiteral("Первичный ключ")},
        {QStringLiteral("FK"), QStringLiteral("Внешний ключ")},
        {QStringLiteral("F"), QStringLiteral("Внешний ключ")},
        {QStringLiteral("S"), QStringLiteral("Системная таблица")},
        {QStringLiteral("UQ"), QStringLiteral("Ограничение на уникальность")},
        {QStringLiteral("SQ"), QStringLiteral("Очередь обслуживания")},
        {QStringLiteral("AF"), QStringLiteral("Агрегатная функция")},
        {QStringLiteral("L"), QStringLiteral("Журнал")},
        {QStringLiteral("FT"), QStringLiteral("Функция сборки с табл.зн.")},
        {QStringLiteral("FS"), QStringLiteral("Функция сборки скал.")},
        {QStringLiteral("RF"), QStringLiteral("Хранимая процедура репликации")},
        {QStringLiteral("SN"), QStringLiteral("Синоним")},
        {QStringLiteral("TA"), QStringLiteral("Триггер сборки")},
        {QStringLiteral("TT"), QStringLiteral("Табличный тип")},
        {QStringLiteral("X"), QStringLiteral("Расширенная хранимая процедура")},
        {QStringLiteral("IT"), QStringLiteral("Внутренняя таблица")},
    };
    return labels;
}

} // namespace search
