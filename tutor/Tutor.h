// The tutor panel (the task assistant) docked at the main window's left edge. It shows either the
// category view (four collapsible sections of task links and a footer with "Sluiten") or the page
// view (a header with the page's title, the task page and a footer with "Toepassen" and
// "Annuleren"). The panel only switches views; the page session does the task, and the footers
// forward to the program's tutor host.
#pragma once

#include <cstdint>

#include "kit/GcContainer.h"
#include "kit/GcPanel.h"
#include "tutor/TutorPorts.h"

class CategoryDlg;
class GcButton;
class GcSnapPanel;
class Tutor;
class TutorPageDlg;

// The page view's title bar: its caption in bold on light grey.
class TutorPageHeader : public GcContainer {
public:
    explicit TutorPageHeader(GcContainer* owner);
    ~TutorPageHeader() override;
    void PaintBackground(TCanvas* canvas) override;
};

// The page view's footer: apply and cancel.
class TutorPageFooter : public GcContainer {
public:
    TutorPageFooter(GcContainer* owner, Tutor* tutor);
    ~TutorPageFooter() override;
    void PaintBackground(TCanvas* canvas) override;
    GcButton* GetApplyButton() const { return m_apply; }
    GcButton* GetCancelButton() const { return m_cancel; }

private:
    void OnApply(GcButton* button);
    void OnCancel(GcButton* button);
    Tutor* m_tutor;
    GcButton* m_apply = nullptr;
    GcButton* m_cancel = nullptr;
};

// The category view's footer: the close button.
class TutorMenuFooter : public GcContainer {
public:
    TutorMenuFooter(GcContainer* owner, Tutor* tutor);
    ~TutorMenuFooter() override;
    void PaintBackground(TCanvas* canvas) override;
    GcButton* GetCloseButton() const { return m_close; }

private:
    void OnClose(GcButton* button);
    Tutor* m_tutor;
    GcButton* m_close = nullptr;
};

// One row of the page table: its template resource and the page's class.
struct TutorPageEntry {
    const char* resourceName;
    // Makes the page (null where the page's class is not part of the panel).
    TutorPageDlg* (*create)(GcContainer* owner, const char* resourceName, Tutor* tutor);
    std::uint8_t category;
};
// Page n (1 to 19) at index n - 1.
extern const TutorPageEntry kTutorPages[19];

class Tutor : public GcPanel, public TutorPanelPort {
public:
    // Builds the panel in the category view; a category template that cannot be read or lacks
    // one of its links raises ExGcDialogTemplateError. The page table is the program's unless
    // another of 19 rows is given (tests).
    explicit Tutor(GcContainer* owner, const TutorPageEntry* pages = kTutorPages);
    ~Tutor() override;
    // Nothing: the children cover the panel.
    void PaintBackground(TCanvas* canvas) override;

    // 0: the category view; 1 to 19: that task page (the value is taken as an unsigned byte).
    void ShowPage(int page) override;
    void ExpandFirstCategory() override;

    void OnPageApply();
    void OnPageCancel();
    void OnMenuClose();
    void PageControlCommand(int code);

    int GetPageNumber() const { return m_page; }
    TutorPageDlg* GetPageDialog() const { return m_pageDialog; }
    GcPanel* GetContentPanel() const { return m_content; }
    TutorPageHeader* GetHeader() const { return m_header; }
    TutorPageFooter* GetPageFooter() const { return m_pageFooter; }
    TutorMenuFooter* GetMenuFooter() const { return m_menuFooter; }
    GcSnapPanel* GetSnapPanel(int i) const { return m_snaps[i]; }
    CategoryDlg* GetCategory(int i) const { return m_categories[i]; }

private:
    const TutorPageEntry* m_pages;
    std::uint8_t m_page = 0;
    TutorPageDlg* m_pageDialog = nullptr;
    GcPanel* m_content = nullptr;
    TutorPageHeader* m_header = nullptr;
    TutorPageFooter* m_pageFooter = nullptr;
    TutorMenuFooter* m_menuFooter = nullptr;
    GcSnapPanel* m_snaps[4] = {};
    CategoryDlg* m_categories[4] = {};
};
