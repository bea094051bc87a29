// The tutor panel and its page session as the main window uses them. The tutor folder builds them;
// until then the main window is made without them and opening a page does nothing beyond the tutor
// menu.
#pragma once

#include <functional>

namespace LW {
class ModalSession;
class Picture;
} // namespace LW

// The docked tutor panel the main window makes at its start and deletes at its end.
class TutorPanelPort {
public:
    virtual ~TutorPanelPort() = default;
    // Shows the task page, or the categories for page 0.
    virtual void ShowPage(int page) = 0;
    // Opens the first category of the task list.
    virtual void ExpandFirstCategory() = 0;
};

// Makes the page session (kind 5) of a task page on a picture; the picture's push takes it.
using TutorPageSessionFactory = std::function<LW::ModalSession*(LW::Picture*, int page, TutorPanelPort*)>;
