#include "app/gui/MainWindow.h"
#include "app/gui/SearchPanel.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QRadioButton>
#include <QTest>

using app::MainWindow;

// The search panel's own rules that the searches rely on.
class tst_SearchPanel : public QObject
{
    Q_OBJECT

private slots:
    // Clicking "all objects" while it is checked leaves it checked and every kind box unchecked:
    // kinds without a box of their own (synonyms, table types, ...) are found only with it.
    void allObjectsClickedTwiceStaysChecked()
    {
        MainWindow window;
        window.show();
        auto *all = window.widget<QRadioButton>(QStringLiteral("RadioButton1"));
        QVERIFY(all->isChecked());
        for (int click = 1; click <= 2; ++click) {
            all->click();
            QVERIFY2(all->isChecked(), qPrintable(QStringLiteral("after click %1").arg(click)));
            for (const app::KindCheckBox &kind : app::kindCheckBoxes())
                QVERIFY2(!window.widget<QCheckBox>(QString::fromLatin1(kind.name))->isChecked(), kind.name);
        }
        // A kind box still takes the check away, and the button gives it back.
        window.widget<QCheckBox>(QStringLiteral("CheckBox5"))->click();
        QVERIFY(!all->isChecked());
        all->click();
        QVERIFY(all->isChecked());
        QVERIFY(!window.widget<QCheckBox>(QStringLiteral("CheckBox5"))->isChecked());
    }

    // The dates reach the server as datetime, which begins on 1 January 1753.
    void datesStartIn1753()
    {
        MainWindow window;
        auto *from = window.widget<QDateTimeEdit>(QStringLiteral("DateTimePicker1"));
        auto *to = window.widget<QDateTimeEdit>(QStringLiteral("DateTimePicker2"));
        const QDateTime earliest(QDate(1753, 1, 1), QTime(0, 0));
        QCOMPARE(from->minimumDateTime(), earliest);
        from->setDateTime(QDateTime(QDate(1752, 12, 31), QTime(12, 0)));
        QCOMPARE(from->dateTime(), earliest);
        // The upper picker follows the lower one down to 0.01 day before it, but not below 1753.
        QCOMPARE(to->minimumDateTime(), earliest);
        to->setDateTime(QDateTime(QDate(1752, 9, 14), QTime(0, 0)));
        QCOMPARE(to->dateTime(), earliest);
    }
};

QTEST_MAIN(tst_SearchPanel)
#include "tst_SearchPanel.moc"
