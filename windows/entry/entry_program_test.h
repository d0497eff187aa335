#pragma once
// The program with one data-entry window opened from its toolbar button, for
// the tests of this folder's windows.
#include "shell/program_fixture_test.h"

namespace kvx::testing {

using test::PrintedText;

class EntryProgramTest : public test::ProgramFixture {
protected:
    // Loads `seasons` seasons, registers the window and presses its button
    // (`index` on toolbar `toolbar`); the window is then the active child.
    QWidget* StartWindow(ChildId id, const Main::ChildFactory& factory, int toolbar, int index, int seasons = 3) {
        WriteIni(seasons);
        StartFrame([&](Main& m) { m.SetChildFactory(id, factory); });
        QAction* button = frame->ToolbarButton(toolbar, index);
        if (!button || !button->isEnabled()) return nullptr;
        button->trigger();
        QApplication::processEvents();
        if (!QTest::qWaitForWindowActive(frame.get())) return nullptr;
        return frame->Child(id);
    }
};

}  // namespace kvx::testing
