#include "view/gui/FindDialog.h"

#include "app/Translation.h"
#include "app/gui/CaptionWidth.h"
#include "app/gui/Dialogs.h"
#include "app/gui/FormTranslation.h"

#include <QAbstractTextDocumentLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>

namespace view {

namespace {

QPushButton *button(QWidget *parent, const char *name, const QString &caption, int x)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(x, 72, 75, 25);
    // Enter belongs to the fragment box ("Найти"), not to a default button.
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
}

} // namespace

TForm3::TForm3(QWidget *parent) : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(QStringLiteral("Поиск"));
    setModal(false);
    setFixedSize(268, 115);

    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setGeometry(16, 24, 236, 21);
    Edit1->installEventFilter(this);

    Button1 = button(this, "Button1", QStringLiteral("Найти"), 16);
    Button2 = button(this, "Button2", QStringLiteral("Ещё"), 96);
    Button3 = button(this, "Button3", QStringLiteral("Отмена"), 177);
    Button2->setEnabled(false);

    // F3 and Escape work wherever the focus is inside the window.
    for (QWidget *control :
         {static_cast<QWidget *>(Button1), static_cast<QWidget *>(Button2), static_cast<QWidget *>(Button3)})
        control->installEventFilter(this);

    connect(Button1, &QPushButton::clicked, this, &TForm3::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm3::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &QDialog::close);
    connect(Edit1, &QLineEdit::textChanged, this, [this] { Button2->setEnabled(false); });

    app::CaptureFormTexts(this);
    app::ApplyFormTranslation(this);
    placeControls();
}

void TForm3::placeControls()
{
    // The buttons are designed 75 pixels wide at these places; a longer caption widens its button
    // and moves the next ones, and the window grows with them.
    static constexpr int designedLeft[] = {16, 96, 177};
    int right = 0;
    int index = 0;
    for (QPushButton *b : {Button1, Button2, Button3}) {
        const int left = std::max(designedLeft[index++], right + 5);
        const int width = std::max(75, app::CaptionWidth(b));
        b->setGeometry(left, 72, width, 25);
        right = left + width;
    }
    // Wide enough for the title as well, which a title bar would otherwise shorten.
    const int windowWidth = std::max({268, right + 16, app::TitleWidth(this)});
    setFixedSize(windowWidth, 115);
    Edit1->setGeometry(16, 24, windowWidth - 32, 21);
}

void TForm3::ShowFor(const QString &fragment)
{
    if (!m_placed) {
        // Centred on the screen the first time; afterwards it stays where the user put it.
        if (const QScreen *screen = (parentWidget() ? parentWidget()->screen() : this->screen()))
            move(screen->availableGeometry().center() - rect().center());
        m_placed = true;
    }
    show();
    raise();
    activateWindow();
    Edit1->setText(fragment);
    Edit1->setFocus();
}

void TForm3::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TForm3::FormShow()
{
    app::ApplyFormTranslation(this);
    placeControls();
    Button2->setEnabled(false);
}

bool TForm3::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyRelease) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_F3 || key == Qt::Key_Escape) {
            keyReleaseEvent(static_cast<QKeyEvent *>(event));
            return true;
        }
    }
    if (watched == Edit1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            Button1Click();
            return true;
        }
        if (key == Qt::Key_Escape) {
            close();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TForm3::keyReleaseEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F3) {
        if (Button2->isEnabled())
            Button2Click();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QDialog::keyReleaseEvent(event);
}

void TForm3::Button1Click()
{
    if (find(0))
        Button2->setEnabled(true);
}

void TForm3::Button2Click()
{
    find(m_lastPosition + 1);
}

bool TForm3::find(int from)
{
    if (!m_pane)
        return false;
    const QString fragment = Edit1->text();
    const QString text = m_pane->document()->toPlainText();
    const int position = fragment.isEmpty() ? -1 : int(text.indexOf(fragment, from, Qt::CaseInsensitive));
    if (position < 0) {
        showNotFound(fragment);
        return false;
    }
    selectOccurrence(position, int(fragment.size()));
    // The line of the occurrence becomes the top line of the pane, as far as the pane scrolls.
    scrollLineToTop(m_pane->document()->findBlock(position).blockNumber());
    focusPane();
    m_lastPosition = position;
    return true;
}

void TForm3::showNotFound(const QString &fragment)
{
    app::Dialogs::information(this, app::Translate(QStringLiteral("Фрагмент ")) + fragment +
                                        app::Translate(QStringLiteral(" не найден!")));
}

void TForm3::selectOccurrence(int position, int length)
{
    QTextCursor cursor(m_pane->document());
    cursor.setPosition(position);
    cursor.setPosition(position + length, QTextCursor::KeepAnchor);
    m_pane->setTextCursor(cursor);
}

void TForm3::scrollLineToTop(int line)
{
    const QTextBlock block = m_pane->document()->findBlockByNumber(line);
    if (!block.isValid())
        return;
    const QRectF rect = m_pane->document()->documentLayout()->blockBoundingRect(block);
    QScrollBar *bar = m_pane->verticalScrollBar();
    bar->setValue(qMin(bar->maximum(), int(rect.top())));
}

void TForm3::focusPane()
{
    m_pane->window()->activateWindow();
    m_pane->setFocus();
}

} // namespace view
