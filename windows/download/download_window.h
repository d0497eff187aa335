#pragma once
// The download window as the frame's Import Stats button opens it: a new
// window and a new FTP control for every opening, importing through the frame.
// It lives here, above both the frame and the window, so that neither of the
// two depends on the other.
#include "output/frm_download.h"
#include "shell/main_frame.h"

namespace kvx {

inline QDialog* NewDownloadWindow(Main& m) {
    const ShellServices& sv = m.Services();
    DownloadServices s;
    s.import = [&m](const std::string& path) { return m.Import(path); };
    s.refresh = [&m] { m.RefreshActiveWindow(); };
    s.messages = sv.messages;
    s.settings = sv.settings;
    s.programFolder = sv.programFolder;
    s.themeForeColour = m.Theme().ThemeForeColour;
    s.themeBackColour = m.Theme().ThemeBackColour;
    return new frmDownload(std::move(s), &m);
}

}  // namespace kvx
