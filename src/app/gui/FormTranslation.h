#pragma once

#include <QHash>
#include <QString>

class QObject;
class QWidget;

namespace app {

// The text each component property held when it was first recorded, by component text key
// ("Form2.Caption", "Form2.Button1.Caption", "Form2.StatusBar1.Panel.0", …). The first recorded
// text wins, so a later language change translates the designed text, never a translation.
using RecordedTexts = QHash<QString, QString>;
RecordedTexts &recordedTexts();

// Records the texts of the window and of every named component inside it. From then on the window
// follows every language change (app::languageChanges) for as long as it lives.
void CaptureFormTexts(QWidget *form);
// Sets each of those texts to the translation of its recorded text. Texts the design leaves
// empty, and texts that appeared after the capture, are data and keep what they show.
void ApplyFormTranslation(QWidget *form);

// How the designed text properties map onto Qt widgets:
//   Caption  window title; text of buttons, check and radio boxes, labels, actions; title of
//            group boxes and menus
//   Hint     tool tip of any named widget, action or menu
//   Text     text of line edits and of editable combo boxes
//   Items.n  items of combo boxes and list widgets
//   Panel.n  the labels that form the panels of a status bar, in order
//   Column.n header of a tree widget (a list view's columns)
//   Col.n    horizontal header of a table widget (row 0 of a string grid)
//   DBCol.n  horizontal header of a table view over a data set model
// Components without an object name, and Qt's own internal widgets, are left alone: their texts
// are data (the items of the Language menu) rather than design.

} // namespace app
