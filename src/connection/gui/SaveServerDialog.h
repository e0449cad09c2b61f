#pragma once

#include <QDialog>

class QLineEdit;

namespace connection {

// Tsavesrvr "Сохранить сервер": asks for the name of a server profile.
class SaveServerDialog : public QDialog
{
    Q_OBJECT

public:
    explicit SaveServerDialog(QWidget *parent = nullptr);

    // The name as typed (not trimmed) after Сохранить; empty after Отмена or the close box.
    QString profileName() const;

private:
    QLineEdit *Edit1;
};

} // namespace connection
