#include "notes/gui/ServerParametersDialog.h"

#include "app/gui/FormTranslation.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace notes {

using namespace Qt::StringLiterals;

ServerParametersDialog::ServerParametersDialog(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(u"Form4"_s);
    setWindowTitle(u"Параметры сервера"_s);
    auto *layout = new QVBoxLayout(this);
    auto *fields = new QFormLayout;
    fields->setRowWrapPolicy(QFormLayout::WrapAllRows);
    const auto addEdit = [&](const char *name, const QString &caption, const char *labelName) {
        auto *edit = new QLineEdit(this);
        edit->setObjectName(QString::fromLatin1(name));
        auto *label = new QLabel(caption, this);
        label->setObjectName(QString::fromLatin1(labelName));
        label->setBuddy(edit);
        fields->addRow(label, edit);
        return edit;
    };
    Edit1 = addEdit("Edit1", u"Имя сервера"_s, "Label1");
    Edit2 = addEdit("Edit2", u"База данных"_s, "Label2");
    Edit3 = addEdit("Edit3", u"Имя пользователя"_s, "Label3");
    Edit4 = addEdit("Edit4", u"Пароль"_s, "Label4");
    Edit4->setEchoMode(QLineEdit::Password);
    Edit5 = addEdit("Edit5", u"Имя таблицы"_s, "Label5");
    layout->addLayout(fields);

    auto *buttons = new QHBoxLayout;
    auto *enter = new QPushButton(u"Войти"_s, this);
    enter->setObjectName(u"Button1"_s);
    enter->setDefault(true);
    auto *cancel = new QPushButton(u"Отмена"_s, this);
    cancel->setObjectName(u"Button2"_s);
    buttons->addStretch(1);
    buttons->addWidget(enter);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(enter, &QPushButton::clicked, this, &ServerParametersDialog::Button1Click);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    app::CaptureFormTexts(this);
    app::ApplyFormTranslation(this);
    resize(QSize(250, 286).expandedTo(sizeHint()));
}

void ServerParametersDialog::setValues(const connection::LoginFields &login, const QString &table)
{
    Edit1->setText(login.server);
    Edit2->setText(login.database);
    Edit3->setText(login.user);
    Edit4->setText(login.password);
    Edit5->setText(table);
}

connection::LoginFields ServerParametersDialog::login() const
{
    connection::LoginFields fields;
    fields.server = Edit1->text();
    fields.database = Edit2->text();
    fields.user = Edit3->text();
    fields.password = Edit4->text();
    return fields;
}

QString ServerParametersDialog::table() const
{
    return Edit5->text();
}

void ServerParametersDialog::Button1Click()
{
    if (onLogin && onLogin())
        accept();
}

} // namespace notes
