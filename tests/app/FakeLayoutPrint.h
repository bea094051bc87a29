// A print layout window for the main window's tests: records what it is asked, in order, into a
// log the test keeps ("single", "begin", "add <file>", "end", "scroll dx,dy", "modal"), and knows
// the files a test says are listed already.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "document/Picture.h"
#include "print/ShellPrintPorts.h"

struct LayoutPrintLog {
    std::vector<std::string> calls;
    std::vector<std::string> listed;
    std::vector<LW::Picture*> singlePictures;
    int shown = 0;
};

class FakeLayoutPrint : public LayoutPrintPort {
public:
    explicit FakeLayoutPrint(LayoutPrintLog& log) : m_log(log) {}
    void SetSinglePicture(LW::Picture* picture) override
    {
        m_log.calls.push_back("single");
        m_log.singlePictures.push_back(picture);
    }
    void BeginUpdate() override { m_log.calls.push_back("begin"); }
    void EndUpdate() override { m_log.calls.push_back("end"); }
    bool HasFile(const GString& name) const override
    {
        return std::find(m_log.listed.begin(), m_log.listed.end(), name.c_str()) != m_log.listed.end();
    }
    void AddFile(const GString& name) override { m_log.calls.push_back(std::string("add ") + name.c_str()); }
    void ScrollList(int dx, int dy) override
    {
        m_log.calls.push_back("scroll " + std::to_string(dx) + "," + std::to_string(dy));
    }
    void SetTakeOpenPictures(bool take) override { m_log.calls.push_back(take ? "take 1" : "take 0"); }
    int ShowModal() override
    {
        m_log.calls.push_back("modal");
        ++m_log.shown;
        return 1;
    }

private:
    LayoutPrintLog& m_log;
};
