#pragma once
// The program's start as the user meets it: the splash first; its timer tick
// makes the main frame, which loads the newest seasons and shows the first
// window. The program and the tests of its start share this path.
#include "shell/main_frame.h"
#include "shell/opening.h"

#include <QPointer>
#include <functional>
#include <memory>

namespace kvx {

class ProgramStart {
public:
    // `windows` registers the child windows on the new frame before its load.
    ProgramStart(ShellServices services, std::function<void(Main&)> windows);
    ~ProgramStart();
    ProgramStart(const ProgramStart&) = delete;
    ProgramStart& operator=(const ProgramStart&) = delete;

    // Shows the splash; the frame follows from its timer, inside the event loop.
    void Start();
    // The frame once the splash's tick has made it (null before, or when it
    // could not be made).
    Main* Frame() const { return frame_.get(); }
    opening* Splash() const { return splash_; }

private:
    void MakeFrame();
    // What the settings store has to tell once the frame is up (a settings
    // file set aside while the program runs) is shown as it comes.
    void ListenForSettingsNotices();

    ShellServices services_;
    std::function<void(Main&)> windows_;
    std::unique_ptr<Main> frame_;
    QPointer<opening> splash_;
};

}  // namespace kvx
