#include "shell/help_viewer.h"

#include "shell/shell_rules.h"
#include "toolkit/ccommondialog.h"

#include <QPointer>
#include <QVBoxLayout>

namespace kvx {

namespace {
QPointer<QWidget> g_helpOwner;  // the frame the help belongs to
QPointer<HelpViewer> g_viewer;
}  // namespace

void InitHelp(QWidget* owner) {
    g_helpOwner = owner;
    // The toolkit's dialogs ask for help with the old help-engine commands;
    // quitting closes the viewer, anything else opens the topic asked for (the
    // main frame's when none is given).
    SetHelpEngine([](QWidget*, const QString&, int command, quintptr data) {
        constexpr int kHelpQuit = 2;
        if (command == kHelpQuit) {
            QuitHelp();
            return true;
        }
        return ShowHelpTopic(data ? static_cast<int>(data) : kHelpMain) != nullptr;
    });
}

HelpViewer* ShowHelpTopic(int context) {
    // A window of its own, not the frame's child, so a window modal to the
    // frame does not block it.
    if (!g_viewer) g_viewer = new HelpViewer(nullptr);
    g_viewer->ShowContext(context);
    return g_viewer;
}

HelpViewer* CurrentHelpViewer() { return g_viewer; }

void QuitHelp() {
    if (g_viewer) {
        g_viewer->close();
        g_viewer->deleteLater();
    }
    g_viewer = nullptr;
}

HelpViewer::HelpViewer(QWidget* owner) : QWidget(owner, Qt::Window) {
    setAttribute(Qt::WA_QuitOnClose, false);
    setObjectName("HelpViewer");
    setWindowTitle("Korvex Help");
    browser = new QTextBrowser(this);
    browser->setOpenExternalLinks(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(browser);
    resize(640, 520);
}

void HelpViewer::ShowContext(int context) {
    context_ = context;
    browser->setSource(QUrl(QStringLiteral("qrc:/help/korvex.html")));
    browser->scrollToAnchor(QString::fromStdString(HelpAnchorFor(context)));
    show();
    raise();
    activateWindow();
}

}  // namespace kvx
