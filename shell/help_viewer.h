#pragma once
// The program's help: HTML pages shipped inside the program, one topic per
// help context number, shown in a window of the program.
#include <QTextBrowser>
#include <QWidget>

namespace kvx {

class HelpViewer : public QWidget {
    Q_OBJECT
public:
    explicit HelpViewer(QWidget* owner = nullptr);
    QTextBrowser* browser;
    void ShowContext(int context);
    int Context() const { return context_; }

private:
    int context_ = 0;
};

// The help module: bound to the main frame at its load; F1 and the Help menu
// open the topic of a context number in the one viewer; the viewer closes
// with the frame.
void InitHelp(QWidget* owner);
HelpViewer* ShowHelpTopic(int context);
HelpViewer* CurrentHelpViewer();
void QuitHelp();

}  // namespace kvx
