#include "admin/gui/UserCreationForm.h"

#include "admin/HostPasswordRule.h"
#include "admin/NewUserScript.h"
#include "app/Translation.h"
#include "app/gui/DesignedWidget.h"
#include "app/gui/Dialogs.h"
#include "app/gui/FormTranslation.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace admin {

using namespace Qt::StringLiterals;

using app::named;

UserCreationForm::UserCreationForm(QWidget *parent, const QString &database)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      m_database(database)
{
    setObjectName(u"Form8"_s);
    setWindowTitle(u"Создание пользователя"_s);
    setFixedSize(260, 258);

    named(new QLabel(u"Имя пользователя (латинскими буквами):"_s, this), "Label1", 8, 8, 244, 16);
    Edit1 = named(new QLineEdit(this), "Edit1", 8, 24, 150, 21);
    named(new QLabel(u"Описание пользователя:"_s, this), "Label2", 8, 52, 244, 16);
    Edit2 = named(new QLineEdit(this), "Edit2", 8, 68, 244, 21);
    named(new QLabel(u"Пароль:"_s, this), "Label3", 8, 96, 244, 16);
    Edit3 = named(new QLineEdit(this), "Edit3", 8, 112, 244, 21);
    Edit3->setEchoMode(QLineEdit::Password);
    named(new QLabel(u"Повторите пароль:"_s, this), "Label4", 8, 140, 244, 16);
    Edit4 = named(new QLineEdit(this), "Edit4", 8, 156, 244, 21);
    Edit4->setEchoMode(QLineEdit::Password);
    named(new QLabel(u"Роль пользователя:"_s, this), "Label5", 8, 184, 244, 16);
    ComboBox1 = named(new QComboBox(this), "ComboBox1", 8, 200, 244, 21);
    ComboBox1->setEditable(true);
    auto *cancel = named(new QPushButton(u"Отмена"_s, this), "Button2", 8, 228, 75, 25);
    auto *create = named(new QPushButton(u"Создать"_s, this), "Button1", 177, 228, 75, 25);
    create->setDefault(true);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(create, &QPushButton::clicked, this, &UserCreationForm::Button1Click);

    app::CaptureFormTexts(this);
    app::ApplyFormTranslation(this);
}

void UserCreationForm::setRoles(const QStringList &roles)
{
    ComboBox1->clear();
    ComboBox1->addItems(roles);
    ComboBox1->setEditText(QString());
}

void UserCreationForm::Button1Click()
{
    const NewUserInput input{Edit1->text(), Edit2->text(), Edit3->text(), Edit4->text(),
                             ComboBox1->currentText()};
    const QString problem = NewUserInputProblem(input);
    if (!problem.isEmpty()) {
        app::Dialogs::information(this, app::Translate(problem));
        return;
    }
    const bool host = IsHostApplicationDatabase(m_database);
    QString password = input.password;
    if (host) {
        // Without the rule's characters the login would get a password the host application
        // never accepts: no script rather than a wrong one.
        const QString characters = HostPasswordCharacters();
        if (characters.isEmpty()) {
            // clang-format off
            app::Dialogs::warning(this, app::Translate(u"Не задано правило паролей базы: пять символов в ключе HostPasswordCharacters раздела [Security] файла MorvexInstall.ini."_s));
            // clang-format on
            return;
        }
        password = HostApplicationPassword(input.password, characters);
    }
    m_script = NewUserScript(input, password, host);
    accept();
}

} // namespace admin
