#pragma once
// Seams through which core code reaches what a desktop shell provides: message
// boxes and questions, chooser lists, progress. Core code never shows a window;
// windows implement these with Qt, tests with the scripted versions below.
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace kvx {

enum class MsgButtons { OK, OKCancel, YesNo, YesNoCancel, RetryCancel, AbortRetryIgnore };
enum class MsgIcon { None, Critical, Question, Exclamation, Information };
enum class MsgAnswer { OK, Cancel, Abort, Retry, Ignore, Yes, No };

// A message box or question. An empty title means the program's default title.
class MessageService {
public:
    virtual ~MessageService() = default;
    virtual MsgAnswer Show(std::string_view text, std::string_view title = {},
                           MsgButtons buttons = MsgButtons::OK, MsgIcon icon = MsgIcon::None) = 0;
};

// Records every message and answers from a queue (OK/Yes when the queue is empty,
// the first button otherwise being the usual default).
class ScriptedMessages : public MessageService {
public:
    struct Shown {
        std::string text, title;
        MsgButtons buttons;
        MsgIcon icon;
    };
    std::vector<Shown> shown;
    std::deque<MsgAnswer> answers;

    MsgAnswer Show(std::string_view text, std::string_view title, MsgButtons buttons,
                   MsgIcon icon) override {
        shown.push_back({std::string(text), std::string(title), buttons, icon});
        if (!answers.empty()) {
            MsgAnswer a = answers.front();
            answers.pop_front();
            return a;
        }
        switch (buttons) {
            case MsgButtons::YesNo:
            case MsgButtons::YesNoCancel: return MsgAnswer::Yes;
            case MsgButtons::RetryCancel: return MsgAnswer::Retry;
            case MsgButtons::AbortRetryIgnore: return MsgAnswer::Abort;
            default: return MsgAnswer::OK;
        }
    }
};

// A drop-down list of texts kept in insertion order (never sorted).
class ChooserList {
public:
    virtual ~ChooserList() = default;
    virtual int Count() const = 0;
    virtual std::string Text(int index) const = 0;
    virtual void Add(std::string_view text) = 0;  // appended at the end
    virtual void Clear() = 0;
    virtual int ListIndex() const = 0;             // -1 when nothing is chosen
    virtual void SetListIndex(int index) = 0;
    // Index of the entry equal to text ignoring case, -1 when none.
    int FindExact(std::string_view text) const;
};

class MemoryChooserList : public ChooserList {
public:
    std::vector<std::string> items;
    int selected = -1;
    int Count() const override { return static_cast<int>(items.size()); }
    std::string Text(int index) const override {
        return index >= 0 && index < Count() ? items[index] : std::string();
    }
    void Add(std::string_view text) override { items.emplace_back(text); }
    void Clear() override { items.clear(); selected = -1; }
    int ListIndex() const override { return selected; }
    void SetListIndex(int index) override { selected = index >= -1 && index < Count() ? index : selected; }
};

// Where long work reports how far it has come.
class ProgressSink {
public:
    virtual ~ProgressSink() = default;
    virtual void SetProgress(int value, std::string_view caption) = 0;
};

}  // namespace kvx
