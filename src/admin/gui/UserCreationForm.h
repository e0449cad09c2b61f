#pragma once

#include <QDialog>
#include <QStringList>

class QComboBox;
class QLineEdit;

namespace admin {

// TForm8 "Создание пользователя": name, description, password twice and role of a new login and
// user. "Создать" (Button1) checks the input, writes the script and closes the window; it stays
// open while the input is refused.
class UserCreationForm : public QDialog
{
    Q_OBJECT

public:
    // database: the main window's selected database, which decides the host application's part.
    UserCreationForm(QWidget *parent, const QString &database);

    // Role list; set after the window's texts were recorded and translated, as the roles are data.
    void setRoles(const QStringList &roles);
    void Button1Click();
    // The script written by the last accepted Button1Click.
    QStringList script() const { return m_script; }

private:
    QString m_database;
    QStringList m_script;
    QLineEdit *Edit1;
    QLineEdit *Edit2;
    QLineEdit *Edit3;
    QLineEdit *Edit4;
    QComboBox *ComboBox1;
};

} // namespace admin
