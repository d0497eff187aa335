#include "shell/help_viewer.h"

#include "shell/shell_rules.h"

#include <QVBoxLayout>

namespace kvx {

HelpViewer::HelpViewer(QWidget* owner) : QWidget(owner, Qt::Window) {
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
