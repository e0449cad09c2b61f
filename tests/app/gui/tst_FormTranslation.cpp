#include "app/Translation.h"
#include "app/gui/FormTranslation.h"
#include "app/gui/LanguageMenu.h"
#include "support/TemporaryProgramFolder.h"

#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QtTest>

using namespace app;

namespace {

// A small window with one component of each kind that carries designed texts.
struct TestWindow {
    QMainWindow window;
    QPushButton *button;
    QLabel *label;
    QLabel *unnamed;
    QGroupBox *group;
    QLineEdit *edit;
    QComboBox *combo;
    QLabel *panel0;
    QLabel *panel1;
    QMenu *menu;
    QAction *action;
    QTreeWidget *tree;
    QTableView *grid;
    QStandardItemModel model;

    TestWindow()
    {
        window.setObjectName(QStringLiteral("FormT"));
        window.setWindowTitle(QStringLiteral("Поиск"));
        auto *central = new QWidget(&window);
        auto *layout = new QVBoxLayout(central);
        button = new QPushButton(QStringLiteral("Найти"), central);
        button->setObjectName(QStringLiteral("Button1"));
        button->setToolTip(QStringLiteral("Начать поиск"));
        label = new QLabel(QStringLiteral("Найти"), central);
        label->setObjectName(QStringLiteral("Label1"));
        unnamed = new QLabel(QStringLiteral("Найти"), central);
        group = new QGroupBox(QStringLiteral("Типы"), central);
        group->setObjectName(QStringLiteral("GroupBox1"));
        edit = new QLineEdit(central);
        edit->setObjectName(QStringLiteral("Edit3"));
        combo = new QComboBox(central);
        combo->setObjectName(QStringLiteral("RadioGroupCombo"));
        combo->addItems({QStringLiteral("Везде"), QStringLiteral("Имя")});
        tree = new QTreeWidget(central);
        tree->setObjectName(QStringLiteral("ListView1"));
        tree->setHeaderLabels({QStringLiteral("Имя"), QStringLiteral("Тип")});
        model.setHorizontalHeaderLabels({QStringLiteral("База"), QStringLiteral("Тип")});
        grid = new QTableView(central);
        grid->setObjectName(QStringLiteral("DBGrid1"));
        grid->setModel(&model);
        for (QWidget *w : {static_cast<QWidget *>(button), static_cast<QWidget *>(label), static_cast<QWidget *>(unnamed),
                           static_cast<QWidget *>(group), static_cast<QWidget *>(edit), static_cast<QWidget *>(combo),
                           static_cast<QWidget *>(tree), static_cast<QWidget *>(grid)})
            layout->addWidget(w);
        window.setCentralWidget(central);
        auto *bar = new QStatusBar(&window);
        bar->setObjectName(QStringLiteral("StatusBar1"));
        panel0 = new QLabel(QStringLiteral("Сервер"), bar);
        panel1 = new QLabel(QString(), bar);
        bar->addWidget(panel0);
        bar->addWidget(panel1);
        window.setStatusBar(bar);
        menu = window.menuBar()->addMenu(QStringLiteral("Сервер"));
        menu->setObjectName(QStringLiteral("N7"));
        action = new QAction(QStringLiteral("Сменить сервер"), &window);
        action->setObjectName(QStringLiteral("N8"));
        action->setToolTip(QStringLiteral("Подключиться к другому серверу"));
        menu->addAction(action);
    }
};

} // namespace

class TestFormTranslation : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cleanup()
    {
        translationDictionary().clear();
        recordedTexts().clear();
    }

    void translatesEveryKindOfTextAndRestoresTheDesign()
    {
        TestWindow w;
        CaptureFormTexts(&w.window);
        QCOMPARE(recordedTexts().value(QStringLiteral("FormT.Caption")), QStringLiteral("Поиск"));
        QCOMPARE(recordedTexts().value(QStringLiteral("FormT.Button1.Hint")), QStringLiteral("Начать поиск"));
        QCOMPARE(recordedTexts().value(QStringLiteral("FormT.StatusBar1.Panel.0")), QStringLiteral("Сервер"));

        translationDictionary() = {
            {QStringLiteral("Поиск"), QStringLiteral("Search")},       {QStringLiteral("Найти"), QStringLiteral("Find")},
            {QStringLiteral("Начать поиск"), QStringLiteral("Start")}, {QStringLiteral("Типы"), QStringLiteral("Kinds")},
            {QStringLiteral("Везде"), QStringLiteral("Everywhere")},   {QStringLiteral("Имя"), QStringLiteral("Name")},
            {QStringLiteral("Сервер"), QStringLiteral("Server")},      {QStringLiteral("Сменить сервер"), QStringLiteral("Change server")},
            {QStringLiteral("База"), QStringLiteral("Database")},      {QStringLiteral("Тип"), QStringLiteral("Type")},
        };
        // Texts the design leaves empty hold what the program or the user put there: a language
        // change keeps them.
        w.edit->setText(QStringLiteral("/typed/path"));
        w.panel1->setText(QStringLiteral("srv01"));
        ApplyFormTranslation(&w.window);
        QCOMPARE(w.window.windowTitle(), QStringLiteral("Search"));
        QCOMPARE(w.button->text(), QStringLiteral("Find"));
        QCOMPARE(w.button->toolTip(), QStringLiteral("Start"));
        QCOMPARE(w.label->text(), QStringLiteral("Find"));
        QCOMPARE(w.unnamed->text(), QStringLiteral("Найти"));
        QCOMPARE(w.group->title(), QStringLiteral("Kinds"));
        QCOMPARE(w.edit->text(), QStringLiteral("/typed/path"));
        QCOMPARE(w.combo->itemText(0), QStringLiteral("Everywhere"));
        QCOMPARE(w.panel0->text(), QStringLiteral("Server"));
        QCOMPARE(w.panel1->text(), QStringLiteral("srv01"));
        QCOMPARE(w.menu->title(), QStringLiteral("Server"));
        QCOMPARE(w.action->text(), QStringLiteral("Change server"));
        QCOMPARE(w.tree->headerItem()->text(1), QStringLiteral("Type"));
        QCOMPARE(w.model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Database"));

        // A second capture keeps the designed texts; an empty language file restores them all.
        CaptureFormTexts(&w.window);
        translationDictionary().clear();
        ApplyFormTranslation(&w.window);
        QCOMPARE(w.window.windowTitle(), QStringLiteral("Поиск"));
        QCOMPARE(w.button->toolTip(), QStringLiteral("Начать поиск"));
        QCOMPARE(w.combo->itemText(1), QStringLiteral("Имя"));
        QCOMPARE(w.menu->title(), QStringLiteral("Сервер"));
        QCOMPARE(w.action->toolTip(), QStringLiteral("Подключиться к другому серверу"));
        QCOMPARE(w.model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Тип"));
    }

    // A window that recorded its texts follows every language file loaded later, also while it is
    // hidden (the login dialog that "Сменить сервер" shows again).
    void capturedWindowsFollowTheLanguage()
    {
        testsupport::TemporaryProgramFolder folder;
        const QString english = folder.writeFile(QStringLiteral("lang_en.txt"), "Найти=Find\nПоиск=Search\n");
        const QString german = folder.writeFile(QStringLiteral("lang_de.txt"), "Найти=Suchen\nПоиск=Suche\n");
        TestWindow w;
        CaptureFormTexts(&w.window);
        w.window.hide();
        LoadLanguageFile(english);
        QCOMPARE(w.button->text(), QStringLiteral("Find"));
        LoadLanguageFile(german);
        QCOMPARE(w.button->text(), QStringLiteral("Suchen"));
        QCOMPARE(w.window.windowTitle(), QStringLiteral("Suche"));
    }

    // A dialog inside the window (the find dialog in the main window) translates itself: the
    // window's translation leaves it, and its components that share names with the window's, alone.
    void childWindowsAreLeftToThemselves()
    {
        TestWindow w;
        auto *dialog = new QDialog(&w.window);
        dialog->setObjectName(QStringLiteral("Form3"));
        auto *cancel = new QPushButton(QStringLiteral("Отмена"), dialog);
        cancel->setObjectName(QStringLiteral("Button1"));
        auto *fragment = new QLineEdit(dialog);
        fragment->setObjectName(QStringLiteral("Edit3"));
        dialog->show();
        CaptureFormTexts(&w.window);
        fragment->setText(QStringLiteral("typed"));
        translationDictionary() = {{QStringLiteral("Найти"), QStringLiteral("Find")}};
        ApplyFormTranslation(&w.window);
        QCOMPARE(w.button->text(), QStringLiteral("Find"));
        QCOMPARE(cancel->text(), QStringLiteral("Отмена"));
        QCOMPARE(fragment->text(), QStringLiteral("typed"));
        QVERIFY(!recordedTexts().contains(QStringLiteral("FormT.Form3.Caption")));
    }

    void languageMenuListsTheLanguageFiles()
    {
        testsupport::TemporaryProgramFolder folder;
        QMenu menu;
        QList<QAction *> selected;
        BuildLanguageMenu(&menu, [&selected](QAction *item) { selected.append(item); });
        QCOMPARE(menu.actions().size(), 1);
        QCOMPARE(menu.actions().first()->text(), QStringLiteral("(no language files found)"));
        QVERIFY(!menu.actions().first()->isEnabled());

        folder.writeFile(QStringLiteral("LANG_EN.TXT"), "");
        folder.writeFile(QStringLiteral("lang_xx.txt"), "");
        folder.writeFile(QStringLiteral("notes.txt"), "");
        QDir(folder.path()).mkdir(QStringLiteral("lang_dir.txt"));
        folder.writeFile(QStringLiteral("lang_de.txt"), "");
        folder.writeFile(QStringLiteral("lang_ru.txt"), "");
        folder.writeFile(QStringLiteral("lang_fr.txt"), "");
        BuildLanguageMenu(&menu, [&selected](QAction *item) { selected.append(item); });
        // In the order of the names the user reads, whatever order the folder lists its files in.
        QStringList captions;
        for (QAction *item : menu.actions())
            captions.append(item->text());
        QCOMPARE(captions, (QStringList{QStringLiteral("Deutsch"), QStringLiteral("English"),
                                        QString::fromUtf8("Français"), QStringLiteral("xx"),
                                        QString::fromUtf8("Русский")}));

        CheckLanguageItem(&menu, folder.filePath(QStringLiteral("lang_en.txt")));
        for (QAction *item : menu.actions())
            QCOMPARE(item->isChecked(), item->text() == QStringLiteral("English"));
        menu.actions().first()->trigger();
        QCOMPARE(selected, QList<QAction *>{menu.actions().first()});
    }
};

QTEST_MAIN(TestFormTranslation)
#include "tst_FormTranslation.moc"
