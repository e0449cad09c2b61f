#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

class QDialog;
class QMessageBox;
class QUrl;
class QWidget;

namespace app {

// What a dialog asks; handed to the test responder instead of showing a window.
struct DialogRequest
{
    enum Kind {
        Information,
        Warning,
        Error,
        Confirmation,
        Question,
        OpenFile,
        SaveFile,
        Folder,
        OpenWithDefaultApplication,
        ModalDialog,
        OpenAddress,
    };
    enum Icon { NoIcon, InformationIcon, WarningIcon, ErrorIcon, QuestionIcon };

    Kind kind = Information;
    QString caption;
    QString text; // message text, the path to open with the default application, or the address
    QString directory;
    QString filter;
    Icon icon = NoIcon;
    QDialog *dialog = nullptr; // ModalDialog: the window that would be shown
    QString defaultSuffix = QString(); // SaveFile: added to a name typed without a suffix
};

// Every message box, chooser and "open with the default application" of the program goes through
// here, so that tests can answer them without a window or a program being started.
class Dialogs
{
public:
    // Buttons of a question box and its answer.
    enum Answer { Yes, No, Cancel };

    static void information(QWidget *parent, const QString &text, const QString &caption = {});
    static void warning(QWidget *parent, const QString &text, const QString &caption = {});
    static void error(QWidget *parent, const QString &text, const QString &caption = {});
    // Yes/No box; true only for Yes (closing the box counts as No).
    static bool confirm(QWidget *parent, const QString &text, const QString &caption,
                        DialogRequest::Icon icon = DialogRequest::QuestionIcon);
    // Yes/No/Cancel box.
    static Answer question(QWidget *parent, const QString &text, const QString &caption,
                           DialogRequest::Icon icon = DialogRequest::QuestionIcon);
    // Empty when the user cancels.
    static QString openFileName(QWidget *parent, const QString &caption, const QString &directory = {},
                                const QString &filter = {});
    // A name typed without a suffix gets defaultSuffix (without the dot) in the dialog itself, so
    // that its question before replacing a file covers the name that will be written.
    static QString saveFileName(QWidget *parent, const QString &caption, const QString &directory = {},
                                const QString &filter = {}, const QString &defaultSuffix = {});
    static QString folder(QWidget *parent, const QString &caption, const QString &directory = {});
    // Shows one of the program's own dialogs modally and returns its result (QDialog::Accepted or
    // Rejected). A test responder gets the dialog, may fill and press its controls, and returns the
    // result.
    static int exec(QDialog *dialog);
    // Opens a file with the program the desktop associates with its type; false when that failed.
    static bool openWithDefaultApplication(const QString &path);
    // Opens a web address in the desktop's browser; false when that failed.
    static bool openAddress(const QUrl &address);

    // Tests: the responder receives every request and returns the answer — nothing for a
    // message, a bool for a confirmation, an Answer for a question, a path for a chooser, a bool
    // for opening a file or an address, the dialog's result for a modal dialog. An empty function restores
    // the real dialogs.
    using Responder = std::function<QVariant(const DialogRequest &)>;
    static void installResponder(Responder responder);
    static bool hasResponder();

    // The box that a message, confirmation or question request is shown in, not yet shown: its
    // buttons follow the kind, and every line break form of the text (CR LF, a lone CR, LF) is one
    // line break, as the box itself breaks lines only at LF.
    static std::unique_ptr<QMessageBox> messageBox(QWidget *parent, const DialogRequest &request);
};

} // namespace app
