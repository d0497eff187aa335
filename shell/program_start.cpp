#include "shell/program_start.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <exception>
#include <string>
#include <utility>

namespace kvx {

ProgramStart::ProgramStart(ShellServices services, std::function<void(Main&)> windows)
    : services_(std::move(services)), windows_(std::move(windows)) {}

ProgramStart::~ProgramStart() {
    // Notices from here on wait in the store instead of going to no frame.
    if (services_.settings && frame_) services_.settings->SetNoticeListener(nullptr);
    frame_.reset();
    delete splash_.data();
}

void ProgramStart::Start() {
    // The program ends through its own exit (the Exit button, the File menu,
    // the frame's close box), never because the last window Qt counts went:
    // before the frame is shown that is a message box over the splash (which
    // Qt does not count), and closing it would end the program with no frame
    // ever seen.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    splash_ = new opening([this] { MakeFrame(); });
    splash_->Form_Load();
}

void ProgramStart::MakeFrame() {
    if (services_.messages)
        for (const std::string& notice : std::exchange(services_.startNotices, {}))
            services_.messages->Show(notice, "", MsgButtons::OK, MsgIcon::Exclamation);
    std::string failure;
    try {
        frame_ = std::make_unique<Main>(services_);
        if (windows_) windows_(*frame_);
        frame_->AdoptSplash(splash_);
        frame_->Form_Load();
    } catch (const std::exception& e) {
        failure = e.what();
    } catch (...) {
        failure = "Unknown error";
    }
    if (!failure.empty() && services_.messages)
        services_.messages->Show(failure, "", MsgButtons::OK, MsgIcon::Critical);
    if (!frame_) {
        // Without a frame there is nothing to use and no Exit to press.
        if (splash_) splash_->close();
        QCoreApplication::exit(1);
        return;
    }
    ListenForSettingsNotices();
    // A load that failed part way still leaves a frame the user can use and
    // leave by its own Exit.
    if (!frame_->isVisible()) frame_->show();
}

void ProgramStart::ListenForSettingsNotices() {
    if (!services_.settings || !services_.messages) return;
    MessageService* messages = services_.messages;
    QPointer<Main> frame = frame_.get();
    services_.settings->SetNoticeListener([messages, frame](const std::string& text) {
        // The store tells from inside a read, in the middle of whatever handler
        // asked for a preference, and perhaps on a worker's thread: the box
        // waits for the GUI thread's event loop, so no handler runs a second
        // time under it and no widget is made off that thread. The frame is
        // looked at only there, where it is deleted.
        QCoreApplication* app = QCoreApplication::instance();
        if (!app) return;
        QMetaObject::invokeMethod(
            app,
            [messages, frame, text] {
                if (frame) messages->Show(text, "", MsgButtons::OK, MsgIcon::Exclamation);
            },
            Qt::QueuedConnection);
    });
}

}  // namespace kvx
