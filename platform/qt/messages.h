#pragma once
// Message boxes and questions for the windows: the Qt side of MessageService.
#include <QString>
#include <memory>
#include <optional>

#include "platform/services.h"

class QFont;
class QMessageBox;
class QWidget;

namespace kvx {

// The title of a message box whose caller gives none.
inline constexpr const char* kProgramTitle = "Korvex";

// The least width of a message box whose title, in a window manager's title
// bar beside its icon and buttons, is to be read whole.
int MessageBoxWidthForTitle(const QString& title, const QFont& font);

// A one-line question with OK and Cancel, of a fixed size (a window manager
// puts a resize bar under a box that can be resized); the text typed, or
// nothing when cancelled.
std::optional<QString> AskText(QWidget* parent, const QString& title, const QString& label, const QString& initial);

class QtMessageService : public MessageService {
public:
    explicit QtMessageService(QWidget* parent = nullptr) : parent_(parent) {}
    MsgAnswer Show(std::string_view text, std::string_view title = {},
                   MsgButtons buttons = MsgButtons::OK, MsgIcon icon = MsgIcon::None) override;

    // The box Show runs, for windows that want to adjust it and for tests.
    static std::unique_ptr<QMessageBox> Build(std::string_view text, std::string_view title,
                                              MsgButtons buttons, MsgIcon icon,
                                              QWidget* parent = nullptr);
    // The answer for a button of a box made by Build (Cancel when none, as a
    // box closed without a choice is a refusal).
    static MsgAnswer AnswerFor(int standardButton);

private:
    QWidget* parent_;
};

}  // namespace kvx
