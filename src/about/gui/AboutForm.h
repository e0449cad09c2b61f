#pragma once

#include <QDialog>

class QLabel;
class QTextEdit;

namespace about {

// TForm6 "О программе": the program's name, the version, server and user lines of the main
// window, and what is new in this version from the update history beside the executable.
class AboutForm : public QDialog
{
    Q_OBJECT

public:
    explicit AboutForm(QWidget *parent = nullptr);

    // Filled from the main window before the form is shown.
    void setLines(const QString &server, const QString &version, const QString &userName);

    // The what's-new text, each time the form is shown: the newest section of the update history;
    // a missing history keeps the design line, a history that cannot be read is reported and
    // also keeps it.
    void FormShow();

protected:
    void showEvent(QShowEvent *event) override;

private:
    // Widens the window for the longest of its lines.
    void fitLines();

    QLabel *Label1;
    QLabel *Label2;
    QLabel *Label3;
    QLabel *Label4;
    QLabel *Label5;
    QTextEdit *RichEdit1;
};

} // namespace about
