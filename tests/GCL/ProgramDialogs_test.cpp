// The dialog templates compiled into the program from resources/dialogs: registered as RT_DIALOG
// resources of the program's module, with the controls, places and styles of their sources.
#include "platform/win32/WinDialog.h"
#include "platform/win32/WinResource.h"
#include "resources/ProgramResources.h"

#include <gtest/gtest.h>

namespace {

// Finds the template by name in the running program's own module, which is what the null module
// handle stands for, and decodes it. ASSERT macros need a void function, so a missing resource is
// recorded with EXPECT and an empty description returned, which then fails the caller's checks.
lwplatform::DialogDescription ProgramDialog(const char* name)
{
    lwplatform::DialogDescription d;
    HRSRC found = FindResourceA(nullptr, name, RT_DIALOG);
    EXPECT_NE(found, nullptr) << name;
    if (!found)
        return d;
    // Resource memory belongs to the module, so nothing is released afterwards.
    EXPECT_TRUE(lwplatform::ReadDialogTemplate(LockResource(LoadResource(nullptr, found)),
                                               SizeofResource(nullptr, found), d))
        << name;
    return d;
}

// One expected control; places and sizes are in dialog units, as in the template, not in pixels.
struct Control {
    const char* className;
    WORD id;
    short x, y, cx, cy;
    bool tabStop;
};

TEST(ProgramDialogs, FileDialogTemplatesHoldTheirControls)
{
    // Registration has to come first, as the lookups by name depend on it.
    ASSERT_TRUE(lwres::RegisterProgramResources());
    struct Case {
        const char* name;
        short cx, cy;
        std::vector<Control> controls;
    };
    const Case cases[] = {
        {"MYOPENDIALOGEX", 378, 133,
         {{"Button", 112, 4, 0, 136, 47, false},
          {"Static", 114, 150, 18, 120, 110, false},
          {"Static", 115, 12, 11, 124, 9, false},
          {"Static", 117, 12, 22, 124, 9, false},
          {"Static", 118, 12, 33, 124, 9, false},
          // The tab stops in reading order: the browser button above the preview switch.
          {"Button", 120, 222, 4, 50, 14, true},
          {"Button", 116, 4, 52, 136, 9, true}}}, // across the information group, so its text fits
        {"MYSAVEDIALOGEX", 278, 57,
         {{"Static", 1119, 0, 0, 280, 31, false}, {"Button", 111, 222, 34, 50, 14, true}}},
    };
    for (const Case& c : cases) {
        const lwplatform::DialogDescription d = ProgramDialog(c.name);
        // Compared as a whole, so an extra style bit fails as well. DS_SETFONT is what makes a
        // template carry the point size and face checked next.
        EXPECT_EQ(d.style, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | DS_3DLOOK | DS_SETFONT) << c.name;
        EXPECT_EQ(d.pointSize, 8) << c.name;
        EXPECT_EQ(d.face, "MS Sans Serif") << c.name;
        EXPECT_EQ(d.cx, c.cx) << c.name;
        EXPECT_EQ(d.cy, c.cy) << c.name;
        // The loop below indexes the decoded items by the expected count, so a shorter list must
        // end the test here.
        ASSERT_EQ(d.items.size(), c.controls.size()) << c.name;
        for (std::size_t i = 0; i < c.controls.size(); ++i) {
            const Control& want = c.controls[i];
            // Items are matched by position, not by id, because the order in the template is also
            // the tab order.
            const lwplatform::DialogItemDescription& got = d.items[i];
            EXPECT_EQ(got.className, want.className) << c.name << " " << want.id;
            EXPECT_EQ(got.id, want.id) << c.name;
            EXPECT_EQ(got.x, want.x) << c.name << " " << want.id;
            EXPECT_EQ(got.y, want.y) << c.name << " " << want.id;
            EXPECT_EQ(got.cx, want.cx) << c.name << " " << want.id;
            EXPECT_EQ(got.cy, want.cy) << c.name << " " << want.id;
            EXPECT_EQ((got.style & WS_TABSTOP) != 0, want.tabStop) << c.name << " " << want.id;
            EXPECT_TRUE(got.style & WS_CHILD) << c.name << " " << want.id;
        }
    }
}

} // namespace
