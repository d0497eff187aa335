#pragma once
// The program's application object: an exception that escapes an event
// handler is reported as the common error handler does and the program goes
// on, instead of ending the program.
#include "platform/services.h"

#include <QApplication>
#include <functional>

namespace kvx {

// Runs deliver (one event delivery); an exception it throws is shown as its
// description in a plain message box and the delivery counts as not handled.
bool DeliverGuarded(const std::function<bool()>& deliver, MessageService* messages);

class KorvexApplication : public QApplication {
public:
    KorvexApplication(int& argc, char** argv);
    void SetMessages(MessageService* messages) { messages_ = messages; }
    bool notify(QObject* receiver, QEvent* event) override;

private:
    MessageService* messages_ = nullptr;
};

}  // namespace kvx
