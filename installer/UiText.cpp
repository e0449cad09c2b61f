#include "UiText.h"

#include "Languages.h"

#include <array>

namespace installer {
namespace {

using TextRow = std::array<const char16_t *, 16>;

// One row per text language, in the field order of TUiText. The Latin-script translations are
// kept in plain ASCII on purpose: they are the texts the installer has always shown.
const std::array<TextRow, LanguageCount> &textTable()
{
    static const std::array<TextRow, LanguageCount> table{{
        {u"Pelgrin Demo Setup",
         u"The installer will unpack the demo version and configure the selected language.",
         u"Install folder:", u"Browse...", u"Create a desktop shortcut", u"Add the program to the Start menu",
         u"Install", u"Cancel", u"Installing...", u"Installation completed.",
         u"Pelgrin.rar was not found next to the installer.",
         u"RAR extractor was not found. Put UnRAR.exe next to the installer.",
         u"No lang_*.txt language files were found in the archive.", u"Installation error.",
         u"Select install folder",
         u"7-Zip was not found. Pelgrin.rar is a 7-Zip archive: install the package 7zip "
         u"(sudo apt install 7zip)."},
        {u"Установка демоверсии Поисковика по базам данных",
         u"Установщик распакует демоверсию программы и настроит выбранный язык.", u"Папка установки:",
         u"Обзор...", u"Создать ярлык на рабочем столе", u"Добавить программу в меню Пуск", u"Установить",
         u"Отмена", u"Установка...", u"Установка завершена.",
         u"Архив Pelgrin.rar не найден рядом с установщиком.",
         u"Не найден распаковщик RAR. Положите UnRAR.exe рядом с установщиком.",
         u"В архиве не найдены словари lang_*.txt.", u"Ошибка установки.", u"Выберите папку установки",
         u"Не найден 7-Zip. Pelgrin.rar - архив 7-Zip: установите пакет 7zip (sudo apt install 7zip)."},
        {u"Pelgrin Demo installieren",
         u"Das Installationsprogramm entpackt die Demoversion und setzt die gewaehlte Sprache.",
         u"Installationsordner:", u"Durchsuchen...", u"Desktop-Verknuepfung erstellen",
         u"Zum Startmenue hinzufuegen", u"Installieren", u"Abbrechen", u"Installation...",
         u"Installation abgeschlossen.", u"Pelgrin.rar wurde neben dem Installationsprogramm nicht gefunden.",
         u"Kein RAR-Entpacker gefunden. Legen Sie UnRAR.exe neben das Installationsprogramm.",
         u"Keine lang_*.txt-Sprachdateien im Archiv gefunden.", u"Installationsfehler.",
         u"Installationsordner auswaehlen",
         u"7-Zip wurde nicht gefunden. Pelgrin.rar ist ein 7-Zip-Archiv: Installieren Sie das Paket 7zip "
         u"(sudo apt install 7zip)."},
        {u"Instalacion demo Pelgrin",
         u"El instalador extraera la version demo y configurara el idioma seleccionado.",
         u"Carpeta de instalacion:", u"Examinar...", u"Crear acceso directo en el escritorio",
         u"Agregar el programa al menu Inicio", u"Instalar", u"Cancelar", u"Instalando...",
         u"Instalacion completada.", u"No se encontro Pelgrin.rar junto al instalador.",
         u"No se encontro extractor RAR. Coloque UnRAR.exe junto al instalador.",
         u"No se encontraron archivos de idioma lang_*.txt en el archivo.", u"Error de instalacion.",
         u"Seleccione la carpeta de instalacion",
         u"No se encontro 7-Zip. Pelgrin.rar es un archivo 7-Zip: instale el paquete 7zip "
         u"(sudo apt install 7zip)."},
        {u"Installation demo Pelgrin", u"Le programme va extraire la demo et definir la langue choisie.",
         u"Dossier d'installation:", u"Parcourir...", u"Creer un raccourci sur le bureau",
         u"Ajouter au menu Demarrer", u"Installer", u"Annuler", u"Installation...", u"Installation terminee.",
         u"Pelgrin.rar est introuvable a cote de l'installateur.",
         u"Aucun extracteur RAR trouve. Placez UnRAR.exe a cote de l'installateur.",
         u"Aucun fichier de langue lang_*.txt trouve dans l'archive.", u"Erreur d'installation.",
         u"Choisir le dossier d'installation",
         u"7-Zip est introuvable. Pelgrin.rar est une archive 7-Zip: installez le paquet 7zip "
         u"(sudo apt install 7zip)."},
        {u"Instalacao demo Pelgrin",
         u"O instalador extraira a versao demo e configurara o idioma selecionado.", u"Pasta de instalacao:",
         u"Procurar...", u"Criar atalho na area de trabalho", u"Adicionar ao menu Iniciar", u"Instalar",
         u"Cancelar", u"Instalando...", u"Instalacao concluida.",
         u"Pelgrin.rar nao foi encontrado ao lado do instalador.",
         u"Extrator RAR nao encontrado. Coloque UnRAR.exe ao lado do instalador.",
         u"Nenhum arquivo de idioma lang_*.txt encontrado no arquivo.", u"Erro de instalacao.",
         u"Selecione a pasta de instalacao",
         u"7-Zip nao foi encontrado. Pelgrin.rar e um arquivo 7-Zip: instale o pacote 7zip "
         u"(sudo apt install 7zip)."},
        {u"Installazione demo Pelgrin",
         u"Il programma di installazione estrarra la versione demo e impostera la lingua scelta.",
         u"Cartella di installazione:", u"Sfoglia...", u"Crea un collegamento sul desktop",
         u"Aggiungi il programma al menu Start", u"Installa", u"Annulla", u"Installazione in corso...",
         u"Installazione completata.",
         u"Pelgrin.rar non e stato trovato accanto al programma di installazione.",
         u"Estrattore RAR non trovato. Mettere UnRAR.exe accanto al programma di installazione.",
         u"Nessun file di lingua lang_*.txt trovato nell'archivio.", u"Errore di installazione.",
         u"Selezionare la cartella di installazione",
         u"7-Zip non trovato. Pelgrin.rar e un archivio 7-Zip: installare il pacchetto 7zip "
         u"(sudo apt install 7zip)."},
    }};
    return table;
}

} // namespace

TUiText LoadUiText(int textLanguage)
{
    if (textLanguage < 0 || textLanguage >= LanguageCount)
        textLanguage = 0;
    const TextRow &row = textTable()[textLanguage];
    const auto text = [&row](int field) { return QString::fromUtf16(row[field]); };
    return TUiText{text(0), text(1), text(2),  text(3),  text(4),  text(5),  text(6),  text(7),
                   text(8), text(9), text(10), text(11), text(12), text(13), text(14), text(15)};
}

QString LanguageLabelText()
{
    return QStringLiteral("Language");
}

} // namespace installer
