#pragma once
// The window registry: every window of Korvex joined to the frame by its
// factory, and the document viewer's services. The program calls it before
// the frame's load, which shows Standings first.
namespace kvx {

class Main;

void RegisterWindows(Main& frame);

}  // namespace kvx
