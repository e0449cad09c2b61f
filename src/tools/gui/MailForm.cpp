#include "tools/gui/MailForm.h"

#include "app/Translation.h"
#include "app/gui/BusyIndicator.h"
#include "app/gui/CommandRunner.h"
#include "app/gui/DesignedWidget.h"
#include "app/gui/Dialogs.h"
#include "app/gui/FormTranslation.h"
#include "app/gui/MainWindow.h"
#include "app/gui/RunOnServer.h"
#include "app/gui/WaitCursor.h"
#include "db/DatabaseError.h"
#include "db/Query.h"
#include "tools/DatabaseMail.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <algorithm>

namespace tools {

using namespace Qt::StringLiterals;

using app::named;

MailForm::MailForm(app::MainWindow &window)
    : QDialog(&window, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint),
      m_window(window), m_qPostProfiles(std::make_unique<db::Query>(window.connection())),
      m_qRecip(std::make_unique<db::Query>(window.connection())),
      m_qsend(std::make_unique<db::Query>(window.connection()))
{
    setObjectName(u"Form7"_s);
    setWindowTitle(u"Отправить сообщение"_s);
    setFixedSize(484, 397 + 28);
    m_qPostProfiles->setTimeout(5);
    m_qPostProfiles->setSql(MailProfilesLines());
    m_qRecip->setTimeout(1);
    m_qRecip->setSql(MailRecipientsLines());
    m_qsend->setTimeout(60);

    named(new QLabel(u"Список адресов получателей (разделитель - \";\")"_s, this), "Label1", 8, 8, 468, 16);
    ComboBox2 = named(new QComboBox(this), "ComboBox2", 8, 24, 468, 21);
    ComboBox2->setEditable(true);
    named(new QLabel(u"Почтовый профиль"_s, this), "Label2", 8, 52, 468, 16);
    ComboBox1 = named(new QComboBox(this), "ComboBox1", 8, 68, 468, 21);
    ComboBox1->setEditable(true);
    named(new QLabel(u"Тема"_s, this), "Label4", 8, 96, 468, 16);
    Edit2 = named(new QLineEdit(this), "Edit2", 8, 112, 468, 21);
    named(new QLabel(u"Текст сообщения"_s, this), "Label3", 8, 140, 468, 16);
    Memo1 = named(new QPlainTextEdit(this), "Memo1", 8, 156, 468, 161);
    auto *send = named(new QPushButton(u"Отправить"_s, this), "Button2", 8, 324, 89, 25);
    auto *clear = named(new QPushButton(u"Очистить"_s, this), "Button4", 104, 324, 89, 25);
    CheckBox1 =
        named(new QCheckBox(u"Послать результат запроса в файле"_s, this), "CheckBox1", 200, 324, 276, 17);
    // clang-format off
    CheckBox1->setToolTip(u"Письмо будет послано с вложенным результатом запроса, набранного в поле Текст сообщения. "_s);
    // clang-format on
    // Two lines: in most languages the hint is wider than the check box above it.
    auto *hint = named(new QLabel(u"(в запросе указывайте путь к таблицам)"_s, this), "Label5", 200, 342, 276,
                       2 * fontMetrics().lineSpacing() + 2);
    hint->setWordWrap(true);
    hint->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    const int below = hint->geometry().bottom() + 6;
    auto *cancel = named(new QPushButton(u"Отмена"_s, this), "Button3", 387, std::max(364, below), 89, 25);
    // Not part of the design: what the server said when the lists could not be read, and the sign
    // that it is at work (Esc or the button cancel the send).
    m_status = new QLabel(this);
    m_status->setGeometry(8, cancel->y(), 372, 25);
    m_status->setWordWrap(true);
    auto *busy = new app::BusyIndicator(window.serverRunner(), this, this);
    busy->setGeometry(8, cancel->y() + 33, 468, 24);
    setFixedSize(484, busy->geometry().bottom() + 5);

    connect(send, &QPushButton::clicked, this, [this] { app::RunCommand(this, [this] { Button2Click(); }); });
    connect(clear, &QPushButton::clicked, Memo1, &QPlainTextEdit::clear);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    app::CaptureFormTexts(this);
    app::ApplyFormTranslation(this);
    fitWidth();
}

MailForm::~MailForm() = default;

void MailForm::fitWidth()
{
    // The check box beside the buttons is the widest text of the window in most languages: the
    // window grows for it, and the controls that span the window grow with it.
    constexpr int kDesignedWidth = 484;
    const int width = std::max(kDesignedWidth, CheckBox1->x() + CheckBox1->sizeHint().width() + 8);
    const int grown = width - kDesignedWidth;
    if (grown == 0)
        return;
    for (QWidget *control : findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (control->objectName() == u"Button3"_s)
            control->move(control->x() + grown, control->y());
        else if (control->geometry().right() >= kDesignedWidth - 9)
            control->resize(control->width() + grown, control->height());
    }
    setFixedSize(width, height());
}

void MailForm::setMessage(const QString &subject, const QString &text)
{
    Edit2->setText(subject);
    Memo1->setPlainText(text);
}

void MailForm::FormShow()
{
    app::WaitCursor wait;
    db::Query &profiles = *m_qPostProfiles;
    QStringList names;
    QString preferred;
    try {
        // A profile granted both to public and to the user is listed once per grant: it is offered
        // once, and the login's default profile is the one proposed.
        names = app::RunOnServer(m_window, [&profiles, &preferred] {
            profiles.close();
            const db::ResultSet &rows = profiles.open();
            const int isDefault = rows.fieldIndex(u"is_default"_s);
            QStringList found;
            for (int r = 0; r < rows.rowCount(); ++r) {
                const QString name = rows.value(r, u"profile_name"_s).toString();
                if (!found.contains(name))
                    found << name;
                if (preferred.isEmpty() && isDefault >= 0 && rows.value(r, isDefault).toBool())
                    preferred = name;
            }
            return found;
        });
    } catch (const db::CancelledError &) {
        throw;
    } catch (const db::DatabaseError &error) {
        // Listing the profiles needs rights in msdb that many senders lack; who knows the
        // profile's name can still type it.
        m_status->setText(error.message());
    }
    ComboBox1->clear();
    ComboBox1->addItems(names);
    ComboBox1->setEditText(!preferred.isEmpty() ? preferred
                           : names.isEmpty()    ? QString()
                                                : names.constLast());

    db::Query &recipients = *m_qRecip;
    try {
        const QStringList sent = app::RunOnServer(m_window, [&recipients] {
            recipients.close();
            const db::ResultSet &rows = recipients.open();
            QStringList found;
            for (int r = 0; r < rows.rowCount(); ++r)
                found << rows.value(r, u"recipients"_s).toString();
            return found;
        });
        ComboBox2->clear();
        ComboBox2->addItems(sent);
        ComboBox2->setEditText(QString());
    } catch (const db::CancelledError &) {
        throw;
    } catch (const db::DatabaseError &) {
        // The list of earlier recipients is a convenience: without it (no rights, or slower than
        // its second) the window opens all the same.
    }
}

void MailForm::Button2Click()
{
    MailMessage message{ComboBox2->currentText(), ComboBox1->currentText(), Edit2->text(),
                        Memo1->toPlainText(), CheckBox1->isChecked()};
    const QString problem = MailInputProblem(message);
    if (!problem.isEmpty()) {
        app::Dialogs::information(this, problem);
        return;
    }
    db::Query &send = *m_qsend;
    send.close();
    send.setSql(SendMailLines(message.attachResult));
    send.clearParameters();
    // A profile is a sysname; a varchar value outside the server's code page would not survive.
    send.setParameter(u"prf"_s, message.profile.trimmed(), db::ParamType::Unicode);
    send.setParameter(u"rcpt"_s, message.recipients.trimmed(), db::ParamType::Ansi);
    send.setParameter(u"b"_s, MailBodyHtml(message.text), db::ParamType::Unicode);
    send.setParameter(u"sbj"_s, message.subject, db::ParamType::Unicode);
    if (message.attachResult) {
        send.setParameter(u"q"_s, MailQuery(message.text), db::ParamType::Unicode);
        send.setParameter(u"fn"_s, MailAttachmentName(message.subject), db::ParamType::Unicode);
    }
    app::WaitCursor wait;
    try {
        const QStringList said = app::RunOnServer(m_window, [&send] {
            send.execute();
            return send.messages();
        });
        m_window.setStatusText(0, said.join(u' '));
    } catch (const db::CancelledError &) {
        m_status->setText(app::CancelledStatusText());
        return;
    }
    accept();
}

} // namespace tools
