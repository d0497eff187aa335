#pragma once
// What the main frame needs of the windows it shows. A child window (an MDI
// child: Standings, Enter Lines ...) is a QWidget that also derives from
// ChildWindow; the formula editor derives from ThemedWindow only. Each window
// sets its help context as the widget property "HelpContextID".
#include "shell/themes.h"

#include <vector>

class QAbstractButton;
class QMenu;
class QWidget;

namespace kvx {

class ThemedWindow {
public:
    virtual ~ThemedWindow() = default;
    // Colours the window's own controls with the theme: themed is true while
    // a theme other than "None" is in force. The frame has already painted the
    // window's background.
    virtual void ApplyThemeColours(const ThemeState& theme, bool themed) = 0;
};

class ChildWindow : public ThemedWindow {
public:
    // The hidden button whose click recomputes the window from the frame's
    // choosers and the shared tables.
    virtual QAbstractButton* RefreshButton() = 0;
    // The theme picture for the window's grid or text box; empty removes it.
    virtual void SetBackgroundPicture(const std::string& path) = 0;
    // The window's menus, left to right, which stand in the frame's menu bar
    // in place of the frame's own while the window is active. A menu whose
    // title starts with a backspace (code 8) goes to the right end of the bar.
    virtual std::vector<QMenu*> ChildMenus() { return {}; }

    // Runs the window's unload steps (saved preferences, a reload after games
    // were added ...) once. The frame calls it before it closes the window,
    // and when the user closes the window. A failure propagates to the
    // caller, which still closes the window.
    void RunUnload() {
        if (unloadDone_) return;
        unloadDone_ = true;
        Form_Unload();
    }

protected:
    virtual void Form_Unload() {}

private:
    bool unloadDone_ = false;
};

// The eight child windows, in the order the refresh looks for them.
enum class ChildId { Form1, lines, FORM6, FORM2, PREDICT, Power, INJURIES, TSTFORM };
inline constexpr int kChildCount = 8;

// The window's title, which the frame shows as "Korvex - [title]" while the
// child is maximized.
const char* ChildTitle(ChildId id);
const char* ChildName(ChildId id);

}  // namespace kvx
