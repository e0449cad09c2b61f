#include "app/gui/ScriptedDialogs.h"
#include "toolbars/gui/SystemIconPickerForm.h"
#include "toolbars/gui/SystemIcons.h"

#include <QComboBox>
#include <QDir>
#include <QIcon>
#include <QImage>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Writes an icon theme into `root`: index.theme and one drawn 32 x 32 PNG per "context/name".
void writeTheme(const QString &root, const QString &name, const QStringList &icons, QColor colour)
{
    QStringList folders;
    for (const QString &icon : icons) {
        const QString folder = u"32x32/"_s + icon.section(u'/', 0, 0);
        if (!folders.contains(folder))
            folders << folder;
        QDir().mkpath(root + u'/' + name + u'/' + folder);
        QImage image(32, 32, QImage::Format_ARGB32);
        image.fill(colour);
        QVERIFY(image.save(root + u'/' + name + u"/32x32/"_s + icon + u".png"_s));
    }
    QString index = u"[Icon Theme]\nName="_s + name + u"\nDirectories="_s + folders.join(u',') + u"\n"_s;
    for (const QString &folder : folders)
        index += u"\n["_s + folder + u"]\nSize=32\nType=Fixed\n"_s;
    QFile file(root + u'/' + name + u"/index.theme"_s);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(index.toUtf8());
}

QString identity(const QString &text)
{
    return text;
}

} // namespace

// Sets an environment variable for a scope and restores it after.
class ScopedEnvironment
{
public:
    ScopedEnvironment(const char *name, const QByteArray &value)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    {
        qputenv(name, value);
    }
    ~ScopedEnvironment()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }
    ScopedEnvironment(const ScopedEnvironment &) = delete;
    ScopedEnvironment &operator=(const ScopedEnvironment &) = delete;

private:
    const char *m_name;
    bool m_had;
    QByteArray m_old;
};

// The system icon picker over icon themes the test draws itself; only the fallback of a bare
// desktop is checked against the machine's Adwaita, which scripts/install-deps installs.
class TestSystemIconPickerForm : public QObject
{
    Q_OBJECT

    QTemporaryDir themes;
    std::unique_ptr<app::ScriptedDialogs> dialogs;
    std::unique_ptr<toolbars::SystemIconPickerForm> picker;

    template <class T> T *control(const char *name) const
    {
        return picker->findChild<T *>(QString::fromLatin1(name));
    }
    QListWidget *icons() const { return control<QListWidget>("lvIcons"); }
    QStringList captions() const
    {
        QStringList result;
        for (int i = 0; i < icons()->count(); ++i)
            result << icons()->item(i)->text();
        return result;
    }
    QString selectedCaption() const
    {
        const QList<QListWidgetItem *> selected = icons()->selectedItems();
        return selected.isEmpty() ? QString() : selected.first()->text();
    }
    void open(const QString &current) { picker.reset(toolbars::CreatePicker(nullptr, current, identity)); }

private Q_SLOTS:
    void initTestCase()
    {
        // folder (places 0), user-home (places 7), document-new (actions 6), edit-copy (actions 18)
        writeTheme(themes.path(), u"First"_s,
                   {u"places/folder"_s, u"places/user-home"_s, u"actions/document-new"_s}, Qt::red);
        writeTheme(themes.path(), u"Second"_s,
                   {u"places/user-home"_s, u"places/folder"_s, u"actions/edit-copy"_s}, Qt::green);
        QIcon::setThemeSearchPaths({themes.path()});
        QIcon::setThemeName(u"First"_s);
    }

    void init() { dialogs = std::make_unique<app::ScriptedDialogs>(); }

    void cleanup()
    {
        picker.reset();
        dialogs.reset();
        QIcon::setThemeSearchPaths({themes.path()});
        QIcon::setThemeName(u"First"_s);
    }

    void listsOnlyPresentNamesUnderTheirIndexes()
    {
        open(QString());
        QCOMPARE(control<QComboBox>("cbLibrary")->currentText(), u"actions"_s);
        QCOMPARE(control<QComboBox>("cbLibrary")->count(), 8);
        QCOMPARE(captions(), QStringList{u"6"_s});
        QVERIFY(selectedCaption().isEmpty());
        QVERIFY(!control<QPushButton>("btnOK")->isEnabled());
        QVERIFY(picker->SelectedSpec().isEmpty());

        control<QComboBox>("cbLibrary")->setCurrentText(u"places"_s);
        QCOMPARE(captions(), (QStringList{u"0"_s, u"7"_s}));
        control<QComboBox>("cbLibrary")->setCurrentText(u"status"_s);
        QVERIFY(captions().isEmpty());
        QVERIFY(!control<QPushButton>("btnOK")->isEnabled());
    }

    void preselection_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("library");
        QTest::addColumn<QString>("selected");
        QTest::newRow("listed library") << u"system:places,7"_s << u"places"_s << u"7"_s;
        QTest::newRow("capitals, blanks, a path") << u" SYSTEM: /usr/PLACES , 0 "_s << u"places"_s << u"0"_s;
        QTest::newRow("unknown library keeps the first")
            << u"system:shell32.dll,6"_s << u"actions"_s << u"6"_s;
        QTest::newRow("index the theme lacks") << u"system:places,3"_s << u"places"_s << QString();
        QTest::newRow("invalid spec") << u"system:places,-1"_s << u"actions"_s << QString();
        QTest::newRow("empty") << QString() << u"actions"_s << QString();
    }

    void preselection()
    {
        QFETCH(QString, current);
        QFETCH(QString, library);
        QFETCH(QString, selected);
        open(current);
        QCOMPARE(control<QComboBox>("cbLibrary")->currentText(), library);
        QCOMPARE(selectedCaption(), selected);
        QCOMPARE(control<QPushButton>("btnOK")->isEnabled(), !selected.isEmpty());
        QCOMPARE(picker->SelectedSpec(),
                 selected.isEmpty() ? QString() : u"system:"_s + library + u","_s + selected);
        QCOMPARE(picker->previewPixmap().isNull(), selected.isEmpty());
    }

    void okDoubleClickAndCancel_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("spec");
        QTest::newRow("OK") << u"ok"_s << true << u"system:places,7"_s;
        QTest::newRow("double-click") << u"double"_s << true << u"system:places,7"_s;
        QTest::newRow("Cancel") << u"cancel"_s << false << QString();
        QTest::newRow("OK without a selection") << u"ok-none"_s << false << QString();
    }

    void okDoubleClickAndCancel()
    {
        QFETCH(QString, how);
        QFETCH(bool, ok);
        QFETCH(QString, spec);
        dialogs->queueDialog([how](QDialog *dialog) {
            auto *list = dialog->findChild<QListWidget *>(u"lvIcons"_s);
            dialog->findChild<QComboBox *>(u"cbLibrary"_s)->setCurrentText(u"places"_s);
            if (how != u"ok-none"_s)
                list->setCurrentRow(1);
            if (how == u"double"_s)
                emit list->itemDoubleClicked(list->item(1));
            else
                dialog->findChild<QPushButton *>(how == u"cancel"_s ? u"btnCancel"_s : u"btnOK"_s)->click();
            return dialog->result();
        });
        const toolbars::PickedIcon picked = toolbars::PickSystemIcon(nullptr, QString(), {});
        QCOMPARE(picked.ok, ok);
        QCOMPARE(picked.spec, spec);
    }

    // A reference names the same icon under any theme: the index is the name's fixed position.
    void secondThemeSameIndexes()
    {
        QIcon::setThemeName(u"Second"_s);
        open(u"system:places,7"_s);
        QCOMPARE(captions(), (QStringList{u"0"_s, u"7"_s}));
        QCOMPARE(selectedCaption(), u"7"_s);
        control<QComboBox>("cbLibrary")->setCurrentText(u"actions"_s);
        QCOMPARE(captions(), QStringList{u"18"_s});
        const QImage home = toolbars::LoadSystemIcon(u"system:places,7"_s).pixmap(32, 32).toImage();
        QCOMPARE(home.pixelColor(16, 16), QColor(Qt::green));
        QVERIFY(toolbars::LoadSystemIcon(u"system:actions,6"_s).isNull());
        QVERIFY(toolbars::LoadSystemIcon(u"system:shell32.dll,7"_s).isNull());
    }

    // A window manager without a desktop environment leaves Qt with hicolor, which holds the
    // applications' own icons and none of the contexts: the picker draws from Adwaita then.
    void bareDesktopFallsBackToAdwaita()
    {
        QVERIFY2(QFile::exists(u"/usr/share/icons/Adwaita/index.theme"_s),
                 "adwaita-icon-theme is missing: scripts/install-deps installs it");
        QIcon::setThemeSearchPaths({u"/usr/share/icons"_s});
        QIcon::setThemeName(u"hicolor"_s);
        open(QString());
        QVERIFY(!captions().isEmpty());
        control<QComboBox>("cbLibrary")->setCurrentText(u"places"_s);
        QVERIFY(captions().contains(u"0"_s)); // folder
        QCOMPARE(QIcon::themeName(), u"Adwaita"_s);
        QVERIFY(!toolbars::LoadSystemIcon(u"system:places,0"_s).isNull());
    }

    // Without Adwaita the next installed theme that has the icons serves; hicolor is never it.
    void withoutAdwaitaTheNextThemeWithTheIcons()
    {
        QTemporaryDir xdg;
        const QString icons = xdg.path() + u"/share/icons"_s;
        writeTheme(icons, u"hicolor"_s, {u"apps/some-application"_s}, Qt::blue);
        writeTheme(icons, u"Bare"_s, {u"apps/other-application"_s}, Qt::blue);
        writeTheme(icons, u"Zeta"_s, {u"places/user-home"_s, u"status/dialog-error"_s}, Qt::yellow);
        const ScopedEnvironment dataDirs("XDG_DATA_DIRS", QFile::encodeName(xdg.path() + u"/share"_s));
        const ScopedEnvironment dataHome("XDG_DATA_HOME", QFile::encodeName(xdg.path() + u"/home"_s));
        const ScopedEnvironment home("HOME", QFile::encodeName(xdg.path()));
        QIcon::setThemeSearchPaths({icons});
        QIcon::setThemeName(u"hicolor"_s);
        open(u"system:places,7"_s);
        QCOMPARE(QIcon::themeName(), u"Zeta"_s);
        QCOMPARE(captions(), QStringList{u"7"_s});
        QCOMPARE(selectedCaption(), u"7"_s);
        const QImage home7 = toolbars::LoadSystemIcon(u"system:places,7"_s).pixmap(32, 32).toImage();
        QCOMPARE(home7.pixelColor(16, 16), QColor(Qt::yellow));
    }
};

QTEST_MAIN(TestSystemIconPickerForm)
#include "tst_SystemIconPickerForm.moc"
