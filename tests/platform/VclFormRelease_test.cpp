// A form released from its own button's click is deleted after the handler, once even when
// released twice or deleted first by its owner; a form learns that another form became active.
#include "VclFormTestSupport.h"

#include "platform/vcl/Buttons.h"

using namespace lwplatform;

namespace {

// Counts its own deletion, which comes with its owner's.
class DeathMark : public TComponent {
public:
    DeathMark(TComponent* owner, int& deaths) : TComponent(owner), m_deaths(deaths) {}
    ~DeathMark() override { ++m_deaths; }

private:
    int& m_deaths;
};

using VclFormReleaseTest = VclFormTest;

TEST_F(VclFormReleaseTest, ReleaseFromTheOkButtonDeletesAfterTheHandlerOnce)
{
    int deaths = 0;
    auto* preview = new TForm(nullptr);
    new DeathMark(preview, deaths);
    preview->SetBorderStyle(bsNone);
    preview->SetBounds(150, 150, 200, 100);
    auto* ok = new TBitBtn(preview);
    ok->SetParent(preview);
    ok->SetBounds(10, 10, 75, 25);
    ok->OnClick = [&](TObject*) {
        preview->Release();
        preview->Release();
        EXPECT_EQ(deaths, 0) << "still alive while the handler runs";
        log.push_back(AnsiString(ok->Caption()).str() + "clicked");
    };
    preview->Show();
    PumpVcl();
    InjectMouseClick(MouseButton::Left, 150 + 20, 150 + 20);
    PumpVcl();
    EXPECT_EQ(log.size(), 1u);
    EXPECT_EQ(deaths, 1);
}

TEST_F(VclFormReleaseTest, FormDeletedByItsOwnerBeforeTheReleaseArrivesIsDeletedOnce)
{
    int deaths = 0;
    auto owner = std::make_unique<TComponent>(nullptr);
    auto* preview = new TForm(owner.get());
    new DeathMark(preview, deaths);
    preview->Show();
    preview->Release();
    owner.reset();
    EXPECT_EQ(deaths, 1);
    PumpVcl();
    EXPECT_EQ(deaths, 1);
}

TEST_F(VclFormReleaseTest, OnDeactivateWhenAnotherFormBecomesActive)
{
    int deactivations = 0;
    form->OnDeactivate = [&](TObject* sender) {
        EXPECT_EQ(sender, form.get());
        ++deactivations;
    };
    SetActiveWindow(form->Handle());
    PumpVcl();
    EXPECT_EQ(deactivations, 0);
    TForm other(nullptr);
    other.SetBounds(300, 300, 100, 100);
    other.Show();
    PumpVcl();
    EXPECT_EQ(GetActiveWindow(), other.Handle());
    EXPECT_EQ(deactivations, 1);
    SetActiveWindow(form->Handle());
    PumpVcl();
    EXPECT_EQ(deactivations, 1) << "becoming active is no deactivation";
}

} // namespace
