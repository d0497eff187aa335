#pragma once
// A window's messages: the frame's service, which the program and the tests
// script; a frame given none still gets boxes, owned by the window.
#include "platform/qt/messages.h"
#include "shell/main_frame.h"

namespace kvx {

class FrameMessages {
public:
    FrameMessages(const Main& frame, QWidget* window) : frame_(frame), own_(window) {}
    MessageService& Get() {
        MessageService* m = frame_.Services().messages;
        return m ? *m : own_;
    }

private:
    const Main& frame_;
    QtMessageService own_;
};

}  // namespace kvx
