#include "platform/qt/messages.h"

#include <QMessageBox>

namespace kvx {

namespace {

QString FromUtf8(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

}  // namespace

std::unique_ptr<QMessageBox> QtMessageService::Build(std::string_view text, std::string_view title,
                                                     MsgButtons buttons, MsgIcon icon,
                                                     QWidget* parent) {
    auto box = std::make_unique<QMessageBox>(parent);
    box->setWindowTitle(title.empty() ? QString::fromLatin1(kProgramTitle) : FromUtf8(title));
    // Messages quote what users paste and servers answer: markup there is
    // text, never layout (an image it names would be read from the disk).
    box->setTextFormat(Qt::PlainText);
    box->setText(FromUtf8(text));
    switch (icon) {
        case MsgIcon::Critical: box->setIcon(QMessageBox::Critical); break;
        case MsgIcon::Question: box->setIcon(QMessageBox::Question); break;
        case MsgIcon::Exclamation: box->setIcon(QMessageBox::Warning); break;
        case MsgIcon::Information: box->setIcon(QMessageBox::Information); break;
        case MsgIcon::None: box->setIcon(QMessageBox::NoIcon); break;
    }
    using B = QMessageBox::StandardButton;
    // The first button is the default one; Escape picks Cancel (or the only
    // button) and is left off where the choices have no way out (Yes/No).
    switch (buttons) {
        case MsgButtons::OK:
            box->setStandardButtons(B::Ok);
            box->setDefaultButton(B::Ok);
            box->setEscapeButton(B::Ok);
            break;
        case MsgButtons::OKCancel:
            box->setStandardButtons(B::Ok | B::Cancel);
            box->setDefaultButton(B::Ok);
            box->setEscapeButton(B::Cancel);
            break;
        case MsgButtons::YesNo:
            box->setStandardButtons(B::Yes | B::No);
            box->setDefaultButton(B::Yes);
            break;
        case MsgButtons::YesNoCancel:
            box->setStandardButtons(B::Yes | B::No | B::Cancel);
            box->setDefaultButton(B::Yes);
            box->setEscapeButton(B::Cancel);
            break;
        case MsgButtons::RetryCancel:
            box->setStandardButtons(B::Retry | B::Cancel);
            box->setDefaultButton(B::Retry);
            box->setEscapeButton(B::Cancel);
            break;
        case MsgButtons::AbortRetryIgnore:
            box->setStandardButtons(B::Abort | B::Retry | B::Ignore);
            box->setDefaultButton(B::Abort);
            break;
    }
    return box;
}

MsgAnswer QtMessageService::AnswerFor(int standardButton) {
    switch (standardButton) {
        case QMessageBox::Ok: return MsgAnswer::OK;
        case QMessageBox::Yes: return MsgAnswer::Yes;
        case QMessageBox::No: return MsgAnswer::No;
        case QMessageBox::Abort: return MsgAnswer::Abort;
        case QMessageBox::Retry: return MsgAnswer::Retry;
        case QMessageBox::Ignore: return MsgAnswer::Ignore;
        default: return MsgAnswer::Cancel;
    }
}

MsgAnswer QtMessageService::Show(std::string_view text, std::string_view title, MsgButtons buttons,
                                 MsgIcon icon) {
    auto box = Build(text, title, buttons, icon, parent_);
    box->exec();
    const QAbstractButton* clicked = box->clickedButton();
    if (!clicked) {
        // Closed from the title bar: the box's escape answer, if it has one.
        if (buttons == MsgButtons::OK) return MsgAnswer::OK;
        return MsgAnswer::Cancel;
    }
    return AnswerFor(box->standardButton(const_cast<QAbstractButton*>(clicked)));
}

}  // namespace kvx
