#include "tools/DatabaseMail.h"

#include <QtTest>

using namespace Qt::StringLiterals;

class tst_DatabaseMail : public QObject
{
    Q_OBJECT

private slots:
    void inputProblem_data()
    {
        QTest::addColumn<QString>("recipients");
        QTest::addColumn<QString>("profile");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("problem");
        QTest::newRow("all there") << u"a@x.ru"_s << u"Main"_s << u"Hi"_s << u"text"_s << QString();
        QTest::newRow("subject alone is enough") << u"a@x.ru"_s << u"Main"_s << u"Hi"_s << u""_s << QString();
        QTest::newRow("text alone is enough") << u"a@x.ru"_s << u"Main"_s << u" "_s << u"text"_s << QString();
        QTest::newRow("recipients and profile")
            << u""_s << u"  "_s << u""_s << u"text"_s << u"Не указан адресат, профиль"_s;
        QTest::newRow("everything") << u" "_s << u""_s << u"\t"_s << u"\n"_s
                                    << u"Не указан адресат, профиль, тема и текст сообщения"_s;
        QTest::newRow("subject and text")
            << u"a@x.ru"_s << u"Main"_s << u""_s << u" "_s << u"Не указан тема и текст сообщения"_s;
    }
    void inputProblem()
    {
        QFETCH(QString, recipients);
        QFETCH(QString, profile);
        QFETCH(QString, subject);
        QFETCH(QString, text);
        QFETCH(QString, problem);
        QCOMPARE(tools::MailInputProblem({recipients, profile, subject, text, false}), problem);
    }

    void bodyEscapedAttachmentNamed()
    {
        QCOMPARE(tools::MailBodyHtml(u"select * from t\nwhere a <b and c> 'x' & \"y\""_s),
                 u"<pre>select * from t\nwhere a &lt;b and c&gt; 'x' &amp; &quot;y&quot;</pre>"_s);
        QCOMPARE(tools::MailAttachmentName(u" "_s), u"result.txt"_s);
        QCOMPARE(tools::MailAttachmentName(u"Orders.csv"_s), u"Orders.csv"_s);
    }
};

QTEST_MAIN(tst_DatabaseMail)
#include "tst_DatabaseMail.moc"
