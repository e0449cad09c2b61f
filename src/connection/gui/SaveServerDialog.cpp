#include "connection/gui/SaveServerDialog.h"

#include "app/gui/FormTranslation.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace connection {

SaveServerDialog::SaveServerDialog(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("savesrvr"));
    setWindowTitle(QString::fromUtf8("Сохранить сервер"));
    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(QString::fromUtf8("Введите название сервера (например, \"Тест\", \"Бой\", .и т.п.)"), this);
    label->setObjectName(QStringLiteral("Label1"));
    label->setWordWrap(true);
    layout->addWidget(label);
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    layout->addWidget(Edit1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *save = new QPushButton(QString::fromUtf8("Сохранить"), this);
    save->setObjectName(QStringLiteral("Button1"));
    save->setDefault(true);
    auto *cancel = new QPushButton(QString::fromUtf8("Отмена"), this);
    cancel->setObjectName(QStringLiteral("Button2"));
    buttons->addWidget(save);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(save, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    app::CaptureFormTexts(this);
    app::ApplyFormTranslation(this);
    setFixedSize(QSize(373, 126).expandedTo(sizeHint()));
}

QString SaveServerDialog::profileName() const
{
    return result() == QDialog::Accepted ? Edit1->text() : QString();
}

} // namespace connection
