#pragma once

#include <QString>

class QWidget;

namespace installer {

// The modal boxes of the installer behind one interface, so tests answer them instead of a user.
class InstallerDialogs
{
public:
    virtual ~InstallerDialogs() = default;
    virtual void showError(QWidget *parent, const QString &caption, const QString &text) = 0;
    virtual void showInformation(QWidget *parent, const QString &caption, const QString &text) = 0;
    // The chosen folder, or an empty text when the user cancelled.
    virtual QString chooseFolder(QWidget *parent, const QString &caption, const QString &startFolder) = 0;
};

// The real boxes: QMessageBox and the desktop's folder chooser.
class SystemDialogs : public InstallerDialogs
{
public:
    void showError(QWidget *parent, const QString &caption, const QString &text) override;
    void showInformation(QWidget *parent, const QString &caption, const QString &text) override;
    QString chooseFolder(QWidget *parent, const QString &caption, const QString &startFolder) override;
};

} // namespace installer
