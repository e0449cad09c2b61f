#include "app/gui/CommandTable.h"

namespace app {

namespace {

constexpr const char *kMenuBar = "MainMenu1";
constexpr const char *kPopup = "PopupMenu1";

// The menus of the main window. Submenus list their own items after them with the submenu as
// parent. Items whose state depends on the selected result start disabled.
constexpr MenuEntry kMenuEntries[] = {
    {kMenuBar, "Server1", "Сервер", -1, Submenu},
    {"Server1", "N8", "Сменить сервер", 2, 0},
    {"Server1", "N80", "Сохранить сервер", 3, 0},
    {"Server1", "N81", "-", -1, Separator | HiddenAtStart},

    {kMenuBar, "Search1", "Поиск", -1, Submenu},
    {"Search1", "N10", "Поиск по выбранной базе", 0, 0},
    {"Search1", "N49", "Поиск по файлам на диске", 30, 0},
    {"Search1", "N11", "Поиск по всем базам сервера и файлам на диске", 1, 0},
    {"Search1", "MYSQL1", "Поиск по связанным серверам MYSQL", 31, 0},
    {"Search1", "POSTGRES1", "Поиск по связанным серверам POSTGRES", 32, 0},
    {"Search1", "N12", "-", -1, Separator},
    {"Search1", "N14", "Вернуться к предыдущему поиску", 5, DisabledAtStart},
    {"Search1", "N15", "Перейти к следующему поиску", 6, DisabledAtStart},
    {"Search1", "N13", "-", -1, Separator},
    {"Search1", "Excel1", "Сохранить результаты в Excel", 10, DisabledAtStart},

    {kMenuBar, "Query1", "Запрос", -1, Submenu},
    {"Query1", "N16", "Выполнить запрос", 7, 0},
    {"Query1", "N36", "Запрос с результатом", 8, 0},
    {"Query1", "MSSQLServerStudion1", "Открыть в MS SQL Server Studio", 18, 0},
    {"Query1", "Excel2", "Результат запроса в Excel", 10, DisabledAtStart},
    {"Query1", "N86", "Отправить почтой", 19, 0},
    {"Query1", "N87", "-", -1, Separator},
    {"Query1", "N88", "Создать пользователя", 29, 0},

    {kMenuBar, "Table1", "Таблица", -1, Submenu},
    {"Table1", "N30", "Содержание таблицы", 9, DisabledAtStart},
    {"Table1", "N31", "Сравнить таблицы", -1, DisabledAtStart},
    {"Table1", "N47", "Добавть/изменить описание", 28, DisabledAtStart},
    {"Table1", "N51", "Скрипты", -1, Submenu | DisabledAtStart},
    {"N51", "Create1", "Создание (Create)", -1, 0},
    {"N51", "Insert1", "Вставка (Insert)", -1, 0},
    {"N51", "Select1", "Выборка (Select)", -1, 0},

    {kMenuBar, "View1", "Вид", -1, Submenu},
    {"View1", "N39", "Текст", 17, Checkable | CheckedAtStart},
    {"View1", "N38", "Таблица", 16, Checkable},

    {kMenuBar, "Field1", "Поле", -1, Submenu},
    {"Field1", "N33", "Уникальные записи (первые сто)", 14, DisabledAtStart},
    {"Field1", "N79", "Найти базовую таблицу", 13, DisabledAtStart},
    {"Field1", "N48", "Добавить/изменить описание", 28, DisabledAtStart},

    {kMenuBar, "N17", "Процессы", -1, Submenu},
    {"N17", "N18", "Список выполняемых процессов на сервере", 20, 0},
    {"N17", "N19", "Остановить выбранный процесс", 21, DisabledAtStart},
    {"N17", "N55", "-", -1, Separator},
    {"N17", "MySQL2", "Список выполняемых процессов на связанных серверах MySQL", -1, 0},
    {"N17", "POSTGRES2", "Список выполняемых процессов на связанных серверах POSTGRES", -1, 0},

    {kMenuBar, "N20", "Статистика", -1, Submenu},
    {"N20", "N21", "Статистика очереди ожидания", 22, 0},
    {"N20", "N22", "Сброс статистики очередей", 23, 0},
    {"N20", "N34", "-", -1, Separator},
    {"N20", "N35", "Статистика задержек ввода/вывода", 24, 0},
    {"N20", "N50", "-", -1, Separator},
    {"N20", "tempdb1", "Статистика базы tempdb", -1, 0},
    {"N20", "N54", "Связанные сервера", -1, 0},
    {"N20", "N61", "Бэкапы", -1, Submenu},
    {"N61", "N62", "Дата последнего бэкапа", -1, 0},
    {"N61", "N63", "Все бэкапы", -1, 0},
    {"N20", "N68", "Использование ЦП", -1, 0},
    {"N20", "N70", "Использование диска", -1, 0},
    {"N20", "N64", "Объём памяти БД", -1, 0},
    {"N20", "N69", "-", -1, Separator},
    {"N20", "N65", "Файлы БД", -1, 0},
    {"N20", "N66", "Размеры таблиц", -1, 0},
    {"N20", "N73", "Количество обращений к базе", -1, Submenu},
    {"N73", "N74", "За сегодня", -1, 0},
    {"N73", "N75", "За вчера и сегодня", -1, 0},
    {"N73", "N76", "За неделю", -1, 0},
    {"N73", "N77", "За месяц", -1, 0},
    {"N73", "N78", "За год", -1, 0},

    {kMenuBar, "N23", "Индексы", -1, Submenu},
    {"N23", "N24", "Анализ состояния индексов", 25, 0},
    {"N23", "N25", "Оптимизация индексов", 26, 0},
    {"N23", "N67", "Рекомендации по созданию индексов", 27, 0},
    {"N23", "N45", "-", -1, Separator},
    {"N23", "N46", "Просмотреть индексы для таблицы", -1, DisabledAtStart},

    {kMenuBar, "Compare1", "Сравнение", -1, Submenu},
    {"Compare1", "N59", "Сохранить контекст для сравнения", 11, 0},
    {"Compare1", "N60", "Сравнить контексты", 12, DisabledAtStart},

    {kMenuBar, "Highlight1", "Подсветка", -1, Submenu},
    {"Highlight1", "N41", "Зарезервированные слова", -1, Checkable | CheckedAtStart},
    {"Highlight1", "N42", "Комментарии", -1, Checkable | CheckedAtStart},
    {"Highlight1", "N43", "Строковые константы", -1, Checkable | CheckedAtStart},
    {"Highlight1", "N44", "Поисковый запрос", -1, Checkable | CheckedAtStart},

    {kMenuBar, "Language1", "Language", -1, Submenu},

    {kMenuBar, "Settings1", "Настройка", -1, Submenu},
    {"Settings1", "N90", "Панель инструментов", 34, 0},
    {"Settings1", "UserToolbarEditor", "Мои инструменты", 35, Submenu},

    {kMenuBar, "Help1", "Помощь", -1, Submenu},
    {"Help1", "N27", "Руководство пользователя", 4, 0},
    {"Help1", "N72", "О программе", 37, 0},

    {kMenuBar, "N28", "Выход", -1, 0},

    // The result grid's pop-up menu.
    {kPopup, "N1", "Копировать имя объекта в буфер", 11, 0},
    {kPopup, "N2", "Найти базовую таблицу", 13, 0},
    {kPopup, "N3", "Поиск в содержании", 15, 0},
    {kPopup, "miTop100", "100 уникальных значений", 14, 0},
    {kPopup, "N4", "Сравнить таблицы", -1, Submenu},
    {"N4", "N5", "На этом сервере с тем же именем", -1, Submenu},
    {"N4", "N6", "На другом сервере и/или с другим именем", -1, 0},
    {kPopup, "N82", "Скрипты", -1, Submenu},
    {"N82", "N83", "Создание (Create)", -1, 0},
    {"N82", "N84", "Вставка (Insert)", -1, 0},
    {"N82", "N85", "Выборка (Select)", -1, 0},
    {kPopup, "N53", "Скрипт создания", -1, 0},
    {kPopup, "N52", "Добавить/изменить описание", 28, 0},
    {kPopup, "N7", "-", -1, Separator},
    {kPopup, "N56", "Сохранить контекст для сравнения", 11, 0},
    {kPopup, "N57", "Сравнить контексты", 12, DisabledAtStart},
    {kPopup, "N9", "-", -1, Separator},
    {kPopup, "MSSQLServerStudio1", "Открыть в MS SQL Server Studio", 18, 0},
};

// The designed buttons of the two toolbars, in toolbar order; separators are buttons too, since
// their names are keys of the layout.
constexpr ToolButtonEntry kToolButtonEntries[] = {
    {1, "ToolButton1", "Поиск", 0, 0},
    {1, "ToolButton2", "Поиск по всем базам", 1, 0},
    {1, "ToolButton18", "Поиск по файлам sql на диске", 30, 0},
    {1, "ToolButton20", "Поиск по связанным серверам MySQL", 31, 0},
    {1, "ToolButton37", "Поиск по связанным серверам Postgres", 32, 0},
    {1, "ToolButton21", "", -1, Separator},
    {1, "ToolButton3", "Сменить сервер", 2, 0},
    {1, "ToolButton14", "Сохранить сервер", 3, 0},
    {1, "ToolButton4", "Помощь", 4, 0},
    {1, "ToolButton22", "", -1, Separator},
    {1, "ToolButton5", "Предыдущий поиск", 5, DisabledAtStart},
    {1, "ToolButton6", "Следующий поиск", 6, DisabledAtStart},
    {1, "ToolButton7", "Выполнить SQL", 7, 0},
    {1, "ToolButton23", "", -1, Separator},
    {1, "ToolButton16", "Выполнить запрос с результатом", 8, 0},
    {1, "ToolButton8", "Показать содержимое таблицы (top 100)", 9, DisabledAtStart},
    {1, "ToolButton24", "", -1, Separator},
    {1, "ToolButton19", "Сохранить результаты в Excel", 10, DisabledAtStart},
    {1, "ToolButton27", "К сравнению", 11, 0},
    {1, "ToolButton26", "Сравнить контенты", 12, DisabledAtStart},
    {1, "ToolButton28", "Найти базовую таблицу", 13, DisabledAtStart},
    {1, "ToolButton25", "100 уникальных значений", 14, DisabledAtStart},
    {1, "ToolButton30", "Поиск по содержанию (Ctrl+F)", 15, DisabledAtStart},
    {1, "ToolButton17", "Переключиться на таблицу", 16, Checkable},
    {1, "ToolButton29", "Открыть в MS SQL Server Studio", 18, 0},
    {1, "ToolButton35", "Отправить по почте", 19, 0},

    {2, "ToolButton9", "Выполняемые процессы на сервере", 20, 0},
    {2, "ToolButton10", "Остановить выбранный процесс", 21, DisabledAtStart},
    {2, "ToolButton11", "Статистика ожидания процессов", 22, 0},
    {2, "ToolButton12", "Сброс статистики ожидания процессов", 23, 0},
    {2, "ToolButton13", "Статистика задержек ввода/вывода", 24, 0},
    {2, "ToolButton31", "", -1, Separator},
    {2, "ToolButton32", "Анализ индексов", 25, 0},
    {2, "ToolButton33", "Оптимизация индексов", 26, 0},
    {2, "ToolButton34", "Рекомендации по созданию индексов", 27, 0},
    {2, "ToolButton15", "", -1, Separator},
    {2, "tbNote", "Добавить/Изменить описание", 28, DisabledAtStart},
    {2, "ToolButton36", "Создание нового пользователя", 29, 0},
};

} // namespace

std::span<const MenuEntry> menuEntries()
{
    return kMenuEntries;
}

std::span<const ToolButtonEntry> toolButtonEntries()
{
    return kToolButtonEntries;
}

} // namespace app
