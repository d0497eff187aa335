#pragma once
// The formula editor and the single-game window on the main frame: the
// Formula and single-game buttons, the reload of FormulaSettings from the
// editor on every refresh, the formula band caption and the theme colours.
namespace kvx {

class Main;

void WireFormulaWindows(Main& frame);

}  // namespace kvx
