#pragma once
// What core code needs of the program's main frame and splash window while it
// loads seasons or imports statistics. The shell implements these with its
// windows; tests use the scripted versions below.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/services.h"

namespace kvx {

// The splash window shown during loads; its progress bar takes the value
// (0..100) and caption through ProgressSink.
class SplashScreen : public ProgressSink {
public:
    virtual bool IsVisible() const = 0;
    virtual void Show() = 0;    // not modal
    virtual void Unload() = 0;
};

class ShellHost {
public:
    virtual ~ShellHost() = default;
    // Lets pending window messages run (clicks, paints) in the middle of work.
    virtual void LetMessagesRun() = 0;
    // Caption of the window that has the focus: a child window, the frame or
    // the splash ("Korvex" for the latter two).
    virtual std::string ActiveWindowCaption() const = 0;
    // Makes the active child window recompute from the shared tables.
    virtual void RefreshActiveWindow() = 0;
    // A notice owned by the main frame that closes itself after a short time or
    // on a click; it does not wait for the user.
    virtual void ShowSelfClosingNotice(std::string_view text, std::string_view title) = 0;
};

class ScriptedSplash : public SplashScreen {
public:
    bool visible = false;
    int shows = 0, unloads = 0;
    std::vector<std::pair<int, std::string>> progress;
    bool IsVisible() const override { return visible; }
    void Show() override { visible = true, ++shows; }
    void Unload() override { visible = false, ++unloads; }
    void SetProgress(int value, std::string_view caption) override { progress.emplace_back(value, std::string(caption)); }
};

class ScriptedShell : public ShellHost {
public:
    std::string activeCaption = "Korvex";
    int refreshes = 0, messageRuns = 0;
    std::vector<std::pair<std::string, std::string>> notices;  // text, title
    std::function<void()> onMessagesRun;                       // a handler running mid-work
    void LetMessagesRun() override {
        ++messageRuns;
        if (onMessagesRun) onMessagesRun();
    }
    std::string ActiveWindowCaption() const override { return activeCaption; }
    void RefreshActiveWindow() override { ++refreshes; }
    void ShowSelfClosingNotice(std::string_view text, std::string_view title) override {
        notices.emplace_back(std::string(text), std::string(title));
    }
};

}  // namespace kvx
