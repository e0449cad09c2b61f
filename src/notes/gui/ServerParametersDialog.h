#pragma once

#include "connection/ConnectionString.h"

#include <QDialog>

#include <functional>

class QLineEdit;

namespace notes {

// Form4 "Параметры сервера": the server, database and SQL Server login of the other table, and
// its name. "Войти" hands the typed values to the comparison; the dialog closes only when that
// reports success, so a wrong password can be corrected in place.
class ServerParametersDialog : public QDialog
{
    Q_OBJECT

public:
    explicit ServerParametersDialog(QWidget *parent = nullptr);

    void setValues(const connection::LoginFields &login, const QString &table);
    // The values as typed, SQL Server authentication.
    connection::LoginFields login() const;
    QString table() const;

    // Called by "Войти"; true closes the dialog.
    std::function<bool()> onLogin;

private:
    void Button1Click();

    QLineEdit *Edit1;
    QLineEdit *Edit2;
    QLineEdit *Edit3;
    QLineEdit *Edit4;
    QLineEdit *Edit5;
};

} // namespace notes
