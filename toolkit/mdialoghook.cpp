/*
 * Turns a dialog's Show event and Qt signals into calls on a cCommonDialog. An event filter
 * catches the show, and lambdas that test a QPointer first carry the rest. Attach once, before the
 * dialog is shown: a later attach misses the first Show, and a second one doubles the calls.
 */
#include "toolkit/mdialoghook.h"

#include "toolkit/ccommondialog.h"

#include <QDialog>
#include <QEvent>
#include <QFileDialog>
#include <QPointer>

namespace kvx::mDialogHook {
namespace {

class HookFilter : public QObject {
public:
    HookFilter(QDialog* dialog, cCommonDialog* target) : QObject(dialog), dialog_(dialog), target_(target) {}

    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched == dialog_ && e->type() == QEvent::Show && !initialised_) {
            // Set before the call, so a Show arriving during OnInitDialog, or after a hide, does
            // not initialise again.
            initialised_ = true;
            if (target_) target_->OnInitDialog(dialog_);
        }
        // False lets the dialog still handle the event itself.
        return false;
    }

private:
    QDialog* dialog_;
    QPointer<cCommonDialog> target_;
    bool initialised_ = false;
};

}  // namespace

void AttachDialogHook(QDialog* dialog, cCommonDialog* target) {
    if (!dialog || !target) return;
    // The dialog is the filter's parent and deletes it.
    dialog->installEventFilter(new HookFilter(dialog, target));
    QPointer<cCommonDialog> t(target);
    // The dialog is the context of each connection: they end with it.
    QObject::connect(dialog, &QDialog::finished, dialog, [t] {
        if (t) t->OnDialogClose();
    });
    if (auto* fd = qobject_cast<QFileDialog*>(dialog)) {
        QObject::connect(fd, &QFileDialog::currentChanged, fd, [t, fd] {
            if (t) t->OnFileChange(fd);
        });
        QObject::connect(fd, &QFileDialog::directoryEntered, fd, [t, fd] {
            if (t) t->OnFolderChange(fd);
        });
        QObject::connect(fd, &QFileDialog::filterSelected, fd, [t, fd] {
            if (t) t->OnTypeChange(fd);
        });
    }
}

}  // namespace kvx::mDialogHook
