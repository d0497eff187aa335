#include "toolkit/print_file_questions.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QMetaObject>
#include <QPrintDialog>

#include "platform/qt/messages.h"
#include "toolkit/gcommondialog.h"

namespace kvx {

namespace {

MsgAnswer Ask(QPrintDialog& dialog, const QString& text, MsgButtons buttons, MsgIcon icon) {
    auto box = QtMessageService::Build(text.toStdString(), dialog.windowTitle().toStdString(), buttons, icon, &dialog);
    // Printing over a file cannot be undone: a reflexive Enter or Escape keeps it.
    if (buttons == MsgButtons::YesNo) {
        box->setDefaultButton(QMessageBox::No);
        box->setEscapeButton(QMessageBox::No);
    }
    return QtMessageService::AnswerFor(box->exec());
}

// Whether the dialog may print to the file named as written: a folder or a
// file that cannot be written is refused, an existing file is replaced only
// when the user says so. Nothing is opened to find out: the name may be a
// pipe, whose opening waits for a reader.
bool MayPrintTo(QPrintDialog& dialog, const QString& written) {
    // A relative name is taken in the home folder, as the dialog itself does.
    const QString path = QDir::isRelativePath(written) ? QDir::homePath() + QDir::separator() + written : written;
    const QFileInfo target(path);
    if (!written.isEmpty() && target.exists() && target.isDir()) {
        Ask(dialog, QStringLiteral("%1 is a directory.\nPlease choose a different file name.").arg(written),
            MsgButtons::OK, MsgIcon::Exclamation);
        return false;
    }
    const QFileInfo folder(target.absolutePath());
    const bool writable = !written.isEmpty() && (target.exists() ? target.isFile() && target.isWritable()
                                                                 : folder.isDir() && folder.isWritable());
    if (!writable) {
        Ask(dialog, QStringLiteral("File %1 is not writable.\nPlease choose a different file name.").arg(written),
            MsgButtons::OK, MsgIcon::Exclamation);
        return false;
    }
    if (target.exists())
        return Ask(dialog, QStringLiteral("%1 already exists.\nDo you want to overwrite it?").arg(written),
                   MsgButtons::YesNo, MsgIcon::Question) == MsgAnswer::Yes;
    return true;
}

// The dialog's own checks with its file questions left out: they look at the
// file only while its name box is enabled.
void RunToolkitChecks(QPrintDialog& dialog, QLineEdit* file) {
    const bool enabled = file && file->isEnabled();
    if (enabled) file->setEnabled(false);
    const bool ran = QMetaObject::invokeMethod(&dialog, "_q_checkFields", Qt::DirectConnection);
    if (enabled) file->setEnabled(true);
    if (!ran) dialog.accept();
}

// The file to print to, chosen in the program's save dialog, starting where
// the name box points, as the toolkit's button would. Nothing is asked about a
// file that exists: Print asks that.
void BrowseForTheFile(QPrintDialog& dialog) {
    auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("filename"));
    if (!name) return;
    const QString written = name->text();
    const QString path = QDir::isRelativePath(written) ? QDir::homePath() + QDir::separator() + written : written;
    FileDialogRequest r;
    r.owner = &dialog;
    r.title = QCoreApplication::translate("QPrintDialog", "Print To File ...");
    // The box may name only a folder (it ends in a separator until a name is given).
    if (written.isEmpty() || written.endsWith(QLatin1Char('/')) || QFileInfo(path).isDir()) {
        r.initDir = path;
    } else {
        r.initDir = QFileInfo(path).absolutePath();
        r.fileName = path;
    }
    GCommonDialog files;
    if (!files.VBGetSaveFileName(r) || r.fileName.isEmpty()) return;
    name->setText(r.fileName);
    // A file was chosen: print to it, the last entry of the printers.
    if (auto* printers = dialog.findChild<QComboBox*>(QStringLiteral("printers")))
        printers->setCurrentIndex(printers->count() - 1);
}

// The toolkit's "..." beside the name opens the toolkit's own save dialog,
// whose list renames and deletes and whose questions about a name read markup.
// It opens the program's save dialog instead; a button that cannot be taken
// over is switched off rather than left to open the toolkit's.
void BrowsePlainly(QPrintDialog& dialog) {
    auto* browse = dialog.findChild<QAbstractButton*>(QStringLiteral("fileBrowser"));
    // Only a button whose click was found going elsewhere is known to be taken over.
    if (browse && QObject::disconnect(browse, SIGNAL(clicked()), nullptr, nullptr)) {
        QObject::connect(browse, &QAbstractButton::clicked, &dialog, [d = &dialog] { BrowseForTheFile(*d); });
        return;
    }
    // The dialog shows and hides the button itself; switched off, it stays off.
    for (auto* b : dialog.findChildren<QAbstractButton*>())
        if (b == browse || b->text() == QStringLiteral("...")) b->setEnabled(false);
}

}  // namespace

void AskPrintFileQuestionsPlainly(QPrintDialog& dialog) {
    BrowsePlainly(dialog);
    auto* buttons = dialog.findChild<QDialogButtonBox*>(QString(), Qt::FindDirectChildrenOnly);
    if (!buttons) return;
    // Print goes here instead of straight to the toolkit's checks.
    QObject::disconnect(buttons, SIGNAL(accepted()), &dialog, nullptr);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [d = &dialog] {
        auto* file = d->findChild<QLineEdit*>(QStringLiteral("filename"));
        if (file && file->isEnabled() && !MayPrintTo(*d, file->text())) return;
        RunToolkitChecks(*d, file);
    });
}

}  // namespace kvx
