// Input fed one step per idle call of a modal loop (a dialog box, a popup menu, a scroll bar's
// tracking): each call runs the next step; once the steps are used up the loop is told nothing
// is left, which abandons it.
#pragma once

#include "platform/win32/WinModal.h"

#include <cstddef>
#include <deque>
#include <functional>
#include <utility>

namespace lwtest {

class IdleScript {
public:
    IdleScript() { m_previous = lwplatform::test::SetModalIdleHook([this] { return Next(); }); }
    ~IdleScript() { lwplatform::test::SetModalIdleHook(m_previous); }
    IdleScript(const IdleScript&) = delete;
    IdleScript& operator=(const IdleScript&) = delete;

    void Then(std::function<void()> step) { m_steps.push_back(std::move(step)); }
    // The steps not yet run.
    std::size_t Left() const { return m_steps.size(); }

private:
    bool Next()
    {
        if (m_steps.empty())
            return false;
        auto step = std::move(m_steps.front());
        m_steps.pop_front();
        step();
        return true;
    }

    std::deque<std::function<void()>> m_steps;
    std::function<bool()> m_previous;
};

} // namespace lwtest
