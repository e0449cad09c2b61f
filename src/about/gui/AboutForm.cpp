#include "about/gui/AboutForm.h"

#include "about/DocumentError.h"
#include "about/DocumentText.h"
#include "about/HelpDocuments.h"
#include "about/WhatsNew.h"
#include "app/Translation.h"
#include "app/gui/Dialogs.h"
#include "app/gui/FormTranslation.h"
#include "app/gui/WaitCursor.h"

#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTextEdit>

#include <algorithm>

namespace about {

using app::Translate;

namespace {

QLabel *label(QWidget *parent, const char *name, const QString &text, int top)
{
    auto *result = new QLabel(text, parent);
    result->setObjectName(QLatin1String(name));
    result->setGeometry(16, top, 513, 16);
    return result;
}

} // namespace

AboutForm::AboutForm(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("Form6"));
    setWindowTitle(QString::fromUtf8("О программе"));

    Label5 = new QLabel(QString::fromUtf8("Поисковая система по MS SQL server"), this);
    Label5->setObjectName(QStringLiteral("Label5"));
    Label5->setGeometry(16, 8, 513, 25);
    QFont title(QStringLiteral("Georgia"));
    title.setStyleHint(QFont::Serif); // any serif face where Georgia is not installed
    title.setPixelSize(21);
    title.setBold(true);
    Label5->setFont(title);
    // The link colour of the palette stands for the desktop's "hot-light" colour.
    QPalette palette = Label5->palette();
    palette.setColor(QPalette::WindowText, palette.color(QPalette::Link));
    Label5->setPalette(palette);

    Label1 = label(this, "Label1", QString::fromUtf8("Разработка: команда проекта Morvex"), 40);
    Label3 = label(this, "Label3", QString(), 56);
    Label2 = label(this, "Label2", QString(), 72);
    Label4 = label(this, "Label4", QString(), 88);

    RichEdit1 = new QTextEdit(this);
    RichEdit1->setObjectName(QStringLiteral("RichEdit1"));
    RichEdit1->setGeometry(16, 112, 505, 129);
    RichEdit1->setAcceptRichText(false);

    auto *close = new QPushButton(QString::fromUtf8("Закрыть"), this);
    close->setObjectName(QStringLiteral("Button1"));
    close->setGeometry(240, 247, 75, 25);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    app::CaptureFormTexts(this);
    app::ApplyFormTranslation(this);
    RichEdit1->setPlainText(Translate(QString::fromUtf8("Новое в данной версии:")));
    setFixedSize(545, 281);
    fitLines();
}

void AboutForm::setLines(const QString &server, const QString &version, const QString &userName)
{
    Label2->setText(server);
    Label3->setText(version);
    Label4->setText(Translate(QString::fromUtf8("Пользователь: ")) + userName);
    fitLines();
}

void AboutForm::fitLines()
{
    // The server line holds the server's whole version string; the window widens for it (up to
    // most of a small screen) rather than cutting it.
    int widest = 513;
    for (QLabel *line : {Label1, Label2, Label3, Label4})
        widest = std::max(widest, line->fontMetrics().horizontalAdvance(line->text()) + 2);
    widest = std::min(widest, 1200);
    for (QLabel *line : {Label1, Label2, Label3, Label4})
        line->resize(widest, line->height());
    const int width = std::max(545, widest + 32);
    Label5->resize(widest, Label5->height());
    RichEdit1->resize(widest - 8, RichEdit1->height());
    findChild<QPushButton *>(QStringLiteral("Button1"))->move((width - 75) / 2, 247);
    setFixedSize(width, 281);
}

void AboutForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (const QScreen *screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
    FormShow();
}

void AboutForm::FormShow()
{
    const QString path = HelpDocumentPath(UpdateHistoryName());
    if (!QFileInfo::exists(path))
        return;
    QString failure;
    {
        app::WaitCursor wait;
        try {
            const QString section =
                WhatsNewSection(ReadDocumentFile(path), Translate(QString::fromUtf8("Версия ")));
            // Paragraph marks of the document are line breaks of the box.
            QString text = Translate(QString::fromUtf8("Что нового в данной версии:")) +
                           QStringLiteral("\r\r") + section;
            RichEdit1->setPlainText(text.replace(QLatin1Char('\r'), QLatin1Char('\n')));
        } catch (const DocumentError &error) {
            failure = error.message();
        }
    }
    // Shown with the normal cursor back; the form then opens with its design line.
    if (!failure.isEmpty())
        app::Dialogs::error(this, failure);
}

} // namespace about
