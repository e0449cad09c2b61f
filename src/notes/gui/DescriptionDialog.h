#pragma once

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace notes {

// The description editor "Form5": the text in Memo1, "Сохранить" accepts, "Отмена" (or closing
// the window) rejects. The dialog's result is the save flag the commands test.
class TForm5 : public QDialog
{
    Q_OBJECT

public:
    explicit TForm5(QWidget *parent = nullptr);

    // Names the table or column being described, in the title and above the text (a title bar
    // may still shorten the title).
    void setSubject(const QString &subject);

    QLabel *Label1 = nullptr; // the table or column described
    QPlainTextEdit *Memo1 = nullptr;
    QPushButton *Button1 = nullptr; // "Сохранить"
    QPushButton *Button2 = nullptr; // "Отмена"
};

} // namespace notes
