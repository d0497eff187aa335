#include "output/viewer.h"

namespace kvx {

std::string ViewerFile;

namespace {
ViewerServices& Services() {
    static ViewerServices services;
    return services;
}
}  // namespace

void SetViewerServices(ViewerServices services) { Services() = std::move(services); }
const ViewerServices& GetViewerServices() { return Services(); }

void ShowViewer() {}

}  // namespace kvx
