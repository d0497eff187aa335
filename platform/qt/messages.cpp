#include "platform/qt/messages.h"
#include "platform/qt/plain_text.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QGridLayout>
#include <QInputDialog>
#include <QLabel>
#include <QPointer>
#include <QSpacerItem>
#include <QMessageBox>
#include <QScreen>
#include <QShowEvent>

namespace kvx {

namespace {

QString FromUtf8(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// A box as narrow as its text and buttons leaves the window manager no room
// for its title: beside the title's text, its title bar holds an icon and
// three buttons. The box is made wide enough for both, within the screen.
class TitledMessageBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    // The box sizes itself to its layout as it is shown; a line as wide as
    // the title needs, laid in first, lets it take that size in one step
    // (a second resize would reach the window manager too late).
    void showEvent(QShowEvent* event) override {
        if (auto* grid = qobject_cast<QGridLayout*>(layout()); grid && grid != widened_) {
            const QMargins m = grid->contentsMargins();
            const int wanted = std::min(MessageBoxWidthForTitle(windowTitle(), font()), MaxWidth());
            grid->addItem(new QSpacerItem(wanted - m.left() - m.right(), 0, QSizePolicy::Fixed, QSizePolicy::Fixed),
                          grid->rowCount(), 0, 1, grid->columnCount());
            grid->setRowMinimumHeight(grid->rowCount() - 1, 0);
            widened_ = grid;
        }
        QMessageBox::showEvent(event);
    }

private:
    int MaxWidth() const {
        const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
        return s ? s->availableGeometry().width() * 3 / 4 : 800;
    }
    QPointer<QGridLayout> widened_;
};

}  // namespace

int MessageBoxWidthForTitle(const QString& title, const QFont& font) {
    // Title bars commonly set their text in bold; their buttons are about as
    // wide as the bar is high, a little more than a line of text.
    QFont bold = font;
    bold.setBold(true);
    const QFontMetrics fm(bold);
    const int button = fm.height() + 8;
    return fm.horizontalAdvance(title) + 4 * button + 2 * fm.averageCharWidth() + 16;
}

std::optional<QString> AskText(QWidget* parent, const QString& title, const QString& label, const QString& initial) {
    // The dialog lays itself out as it is shown; its size is fixed then.
    class FixedInputDialog : public QInputDialog {
    public:
        using QInputDialog::QInputDialog;

    protected:
        void showEvent(QShowEvent* event) override {
            if (layout()) {
                layout()->setSizeConstraint(QLayout::SetFixedSize);
                layout()->activate();
            }
            QInputDialog::showEvent(event);
        }
    };
    FixedInputDialog dialog(parent);
    dialog.setWindowTitle(title);
    dialog.setLabelText(label);
    // The prompt may name files or settings values; it is shown as written.
    for (QLabel* l : dialog.findChildren<QLabel*>()) PlainLabel(l);
    dialog.setTextValue(initial);
    dialog.setSizeGripEnabled(false);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.textValue();
}

std::unique_ptr<QMessageBox> QtMessageService::Build(std::string_view text, std::string_view title,
                                                     MsgButtons buttons, MsgIcon icon,
                                                     QWidget* parent) {
    auto box = std::make_unique<TitledMessageBox>(parent);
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
