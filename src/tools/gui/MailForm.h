#pragma once

#include <QDialog>

#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace app {
class MainWindow;
}
namespace db {
class Query;
}

namespace tools {

// TForm7 "Отправить сообщение": a message sent through the connected server's Database Mail.
// FormShow fills the profile and recipient lists from msdb; "Отправить" (Button2) checks the input
// and sends, and closes the window only when the server took the message.
class MailForm : public QDialog
{
    Q_OBJECT

public:
    explicit MailForm(app::MainWindow &window);
    ~MailForm() override;

    void setMessage(const QString &subject, const QString &text);
    void FormShow();
    void Button2Click();

private:
    // Widens the window where a translated text needs it.
    void fitWidth();

    app::MainWindow &m_window;
    std::unique_ptr<db::Query> m_qPostProfiles;
    std::unique_ptr<db::Query> m_qRecip;
    std::unique_ptr<db::Query> m_qsend;
    QComboBox *ComboBox1; // profile
    QComboBox *ComboBox2; // recipients
    QLineEdit *Edit2;     // subject
    QPlainTextEdit *Memo1;
    QCheckBox *CheckBox1;
    QLabel *m_status;
};

} // namespace tools
