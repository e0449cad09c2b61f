#include "app/gui/Dialogs.h"

#include <QMessageBox>
#include <QtTest>

using app::DialogRequest;
using app::Dialogs;

// The boxes the program shows for its messages, confirmations and questions, built but not shown.
class TestDialogs : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The box breaks lines only at LF; the server's messages and the program's own texts end lines
    // with CR LF or a lone CR.
    void everyLineBreakFormIsALineInTheBox_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("lone CR") << int(DialogRequest::Error) << QStringLiteral("first\rsecond\rthird")
                                 << QStringLiteral("first\nsecond\nthird");
        QTest::newRow("CR LF, one break each")
            << int(DialogRequest::Information) << QStringLiteral("a\r\nb") << QStringLiteral("a\nb");
        QTest::newRow("mixed, empty line kept")
            << int(DialogRequest::Warning) << QStringLiteral("a\r\rb\nc\r\n")
            << QStringLiteral("a\n\nb\nc\n");
        QTest::newRow("confirmation") << int(DialogRequest::Confirmation) << QStringLiteral("Stop 52?\rSure?")
                                      << QStringLiteral("Stop 52?\nSure?");
        QTest::newRow("question") << int(DialogRequest::Question) << QStringLiteral("Save?\rNow?")
                                  << QStringLiteral("Save?\nNow?");
    }
    void everyLineBreakFormIsALineInTheBox()
    {
        QFETCH(int, kind);
        QFETCH(QString, text);
        QFETCH(QString, shown);
        DialogRequest request;
        request.kind = DialogRequest::Kind(kind);
        request.text = text;
        QCOMPARE(Dialogs::messageBox(nullptr, request)->text(), shown);
    }

    void buttonsFollowTheKind_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("buttons");
        QTest::newRow("message") << int(DialogRequest::Error) << int(QMessageBox::Ok);
        QTest::newRow("confirmation")
            << int(DialogRequest::Confirmation) << int(QMessageBox::Yes | QMessageBox::No);
        QTest::newRow("question") << int(DialogRequest::Question)
                                  << int(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    }
    void buttonsFollowTheKind()
    {
        QFETCH(int, kind);
        QFETCH(int, buttons);
        DialogRequest request;
        request.kind = DialogRequest::Kind(kind);
        QCOMPARE(int(Dialogs::messageBox(nullptr, request)->standardButtons()), buttons);
    }
};

QTEST_MAIN(TestDialogs)
#include "tst_Dialogs.moc"
