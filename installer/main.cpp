#include "InstallerEnvironment.h"
#include "Languages.h"
#include "gui/InstallerDialogs.h"
#include "gui/MainForm.h"

#include <QApplication>
#include <QLocale>

namespace {

// The language of the user's interface: the first of the locale's interface languages
// (LANGUAGE, LC_ALL, LC_MESSAGES, LANG).
QLocale::Language interfaceLanguage()
{
    const QStringList languages = QLocale::system().uiLanguages();
    return languages.isEmpty() ? QLocale::system().language() : QLocale(languages.first()).language();
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    const installer::InstallerEnvironment environment = installer::InstallerEnvironment::FromSystem(
        QCoreApplication::applicationDirPath(), QProcessEnvironment::systemEnvironment(),
        installer::TextLanguageForLocale(interfaceLanguage()));
    installer::SystemDialogs dialogs;
    installer::MainForm form(environment, dialogs);
    if (!form.Start())
        return 1;
    form.exec();
    return 0;
}
