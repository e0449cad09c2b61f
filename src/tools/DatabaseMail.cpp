#include "tools/DatabaseMail.h"

#include "app/Translation.h"

namespace tools {

using namespace Qt::StringLiterals;

QStringList MailProfilesLines()
{
    // The profiles the login's msdb user and public may send with. The list of profile accounts
    // (sysmail_help_profileaccount_sp) is for sysadmins only, and senders seldom are.
    return {u"EXECUTE msdb.dbo.sysmail_help_principalprofile_sp"_s};
}

QStringList MailRecipientsLines()
{
    return {u"select distinct recipients from msdb.dbo.sysmail_sentitems"_s};
}

QString MailInputProblem(const MailMessage &message)
{
    QString missing;
    if (message.recipients.trimmed().isEmpty())
        missing += app::Translate(u"адресат, "_s);
    if (message.profile.trimmed().isEmpty())
        missing += app::Translate(u"профиль, "_s);
    if (message.subject.trimmed().isEmpty() && message.text.trimmed().isEmpty())
        missing += app::Translate(u"тема и текст сообщения, "_s);
    if (missing.isEmpty())
        return {};
    missing.chop(2); // the last ", "
    return app::Translate(u"Не указан "_s) + missing;
}

QStringList SendMailLines(bool attachResult)
{
    QStringList lines{u"EXEC msdb.dbo.sp_send_dbmail"_s, u"  @profile_name = :prf,"_s,
                      u"  @recipients = :rcpt,"_s,       u"  @body = :b,"_s,
                      u"  @subject = :sbj,"_s,           u"  @body_format = 'HTML'"_s};
    if (attachResult) {
        lines.last() += u',';
        lines << u"  @query = :q,"_s << u"  @query_attachment_filename = :fn,"_s
              << u"  @attach_query_result_as_file = 1,"_s << u"  @query_result_separator = '  ',"_s
              << u"  @query_result_width = 32767"_s;
    }
    return lines;
}

QString MailBodyHtml(const QString &text)
{
    return u"<pre>"_s + text.toHtmlEscaped() + u"</pre>"_s;
}

QString MailQuery(const QString &text)
{
    return u"set nocount on; "_s + text;
}

QString MailAttachmentName(const QString &subject)
{
    return subject.trimmed().isEmpty() ? u"result.txt"_s : subject;
}

} // namespace tools
