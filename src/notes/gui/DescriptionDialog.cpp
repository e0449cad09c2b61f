#include "notes/gui/DescriptionDialog.h"

#include "app/gui/CaptionWidth.h"
#include "app/gui/FormTranslation.h"

#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include <algorithm>

namespace notes {

TForm5::TForm5(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Form5"));
    setWindowTitle(QStringLiteral("Введите описание таблицы или поля"));
    setModal(true);

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setTextFormat(Qt::PlainText);
    Label1->setWordWrap(true);
    QFont subject = Label1->font();
    subject.setBold(true);
    Label1->setFont(subject);
    Label1->hide();

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setMinimumSize(353, 249);
    Button1 = new QPushButton(QStringLiteral("Сохранить"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button2 = new QPushButton(QStringLiteral("Отмена"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    // Enter makes a new line in the text; only the buttons close the window.
    for (QPushButton *button : {Button1, Button2}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }

    auto *layout = new QGridLayout(this);
    layout->addWidget(Label1, 0, 0, 1, 3);
    layout->addWidget(Memo1, 1, 0, 1, 3);
    layout->addWidget(Button1, 2, 0);
    layout->setColumnStretch(1, 1);
    layout->addWidget(Button2, 2, 2);

    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);

    app::CaptureFormTexts(this);
    app::ApplyFormTranslation(this);
}

void TForm5::setSubject(const QString &subject)
{
    setWindowTitle(subject);
    Label1->setText(subject);
    Label1->setVisible(!subject.isEmpty());
    setMinimumWidth(std::min(app::TitleWidth(this), 900));
}

} // namespace notes
