#include "shell/help_viewer.h"

#include "shell/shell_rules.h"
#include "platform/qt/guarded_document.h"
#include "toolkit/ccommondialog.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>

namespace kvx {

namespace {
QPointer<QWidget> g_helpOwner;  // the frame the help belongs to
QPointer<HelpViewer> g_viewer;
QRect g_placement;  // where the help engine was asked to put the viewer; empty for the default

// The help-engine commands that the toolkit's dialogs send, by number.
enum HelpCommand {
    kHelpContext = 1,
    kHelpQuit = 2,
    kHelpContents = 3,
    kHelpOnHelp = 4,
    kHelpContextPopup = 8,
    kHelpForceFile = 9,
    kHelpFinder = 0x0B,
    kHelpKey = 0x101,
    kHelpPartialKey = 0x105,
    kHelpSetWinPos = 0x203,
};

void PlaceViewer() {
    if (g_viewer && g_placement.isValid()) g_viewer->setGeometry(g_placement);
}

// Positions the viewer without showing anything.
void SetViewerPosition(const HelpWindowPosition& pos) {
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    auto across = [&](int v) { return area.left() + v * area.width() / 1024; };
    auto down = [&](int v) { return area.top() + v * area.height() / 1024; };
    const QRect r(QPoint(across(pos.x), down(pos.y)), QPoint(across(pos.x + pos.dx), down(pos.y + pos.dy)));
    if (r.width() < 50 || r.height() < 50) return;
    g_placement = r;
    PlaceViewer();
}
}  // namespace

void InitHelp(QWidget* owner) {
    g_helpOwner = owner;
    // Only the commands that show help open the viewer: a context command
    // carries its topic, the others open the main topic. The data of any other
    // command is a pointer, never a topic.
    SetHelpEngine([](QWidget*, const QString&, int command, quintptr data) {
        switch (command) {
            case kHelpQuit:
                QuitHelp();
                return true;
            case kHelpSetWinPos:
                if (data) SetViewerPosition(*reinterpret_cast<const HelpWindowPosition*>(data));
                return true;
            case kHelpContext:
            case kHelpContextPopup:
                return ShowHelpTopic(data ? static_cast<int>(data) : kHelpMain) != nullptr;
            case kHelpContents:
            case kHelpOnHelp:
            case kHelpForceFile:
            case kHelpFinder:
            case kHelpKey:
            case kHelpPartialKey:
                return ShowHelpTopic(kHelpMain) != nullptr;
            default:
                return true;
        }
    });
}

HelpViewer* ShowHelpTopic(int context) {
    // A window of its own, not the frame's child, so a window modal to the
    // frame does not block it.
    if (!g_viewer) {
        g_viewer = new HelpViewer(nullptr);
        // Not a child of the frame, so the window system would put it in the
        // screen's corner: it opens centred on the frame's part of the screen.
        if (g_helpOwner) {
            QRect area = g_helpOwner->frameGeometry();
            if (const QScreen* s = g_helpOwner->screen()) area = area.intersected(s->availableGeometry());
            QRect r(QPoint(), g_viewer->size().boundedTo(area.size()));
            r.moveCenter(area.center());
            g_viewer->setGeometry(r);
        }
        PlaceViewer();
    }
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
    // Its pictures are the built-in ones; nothing it shows reads the disk.
    browser->setDocument(new GuardedDocument(browser));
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
