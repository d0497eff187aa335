#pragma once
// The checker's questions and warnings as the user sees them: message boxes
// owned by the main dialog and the open-file dialog for list files.
#include <QWidget>

#include "checker/core/checker.h"

class QtPrompts : public mendar::Prompts {
public:
    explicit QtPrompts(QWidget* owner) : owner_(owner) {}
    void Warn(const std::string& text) override;
    void Success(const std::string& text) override;
    std::optional<std::string> AskListFile() override;
    void SetBusy(bool busy) override;

private:
    QWidget* owner_;
};
