// Quelva Mendar: checks the components installed on this machine against a
// component list file (*.MNX) given on the command line or found in the
// current folder. Class registrations are read from the registry export named
// by MENDAR_REGISTRY, when there is one; drive paths ("C:\\...") in it or in the
// list lead into the drive folder named by MENDAR_DRIVES.
#include <QApplication>
#include <QStringList>
#include <cstdlib>
#include <optional>

#include "checker/core/checker.h"
#include "checker/core/registry_export.h"
#include "checker/dlg_mendar.h"
#include "checker/prompts_qt.h"
#include "checker/status_icons.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    app.setWindowIcon(ProgramIcon());
    QStringList args = QApplication::arguments();
    args.removeFirst();
    // The whole argument text is the path: a name with blanks needs no quotes.
    std::string commandLine = args.join(QLatin1Char(' ')).toStdString();

    std::optional<mendar::RegistryExport> registry;
    mendar::Machine machine;
    machine.searchFolders = mendar::DefaultSearchFolders(QCoreApplication::applicationDirPath().toStdString());
    if (const char* drives = std::getenv("MENDAR_DRIVES"); drives && *drives) {
        machine.driveFolder = mendar::DriveFolderOf(drives);
        if (machine.driveFolder.empty())
            QtPrompts(nullptr).Warn(mendar::CanNotOpenText(drives));
    }
    const char* registryFile = std::getenv("MENDAR_REGISTRY");
    if (registryFile && *registryFile) {
        registry = mendar::RegistryExport::Load(registryFile);
        if (registry) {
            machine.registry = &*registry;
        } else {
            QtPrompts(nullptr).Warn(mendar::CanNotOpenText(registryFile));
        }
    }

    DLG_MENDAR dialog(commandLine, machine);
    dialog.exec();
    return 0;
}
