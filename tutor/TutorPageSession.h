// The session of one tutor task on one picture (kind 5). Its begin stores the whole picture in a
// temporary file, starts what the task needs (a tool, or an effect with its own session above this
// one) and shows the task's page in the tutor panel. Accepted, it does the page's final step and
// leaves one undo step named after the page, built on the stored picture; cancelled, it reads the
// stored picture back so that the task leaves no trace in the history.
#pragma once

#include <cstdint>
#include <memory>

#include "document/ModalSession.h"
#include "tutor/TutorPorts.h"

class GTmpFileStream;
class Tutor;

class TutorPageModalSession final : public LW::ModalSession, public LW::TutorSession {
public:
    // The panel is the program's tutor panel (not owned); page is taken as an unsigned byte.
    TutorPageModalSession(LW::Picture* picture, int page, TutorPanelPort* tutor);
    ~TutorPageModalSession() override;

    LW::SessionKind GetKind() const override { return LW::SessionKind::TutorPage; }
    bool Begin() override;
    void End() override {}
    bool IsDisabled(LW::ControlID id) const override;
    bool IsShown(LW::ControlID id) const override { return TutorShows(id); }
    bool IsHidden(LW::ControlID id) const override { return TutorHides(id); }
    GString GetCaption() const override;
    LW::PictureAction* Finish(bool accept, bool undoOn) override;

    int GetPage() const { return m_page; }

private:
    // Starts the page's tool or effect; false when the start failed or the page is unknown.
    bool StartWork();
    // Takes back what a begin that cannot show its page started: the sessions opened above this
    // one are closed with cancel.
    void UndoStart();
    // The page's final step on accept.
    bool FinishPage();

    std::uint8_t m_page;
    Tutor* m_tutor;
    std::unique_ptr<GTmpFileStream> m_snapshot;
};

// The factory the main window makes page sessions with.
LW::ModalSession* MakeTutorPageSession(LW::Picture* picture, int page, TutorPanelPort* tutor);
