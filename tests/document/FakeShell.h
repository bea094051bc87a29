// Test doubles for the picture's history: an installable shell with a session service and a
// scripted answer to questions, an action that logs its calls and fails on demand, an operation
// over a byte buffer that is backed up in temporary files, and a modal session with a result.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "document/Action.h"
#include "document/ModalSession.h"
#include "document/PicOp.h"
#include "document/SessionSrv.h"
#include "document/ShellServices.h"
#include "libs/GCL/GTmpFileStream.h"

// Installs itself for its lifetime.
class FakeShell : public LW::PictureShell {
public:
    FakeShell() { LW::SetPictureShell(this); }
    ~FakeShell() override { LW::SetPictureShell(nullptr); }
    LW::SessionSrv* GetSessionSrv() override { return &srv; }
    LW::QuestionAnswer AskYesNoCancel(const GString& q) override
    {
        questions.push_back(q.c_str());
        return answer;
    }
    int NextUntitledNumber() override { return ++untitled; }
    HWND GetMainWindow() override { return mainWindow; }
    LW::SessionSrv srv;
    HWND mainWindow = nullptr;
    int untitled = 0;
    LW::QuestionAnswer answer = LW::QuestionAnswer::Cancel;
    std::vector<std::string> questions;
};

// The calls of logged actions, in order ("a+" performed, "a-" reverted, "a!" a failed toggle,
// "~a" deleted).
using CallLog = std::vector<std::string>;

class LogAction : public LW::PictureAction {
public:
    LogAction(LW::Picture* picture, std::string name, CallLog& log)
        : PictureAction(picture), name(std::move(name)), log(log)
    {
    }
    ~LogAction() override { log.push_back("~" + name); }
    GString GetName() const override { return name.c_str(); }
    bool Init() override { return !failInit; }
    bool Toggle() override
    {
        const bool fail = applied ? failRevert : failPerform;
        if (fail) {
            log.push_back(name + "!");
            return false;
        }
        log.push_back(name + (applied ? "-" : "+"));
        applied = !applied;
        return true;
    }
    bool Apply(bool reverse) override
    {
        log.push_back(name + (reverse ? "<" : ">"));
        return !failApply;
    }
    LW::OperationTargetRects GetChangedRects() const override
    {
        LW::OperationTargetRects r;
        r.Unite(LW::TargetLayer, ClipRect(rect));
        return r;
    }
    LW::LayersChanges GetLayersChanges() const override
    {
        LW::LayersChanges c;
        if (pixelLayer >= 0)
            c.Unite(pixelLayer, LW::LayerChanges(ClipRect(rect), true));
        return c;
    }
    bool ChangesPictureSize() const override { return false; }
    bool ChangesEffectMask() const override { return false; }
    std::int64_t GetMemorySize() const override { return size; }

    std::string name;
    CallLog& log;
    bool failInit = false, failPerform = false, failRevert = false, failApply = false;
    int pixelLayer = -1;  // a layer whose pixels the action reports as changed
    GRect rect = GRect(1, 2, 3, 4);
    std::int64_t size = 0;
};

// Sets bytes [from, to) of a buffer to a value; the old bytes are kept in the backup.
class BufferOp : public LW::PicOp {
public:
    BufferOp(LW::Picture* picture, std::vector<std::uint8_t>& buffer, int from, int to,
             std::uint8_t value)
        : PicOp(picture), buffer(buffer), from(from), to(to), value(value)
    {
    }
    bool IsCalcReversible() const override { return false; }
    LW::OperationTarget GetTarget() const override { return LW::TargetLayer; }
    ClipRect GetRect() const override { return ClipRect(GRect(from, 0, to, 1)); }
    bool Do() override
    {
        if (failDo)
            return false;
        for (int i = from; i < to; ++i)
            buffer[static_cast<std::size_t>(i)] = value;
        return true;
    }
    bool Undo() override { return false; }
    bool SaveBackup(GTmpFileStream& s) override
    {
        const int n = to - from;
        return s.Write(buffer.data() + from, n) == n;
    }
    bool RestoreBackup(GTmpFileStream& s) override
    {
        const int n = to - from;
        return !failRestore && s.Read(buffer.data() + from, n) == n;
    }
    std::vector<std::uint8_t>& buffer;
    int from, to;
    std::uint8_t value;
    bool failDo = false, failRestore = false;
};

// A modal session of a given kind whose Finish hands back a prepared result.
class FakeModalSession : public LW::ModalSession {
public:
    FakeModalSession(LW::Picture* picture, LW::SessionKind kind, CallLog& log, std::string tag)
        : ModalSession(picture), kind(kind), log(log), tag(std::move(tag))
    {
    }
    ~FakeModalSession() override
    {
        log.push_back("~" + tag);
        delete result;
    }
    LW::SessionKind GetKind() const override { return kind; }
    bool Begin() override { return !failBegin; }
    void End() override { log.push_back("end " + tag); }
    GString GetCaption() const override { return tag.c_str(); }
    GString GetName() const override { return question.c_str(); }
    LW::PictureAction* Finish(bool accept, bool) override
    {
        log.push_back(std::string(accept ? "accept " : "discard ") + tag);
        LW::PictureAction* r = result;
        result = nullptr;
        return r;
    }
    LW::SessionKind kind;
    CallLog& log;
    std::string tag;
    std::string question;
    bool failBegin = false;
    LW::PictureAction* result = nullptr;  // handed over by Finish, already applied
};
