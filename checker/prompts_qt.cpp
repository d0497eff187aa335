#include "checker/prompts_qt.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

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
void ShowPlainBox(const QString& title, const std::string& text, QWidget* owner) {
    ArrowWhileAsking arrow;
    QMessageBox box(QMessageBox::Warning, title, QString::fromStdString(text), QMessageBox::Ok, owner);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

}  // namespace

void QtPrompts::Warn(const std::string& text) { ShowPlainBox(QStringLiteral("Attention"), text, owner_); }

void QtPrompts::Success(const std::string& text) { ShowPlainBox(QStringLiteral("Success"), text, owner_); }

std::optional<std::string> QtPrompts::AskListFile() {
    QFileDialog dialog(owner_, QStringLiteral("Find Mendar File (*.MNX)"));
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
