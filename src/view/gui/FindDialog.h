#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;
class QTextEdit;

namespace view {

// The find dialog "Form3": finds a fragment in the text of the content pane, the first
// occurrence with "Найти", the following ones with "Ещё" (letter case ignored, inside words
// too). It stays on top and is not modal: the user goes on working in the main window while it
// is open. One instance lives as long as the main window and is shown again for each search.
class TForm3 : public QDialog
{
    Q_OBJECT

public:
    explicit TForm3(QWidget *parent = nullptr);

    // The pane searched in (Memo1).
    void setPane(QTextEdit *pane) { m_pane = pane; }
    QTextEdit *pane() const { return m_pane; }

    // Shows the window and puts the fragment into the box.
    void ShowFor(const QString &fragment);

    void Button1Click(); // "Найти"
    void Button2Click(); // "Ещё"

    QLineEdit *Edit1 = nullptr;
    QPushButton *Button1 = nullptr;
    QPushButton *Button2 = nullptr;
    QPushButton *Button3 = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormShow();
    // Places the buttons for the captions of the current language.
    void placeControls();
    // Finds the fragment from a position on and shows it; reports when there is none.
    bool find(int from);
    void showNotFound(const QString &fragment);
    void selectOccurrence(int position, int length);
    void scrollLineToTop(int line);
    void focusPane();

    QTextEdit *m_pane = nullptr;
    int m_lastPosition = -1;
    bool m_placed = false;
};

} // namespace view
