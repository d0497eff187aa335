#include "checker/prompts_qt.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

void QtPrompts::Warn(const std::string& text) {
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Attention"), QString::fromStdString(text),
                    QMessageBox::Ok, owner_);
    box.exec();
}

void QtPrompts::Success(const std::string& text) {
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Success"), QString::fromStdString(text), QMessageBox::Ok,
                    owner_);
    box.exec();
}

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
