// Korvex: the splash comes first; its timer tick builds the main frame, which
// loads the newest seasons and shows the first window.
#include "app/windows.h"
#include "platform/files.h"
#include "platform/qt/messages.h"
#include "platform/qt/settings_store_qt.h"
#include "season/tables.h"
#include "shell/application.h"
#include "shell/program_start.h"

#include <QDate>

int main(int argc, char** argv) {
    kvx::KorvexApplication app(argc, argv);
    kvx::QtMessageService messages;
    app.SetMessages(&messages);
    kvx::QtSettingsStore settings;
    kvx::SharedTables tables;

    kvx::ShellServices services;
    services.tables = &tables;
    services.messages = &messages;
    services.settings = &settings;
    services.programFolder = kvx::ProgramFolder().string();
    services.currentYear = QDate::currentDate().year();
    services.startNotices = settings.TakeNotices();
    kvx::ProgramStart start(std::move(services), kvx::RegisterWindows);
    start.Start();
    const int rc = app.exec();
    return rc;
}
