// The debug console: a small tool window into which the program writes numbered diagnostic lines.
// It is made hidden at start-up and kept for the whole run; nothing depends on it being visible.
#pragma once

#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

#include <cstdint>

class GString;

class TConsole : public TForm {
public:
    // Makes the form "Console" (tool-window border, stays on top, client 601 x 153 at 5, 801,
    // font "MS Sans Serif" of height -11, not scaled) with its read-only memo "Out" filling the
    // client area; hidden, counter 0.
    explicit TConsole(TComponent* owner);
    ~TConsole() override;
    AnsiString ClassName() const override { return "TConsole"; }

    // Appends one line: "[%04x] " of the counter, then the text; the counter then grows by 1.
    void Print(const GString& text);
    void Print(const char* text);

    TMemo* Out() const { return m_out; }
    std::int32_t LineCounter() const { return m_counter; }

    // For tests: sets the counter as if that many lines had been printed.
    void SetLineCounterForTesting(std::int32_t counter) { m_counter = counter; }

private:
    TMemo* m_out = nullptr;
    std::int32_t m_counter = 0;
    [[maybe_unused]] std::int32_t m_reserved = 0; // cleared at construction, not used further
};
