#include "notes/gui/DescriptionDialog.h"

#include "app/gui/FormTranslation.h"

#include <QGridLayout>
#include <QPlainTextEdit>
#include <QPushButton>

namespace notes {

TForm5::TForm5(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Form5"));
    setWindowTitle(QStringLiteral("Введите описание таблицы или поля"));
    setModal(true);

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
    layout->addWidget(Memo1, 0, 0, 1, 3);
    layout->addWidget(Button1, 1, 0);
    layout->setColumnStretch(1, 1);
    layout->addWidget(Button2, 1, 2);

    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);

    app::CaptureFormTexts(this);
    app::ApplyFormTranslation(this);
}

} // namespace notes
