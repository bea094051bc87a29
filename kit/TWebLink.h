// TWebLink: a blue label whose click opens its text as a web or mail address, and GcWebLink, the
// kit component that hosts one. Only http://, https:// and mailto: addresses are opened (through
// the shell's "open" verb, never a command line); any other text is refused and nothing starts,
// so a label that happens to hold a file name or a command cannot launch it.
#pragma once

#include "libs/GCL/GString.h"
#include "kit/GcLabel.h"
#include "platform/vcl/StdCtrls.h"

class TWebLink : public TLabel {
public:
    explicit TWebLink(TComponent* owner);
    ~TWebLink() override;
    AnsiString ClassName() const override { return "TWebLink"; }

    // The label's click event: opens the address.
    using TLabel::Click;
    void Click(TObject* sender);
    // Opens the label's text when it is a web or mail address; true when the shell took it.
    bool OpenAddress();

    // True for a text that may be handed to the shell: "http://", "https://" or "mailto:"
    // (letters in any case) followed by at least one character, with no blanks or control
    // characters anywhere.
    static bool IsOpenableAddress(const char* text);
};

class GcWebLink : public GcLabel {
public:
    explicit GcWebLink(GcContainer* owner);
    ~GcWebLink() override;

    // Sets the link's text only: the text shown is the address a click opens.
    void SetCaption(const GString& caption) override;
    void Resized() override;

    // The link label; null once the host's VCL parent destroyed the host (and with it the link).
    TWebLink* GetLink() const;

private:
    TWebLink* m_link = nullptr;
};
