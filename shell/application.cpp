#include "shell/application.h"

#include <cstdio>
#include <exception>
#include <string>

namespace kvx {

bool DeliverGuarded(const std::function<bool()>& deliver, MessageService* messages) {
    std::string description;
    try {
        return deliver();
    } catch (const std::exception& e) {
        description = e.what();
    } catch (...) {
        description = "Unknown error";
    }
    // A message box runs its own event loop; a fault inside that must not
    // report itself again and again.
    static int reporting = 0;
    if (reporting == 0 && messages) {
        ++reporting;
        try {
            messages->Show(description, "", MsgButtons::OK, MsgIcon::None);
        } catch (...) {
        }
        --reporting;
    } else {
        std::fprintf(stderr, "Korvex: %s\n", description.c_str());
    }
    return false;
}

KorvexApplication::KorvexApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName("Korvex");
    setOrganizationName("Korvex");
}

bool KorvexApplication::notify(QObject* receiver, QEvent* event) {
    return DeliverGuarded([&] { return QApplication::notify(receiver, event); }, messages_);
}

}  // namespace kvx
