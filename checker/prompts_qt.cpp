#include "checker/prompts_qt.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QUrl>

namespace {

// A box waits for the user, not for the work that showed it: while it is up
// the pointer is the arrow, and the busy pointer comes back once it closes.
class ArrowWhileAsking {
public:
    ArrowWhileAsking() : busy_(QApplication::overrideCursor() != nullptr) {
        if (busy_) QApplication::setOverrideCursor(Qt::ArrowCursor);
    }
    ~ArrowWhileAsking() {
        if (busy_) QApplication::restoreOverrideCursor();
    }

private:
    bool busy_;
};

// The texts name list files and components by their paths, which may hold
// anything; a box guessing them to be markup would lay out, and read, what
// they name.
void ShowPlainBox(const QString& title, const QString& text, QWidget* owner) {
    ArrowWhileAsking arrow;
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok, owner);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

// The file dialog's own "not found" questions would lay the name typed, or a
// folder's path, out as markup; they are asked here in the plain box, in the
// dialog's words.
class ListFileDialog : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

    void accept() override {
        for (const QString& file : selectedFiles()) {
            const QFileInfo info(file);
            if (info.exists()) continue;
            ShowPlainBox(
                windowTitle(),
                info.fileName() + QStringLiteral("\nFile not found.\nPlease verify the correct file name was given."),
                this);
            return;
        }
        QFileDialog::accept();
    }

protected:
    void showEvent(QShowEvent* event) override {
        // The "Look in" list exists once the dialog's widgets do.
        if (!lookInTaken_) {
            lookInTaken_ = true;
            if (auto* lookIn = findChild<QComboBox*>(QStringLiteral("lookInCombo"))) {
                QObject::disconnect(lookIn, &QComboBox::textActivated, nullptr, nullptr);
                connect(lookIn, &QComboBox::textActivated, this,
                        [this, lookIn] { GoToFolder(lookIn); });
            } else {
                // Not where it was: the dialog's own question would stay, so
                // the list goes unused instead.
                for (auto* combo : findChildren<QComboBox*>())
                    if (combo->objectName() != QStringLiteral("fileTypeCombo")) combo->setEnabled(false);
            }
        }
        QFileDialog::showEvent(event);
    }

private:
    bool lookInTaken_ = false;

    // A folder chosen in "Look in" (its path, or a recent place) may be gone
    // by the time it is chosen. The list cannot be typed into: what is chosen
    // is one of its entries, the computer's being the empty path.
    void GoToFolder(QComboBox* lookIn) {
        constexpr int kUrlRole = Qt::UserRole + 1;  // where the list keeps each entry's folder
        const QModelIndex entry =
            lookIn->model()->index(lookIn->currentIndex(), lookIn->modelColumn(), lookIn->rootModelIndex());
        const QString path = entry.data(kUrlRole).toUrl().toLocalFile();
        if (!path.isEmpty() && !QDir(path).exists()) {
            ShowPlainBox(
                windowTitle(),
                path + QStringLiteral("\nDirectory not found.\nPlease verify the correct directory name was given."),
                this);
            return;
        }
        setDirectory(path);
        emit directoryEntered(path);
    }
};

}  // namespace

void QtPrompts::Warn(const std::string& text) {
    ShowPlainBox(QStringLiteral("Attention"), QString::fromStdString(text), owner_);
}

void QtPrompts::Success(const std::string& text) {
    ShowPlainBox(QStringLiteral("Success"), QString::fromStdString(text), owner_);
}

std::optional<std::string> QtPrompts::AskListFile() {
    ListFileDialog dialog(owner_, QStringLiteral("Find Mendar File (*.MNX)"));
    dialog.setNameFilter(QStringLiteral("Mendar (*.MNX)"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setOption(QFileDialog::ReadOnly);
    dialog.selectFile(QStringLiteral("*.MNX"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().front().toStdString();
}

void QtPrompts::SetBusy(bool busy) {
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}
