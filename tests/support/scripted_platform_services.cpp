// ScriptedPlatformServices: dialogs and message boxes answered from a script, for tests.
#include "support/scripted_platform_services.h"

#include <gtest/gtest.h>

namespace grivane {

// Answers the program's dialogs from one queue of steps and keeps a record of what it showed. Each
// dialog or question records its call first and then takes the front step, so a call that fails
// the test can still be inspected. Since the kinds share one queue, answers must be queued in the
// order the program will ask, across kinds.
const char* kindName(ScriptedPlatformServices::Kind kind) {
    using Kind = ScriptedPlatformServices::Kind;
    switch (kind) {
        case Kind::OpenDialog:
            return "open dialog";
        case Kind::SaveDialog:
            return "save dialog";
        case Kind::ColorDialog:
            return "colour dialog";
        case Kind::YesNo:
            return "Yes/No question";
        case Kind::Exclamation:
            return "exclamation box";
    }
    // Reached only by a value outside the enumeration; without a default case, a compiler can warn
    // about a Kind the switch misses.
    return "?";
}

ScriptedPlatformServices::~ScriptedPlatformServices() {
    for (const Step& step : script_) {
        ADD_FAILURE() << "the program never asked for the queued " << kindName(step.kind)
                      << " answer";
    }
}

void ScriptedPlatformServices::queueOpen(const QString& path) {
    script_.push_back({Kind::OpenDialog, path, std::nullopt});
}
void ScriptedPlatformServices::queueSave(const QString& path) {
    script_.push_back({Kind::SaveDialog, path, std::nullopt});
}
void ScriptedPlatformServices::queueColor(std::optional<ColorValue> color) {
    script_.push_back({Kind::ColorDialog, {}, color});
}
void ScriptedPlatformServices::queueAnswer(Answer answer) {
    script_.push_back({Kind::YesNo, {}, std::nullopt, answer});
}

std::vector<ScriptedPlatformServices::Call> ScriptedPlatformServices::callsOf(Kind kind) const {
    std::vector<Call> result;
    for (const Call& call : calls_) {
        if (call.kind == kind) result.push_back(call);
    }
    return result;
}

// A step leaves the queue only when its kind matches: with a save answer in front, an open dialog
// fails the test and the save answer stays for a later save dialog.
std::optional<ScriptedPlatformServices::Step> ScriptedPlatformServices::take(Kind kind) {
    if (script_.empty()) {
        ADD_FAILURE() << "unexpected " << kindName(kind) << ": no answer was queued";
        return std::nullopt;
    }
    if (script_.front().kind != kind) {
        ADD_FAILURE() << "unexpected " << kindName(kind) << ": the script expected a "
                      << kindName(script_.front().kind) << " next";
        return std::nullopt;
    }
    Step step = script_.front();
    script_.pop_front();
    return step;
}

QString ScriptedPlatformServices::runFileDialog(Kind kind, QWidget* owner, FileDialogState& state) {
    // Recorded before the answer is written into state, so the call holds the file name handed in
    // and not the one chosen.
    calls_.push_back(
        {kind, state.filter, state.filterIndex, state.fileName, {}, 0, owner, state.folder});
    const std::optional<Step> step = take(kind);
    // Cancel and a failed take look the same to the program: an empty path, with state left as it
    // was.
    if (!step || step->path.isEmpty()) return {};
    state.fileName = step->path;
    return step->path;
}

QString ScriptedPlatformServices::runOpenDialog(QWidget* owner, FileDialogState& state) {
    return runFileDialog(Kind::OpenDialog, owner, state);
}

QString ScriptedPlatformServices::runSaveDialog(QWidget* owner, FileDialogState& state) {
    return runFileDialog(Kind::SaveDialog, owner, state);
}

std::optional<ColorValue> ScriptedPlatformServices::runColorDialog(QWidget* owner,
                                                                   ColorDialogState& state) {
    calls_.push_back({Kind::ColorDialog, {}, 0, {}, {}, state.color, owner});
    const std::optional<Step> step = take(Kind::ColorDialog);
    // A step without a colour is a queued Cancel; state.color then keeps its remembered value.
    if (!step || !step->color) return std::nullopt;
    state.color = *step->color;
    return state.color;
}

Answer ScriptedPlatformServices::askYesNo(QWidget* owner, const QString& text) {
    calls_.push_back({Kind::YesNo, {}, 0, {}, text, 0, owner});
    const std::optional<Step> step = take(Kind::YesNo);
    return step ? step->answer : Answer::No;
}

void ScriptedPlatformServices::showExclamation(QWidget* owner, const QString& text) {
    calls_.push_back({Kind::Exclamation, {}, 0, {}, text, 0, owner});
}

void ScriptedPlatformServices::setClipboardText(const QString& text) { clipboard_ = text; }

}  // namespace grivane
