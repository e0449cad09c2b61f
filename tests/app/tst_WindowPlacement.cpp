#include "app/WindowPlacement.h"

#include <QTest>

class tst_WindowPlacement : public QObject
{
    Q_OBJECT

private slots:
    void opensWithinTheAvailableArea_data()
    {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QSize>("minimum");
        QTest::newRow("large screen: designed size, centred")
            << QRect(0, 0, 2560, 1400) << QRect(514, 348, 1531, 703) << QSize(1020, 420);
        QTest::newRow("1366 x 768 laptop")
            << QRect(0, 0, 1366, 728) << QRect(0, 12, 1366, 703) << QSize(1020, 420);
        QTest::newRow("1920 pixels at scale factor 2")
            << QRect(0, 0, 960, 510) << QRect(0, 0, 960, 510) << QSize(960, 420);
        QTest::newRow("second screen to the right, panel on top")
            << QRect(1920, 32, 1280, 992) << QRect(1920, 176, 1280, 703) << QSize(1020, 420);
    }

    void opensWithinTheAvailableArea()
    {
        QFETCH(QRect, available);
        QFETCH(QRect, geometry);
        QFETCH(QSize, minimum);
        const app::WindowPlacement placement =
            app::PlaceWindow(QSize(1531, 703), QSize(1020, 420), available);
        QCOMPARE(placement.geometry, geometry);
        QCOMPARE(placement.minimumSize, minimum);
        QVERIFY(available.contains(placement.geometry));
    }
};

QTEST_GUILESS_MAIN(tst_WindowPlacement)
#include "tst_WindowPlacement.moc"
