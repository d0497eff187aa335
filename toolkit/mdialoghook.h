#pragma once
// Hooks a shown dialog to the object that asked for it, so the object hears
// the dialog's initialisation, changes and closing. The connections belong to
// the dialog itself and reach the object through a guarded pointer: a dialog
// opened from inside another dialog's event, or an object that goes away
// while its dialog is up, never sends to the wrong or a dead object.
class QDialog;

namespace kvx {

class cCommonDialog;

namespace mDialogHook {

// Raises InitDialog when the dialog is first shown and DialogClose when it
// finishes; for file dialogs also FileChange, FolderChange and TypeChange.
// (The OK veto of file dialogs is asked by the file dialog itself.)
void AttachDialogHook(QDialog* dialog, cCommonDialog* target);

}  // namespace mDialogHook
}  // namespace kvx
