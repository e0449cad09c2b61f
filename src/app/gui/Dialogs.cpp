#include "app/gui/Dialogs.h"

#include "app/gui/CaptionWidth.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QGridLayout>
#include <QMessageBox>
#include <QUrl>

namespace app {

namespace {

Dialogs::Responder &responder()
{
    static Dialogs::Responder instance;
    return instance;
}

QString defaultCaption()
{
    return QApplication::applicationDisplayName().isEmpty() ? QApplication::applicationName()
                                                            : QApplication::applicationDisplayName();
}

QMessageBox::Icon boxIcon(DialogRequest::Icon icon)
{
    switch (icon) {
    case DialogRequest::InformationIcon:
        return QMessageBox::Information;
    case DialogRequest::WarningIcon:
        return QMessageBox::Warning;
    case DialogRequest::ErrorIcon:
        return QMessageBox::Critical;
    case DialogRequest::QuestionIcon:
        return QMessageBox::Question;
    case DialogRequest::NoIcon:
        break;
    }
    return QMessageBox::NoIcon;
}

QVariant respond(const DialogRequest &request)
{
    return responder()(request);
}

void message(QWidget *parent, DialogRequest::Kind kind, DialogRequest::Icon icon, const QString &text,
             const QString &caption)
{
    DialogRequest request{kind, caption.isEmpty() ? defaultCaption() : caption, text, {}, {}, icon};
    if (responder()) {
        respond(request);
        return;
    }
    Dialogs::messageBox(parent, request)->exec();
}

} // namespace

void Dialogs::information(QWidget *parent, const QString &text, const QString &caption)
{
    message(parent, DialogRequest::Information, DialogRequest::InformationIcon, text, caption);
}

void Dialogs::warning(QWidget *parent, const QString &text, const QString &caption)
{
    message(parent, DialogRequest::Warning, DialogRequest::WarningIcon, text, caption);
}

void Dialogs::error(QWidget *parent, const QString &text, const QString &caption)
{
    message(parent, DialogRequest::Error, DialogRequest::ErrorIcon, text, caption);
}

bool Dialogs::confirm(QWidget *parent, const QString &text, const QString &caption, DialogRequest::Icon icon)
{
    const DialogRequest request{DialogRequest::Confirmation, caption, text, {}, {}, icon};
    if (responder())
        return respond(request).toBool();
    return Dialogs::messageBox(parent, request)->exec() == QMessageBox::Yes;
}

Dialogs::Answer Dialogs::question(QWidget *parent, const QString &text, const QString &caption,
                                  DialogRequest::Icon icon)
{
    const DialogRequest request{DialogRequest::Question, caption, text, {}, {}, icon};
    if (responder()) {
        const QVariant answer = respond(request);
        return answer.isValid() ? static_cast<Answer>(answer.toInt()) : Cancel;
    }
    switch (Dialogs::messageBox(parent, request)->exec()) {
    case QMessageBox::Yes:
        return Yes;
    case QMessageBox::No:
        return No;
    default:
        return Cancel;
    }
}

QString Dialogs::openFileName(QWidget *parent, const QString &caption, const QString &directory,
                              const QString &filter)
{
    const DialogRequest request{DialogRequest::OpenFile, caption, {}, directory, filter,
                                DialogRequest::NoIcon};
    if (responder())
        return respond(request).toString();
    return QFileDialog::getOpenFileName(parent, caption, directory, filter);
}

QString Dialogs::saveFileName(QWidget *parent, const QString &caption, const QString &directory,
                              const QString &filter, const QString &defaultSuffix)
{
    DialogRequest request{DialogRequest::SaveFile, caption, {}, directory, filter, DialogRequest::NoIcon};
    request.defaultSuffix = defaultSuffix;
    if (responder())
        return respond(request).toString();
    if (defaultSuffix.isEmpty())
        return QFileDialog::getSaveFileName(parent, caption, directory, filter);
    // The static getSaveFileName has no default suffix.
    QFileDialog dialog(parent, caption, directory, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(defaultSuffix);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles().value(0);
}

QString Dialogs::folder(QWidget *parent, const QString &caption, const QString &directory)
{
    const DialogRequest request{DialogRequest::Folder, caption, {}, directory, {}, DialogRequest::NoIcon};
    if (responder())
        return respond(request).toString();
    return QFileDialog::getExistingDirectory(parent, caption, directory);
}

int Dialogs::exec(QDialog *dialog)
{
    if (responder()) {
        DialogRequest request;
        request.kind = DialogRequest::ModalDialog;
        request.caption = dialog->windowTitle();
        request.dialog = dialog;
        const QVariant result = respond(request);
        return result.isValid() ? result.toInt() : int(QDialog::Rejected);
    }
    return dialog->exec();
}

bool Dialogs::openWithDefaultApplication(const QString &path)
{
    const DialogRequest request{
        DialogRequest::OpenWithDefaultApplication, {}, path, {}, {}, DialogRequest::NoIcon};
    if (responder())
        return respond(request).toBool();
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

bool Dialogs::openAddress(const QUrl &address)
{
    const DialogRequest request{DialogRequest::OpenAddress, {}, address.toString(), {}, {},
                                DialogRequest::NoIcon};
    if (responder())
        return respond(request).toBool();
    return QDesktopServices::openUrl(address);
}

std::unique_ptr<QMessageBox> Dialogs::messageBox(QWidget *parent, const DialogRequest &request)
{
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    if (request.kind == DialogRequest::Confirmation)
        buttons = QMessageBox::Yes | QMessageBox::No;
    else if (request.kind == DialogRequest::Question)
        buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    // Texts from the server and the design end lines with CR LF or a lone CR.
    QString text = request.text;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    auto box = std::make_unique<QMessageBox>(boxIcon(request.icon), request.caption, text, buttons, parent);
    // A message box sizes itself to its text; one with a short text and a long title would have
    // the title elided. An empty row as wide as the title keeps it whole.
    if (auto *grid = qobject_cast<QGridLayout *>(box->layout()))
        grid->addItem(new QSpacerItem(TitleWidth(box.get()), 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    return box;
}

void Dialogs::installResponder(Responder newResponder)
{
    responder() = std::move(newResponder);
}

bool Dialogs::hasResponder()
{
    return static_cast<bool>(responder());
}

} // namespace app
