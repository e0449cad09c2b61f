#pragma once

#include <QString>
#include <QStringList>

namespace tools {

// A message for the server's Database Mail (msdb.dbo.sp_send_dbmail), as the mail window holds it.
struct MailMessage
{
    QString recipients; // addresses separated by ";"
    QString profile;
    QString subject;
    QString text;
    bool attachResult = false; // the text is also run as a query and its result attached
};

// The Database Mail profiles the login may use (columns profile_name and is_default, one row per
// profile and principal it is granted to), and the recipients of mail sent before (column
// recipients).
QStringList MailProfilesLines();
QStringList MailRecipientsLines();

// What is missing, in the words the user reads (recipient, profile, subject and text), or empty
// when the message can go. Values count without the blanks around them.
QString MailInputProblem(const MailMessage &message);

// The call of sp_send_dbmail: every value is a parameter (:prf, :rcpt, :b, :sbj and, with an
// attachment, :q and :fn); only the fixed options are literals.
QStringList SendMailLines(bool attachResult);

// The body as HTML: the text escaped inside <pre>, so that its line breaks and characters such
// as "<" show as typed.
QString MailBodyHtml(const QString &text);
// The query whose result is attached: the text after "set nocount on; ".
QString MailQuery(const QString &text);
// The attachment's name: the subject, or "result.txt" when the subject is blank.
QString MailAttachmentName(const QString &subject);

} // namespace tools
