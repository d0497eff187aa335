#pragma once
// An engine of its own for one run on a worker thread: one evaluator thread,
// the run's stop flag, its own options, and its messages kept for the window
// to show once the run is over (never from the worker).
#include <atomic>
#include <filesystem>
#include <string>

#include "engine/dezarirar.h"
#include "platform/services.h"

namespace kvx::predict {

class WorkerEngine {
public:
    WorkerEngine(SharedTables& t, const std::filesystem::path& folder, std::atomic<bool>* stop,
                 const FormulaVector* options)
        : engine(t) {
        engine.Messages = &messages_;
        engine.ProgramFolder = folder;
        engine.Threads = 1;
        engine.StopFlag = stop;
        engine.Options = options;
    }
    WorkerEngine(const WorkerEngine&) = delete;
    WorkerEngine& operator=(const WorkerEngine&) = delete;

    // The first message of the run, else the engine's last error.
    std::string Message() const { return messages_.text.empty() ? engine.LastError() : messages_.text; }

    DEZarirar engine;

private:
    class Collecting : public MessageService {
    public:
        std::string text;
        MsgAnswer Show(std::string_view t, std::string_view, MsgButtons, MsgIcon) override {
            if (text.empty()) text = std::string(t);
            return MsgAnswer::OK;
        }
    } messages_;
};

}  // namespace kvx::predict
