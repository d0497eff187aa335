/*
 * Shows frmRichEdit with the services stored beforehand by SetViewerServices; ShowViewer returns
 * when the window closes, and without an owner function passes nullptr.
 */
#include "output/viewer.h"

#include "output/frm_rich_edit.h"

namespace kvx {

std::string ViewerFile;

namespace {
ViewerServices& Services() {
    static ViewerServices services;
    return services;
}
}  // namespace

void SetViewerServices(ViewerServices services) { Services() = std::move(services); }

void ShowViewer() {
    const ViewerServices& s = Services();
    frmRichEdit viewer(s, s.owner ? s.owner() : nullptr);
    viewer.Form_Load();
    viewer.exec();
}

}  // namespace kvx
