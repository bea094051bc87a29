// GcStatusBar: the kit's status line. A container without a layout manager (preferred height 19)
// holding a VCL status bar with one simple text, and inside it a progress bar that shows only
// while an operation is between 1 and 99 percent done. The VCL controls are made by
// CreateControls once the component has its window.
#pragma once

#include "kit/GcContainer.h"

#include <memory>

class TProgressBar;
class TStatusBar;

class GcStatusBar : public GcContainer {
public:
    explicit GcStatusBar(GcContainer* owner);
    // Takes the status bar out of the container, deletes the progress bar, then the status bar.
    ~GcStatusBar() override;

    // The status bar's simple text, shown at once.
    void SetCaption(const GString& text) override;
    // The status bar over the whole component; the progress bar as high as the status bar's client
    // area less 2 and as wide as it less 8.
    void DoLayout() override;

    // Makes the status bar (panel colour, one simple panel) in the component's host and the hidden,
    // smooth progress bar in it at (2, 1); then lays them out. Once only.
    void CreateControls();
    void ClearText();
    // Percent = done x 100 / total (integer division; a total of 0 counts as nothing done). Nothing
    // when it is the bar's position; below 1 or above 99 the bar takes it and hides; else it takes
    // it and, when it was hidden, shows and clears the text.
    void SetProgress(int done, int total);

    // The VCL controls (null before CreateControls, and once their VCL parent destroyed them).
    TStatusBar* GetStatusBar() const;
    TProgressBar* GetProgressBar() const;

private:
    TStatusBar* m_statusBar = nullptr;
    TProgressBar* m_progressBar = nullptr;
    std::shared_ptr<const bool> m_statusBarAlive;
    std::shared_ptr<const bool> m_progressBarAlive;
};
