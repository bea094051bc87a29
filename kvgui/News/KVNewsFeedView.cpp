/*
 * Keeps a news list and drives an LED button in two phases, split by the made flag in the shared
 * state. Before MakeDropDown runs, items wait as plain pointers in rows and the view itself
 * listens to the button; afterwards the dialog holds the list and the container holds the button
 * as its anchor. CaretItem, LedButton and GetItemCount hide that difference from the rest. Init
 * must come first, then SetCollection fills the list, GetCurrentCategory settles hasItems, and
 * Refresh draws the button from the result. Commands from the drop-down travel the other way, as
 * view events to the listeners, and a delete they confirm comes back to remove rows.
 */
#include "kvgui/News/KVNewsFeedView.h"

#include "kvgui/Controls/KVUniButton.h"

#include <utility>

// Both notifications share one guard word and differ in their bit: 0x1 here, 0x2 for tool tips.
void CKV_NewsFeedViewListenerAccu::NotifyViewEvent(CKV_Sender* sender, NewsViewEvent* event)
{
    FanOut<CKV_NewsFeedViewListener>(m_viewGuard, 0x1, [&](CKV_NewsFeedViewListener* l) { l->OnViewEvent(sender, event); });
}

bool CKV_NewsFeedViewListenerAccu::NotifyToolTipText(CKV_Sender* sender, UINT id, NMHDR* record, LRESULT* result)
{
    return FanOutAny<CKV_NewsFeedViewListener>(m_viewGuard, 0x2, [&](CKV_NewsFeedViewListener* l) {
        return l->OnToolTipText(sender, id, record, result);
    });
}

CKV_NewsFeedCenterDlgView::CKV_NewsFeedCenterDlgView() = default;

CKV_NewsFeedCenterDlgView::~CKV_NewsFeedCenterDlgView()
{
    if (m_state->button)
        m_state->button->RemoveListener(static_cast<CKV_UniButtonListener*>(this));
    // A higher count means OnDropDownCommand is still on the stack with its own reference. The
    // container then lives on until that reference goes, so the dialog is not deleted under the
    // running command.
    if (m_state.use_count() == 1) {
        // The listeners come off first, because resetting the container takes the dialog with it.
        if (m_state->dialog)
            m_state->dialog->RemoveListener(static_cast<CKV_BeautyDialogDesignerListener*>(this));
        if (m_state->container)
            m_state->container->RemoveListener(static_cast<CKV_DropDownContainerListener*>(this));
        // The container's popup deletes the dialog.
        m_state->container.reset();
        m_state->dialog = nullptr;
    }
    RemoveAllListeners();
}

bool CKV_NewsFeedCenterDlgView::Init(const NewsControlSettings* settings, CWnd* parent)
{
    // The settings are kept by pointer and read again when the drop-down is made, perhaps much
    // later, so they and the parent must live at least that long. Only the category names are
    // copied.
    if (!parent || !settings || !m_state)
        return false;
    m_state->settings = settings;
    m_state->parent = parent;
    for (int i = 0; i < 4; ++i)
        m_state->categoryNames[i] = settings->categoryNames[i];
    return true;
}

bool CKV_NewsFeedCenterDlgView::MakeDropDown()
{
    if (m_state->made)
        return m_state->dialog != nullptr;
    // Set before anything can fail, so there is a single attempt: after a failure, later calls
    // return false at once instead of building again. It also ends the use of rows by CaretItem
    // and GetItemCount.
    m_state->made = true;
    const NewsControlSettings* settings = m_state->settings;
    CWnd* parent = m_state->parent;
    if (!settings || !parent)
        return false;
    m_state->container = std::make_unique<CKV_DropDownContainer>();
    CKV_DropDownContainer* container = m_state->container.get();
    if (container->Init(settings->ledDialog, 0, true)) {
        container->AddListenerWithMask(static_cast<CKV_DropDownContainerListener*>(this), 0);
        container->SetPlacement(KVDD_SIDE_BELOW_RIGHT_ALIGNED, 0);
        container->SetDialogFlags(KVDD_OPEN_ON_PRESS | KVDD_FADE_IN);
        const struct {
            int index;
            int value;
        } map[] = {
            {NewsControlSettings::kItemList, NewsViewEvent::kLink},
            {NewsControlSettings::kHelpButton, NewsViewEvent::kHelp},
            {NewsControlSettings::kUpdateButton, NewsViewEvent::kUpdate},
            {NewsControlSettings::kDeleteButton, NewsViewEvent::kDelete},
        };
        // Ties each control to the event type it raises, so the value that arrives in
        // OnDropDownCommand can be used as NewsViewEvent::type unchanged.
        for (const auto& entry : map) {
            const CKV_DropDownContainer::CommandEntry command{entry.value, 0};
            container->MapControl(&command, settings->controlIds[entry.index]);
        }
    }
    m_state->dialog = new CKV_NewsFeedCenterDlg(settings);
    m_state->dialog->AddListenerWithMask(static_cast<CKV_BeautyDialogDesignerListener*>(this), 0);
    // The dialog becomes a child of the popup when the container has one, else of the parent given
    // to Init.
    CWnd* dialogParent = container->GetDropDownDialog() ? static_cast<CWnd*>(container->GetDropDownDialog()) : parent;
    if (!m_state->dialog->Create(static_cast<UINT>(settings->dialogTemplateId), dialogParent)) {
        // Without a window the dialog is of no use; the popup never got it.
        delete m_state->dialog;
        m_state->dialog = nullptr;
        return false;
    }
    // An accepted dialog belongs to the container's popup. A refused one is still owned here, so
    // it is deleted and the pointer cleared, since the other methods take a non-null dialog as
    // usable.
    if (!container->SetContentDialog(m_state->dialog)) {
        delete m_state->dialog;
        m_state->dialog = nullptr;
        return false;
    }
    // The dialog lists what the LED showed; the drop-down hangs below the button from now on.
    m_state->rows.clear();
    if (m_lookup)
        SetCollection(m_lookup);
    // Called for its side effect: it finishes the dialog's list and replaces the provisional
    // hasItems from SetCollection with what the dialog really holds.
    GetCurrentCategory();
    // The view needed the press only to build the drop-down, so it stops listening and hands the
    // button over. From here LedButton finds it as the container's anchor.
    if (CKV_UniButton* button = std::exchange(m_state->button, nullptr)) {
        button->RemoveListener(static_cast<CKV_UniButtonListener*>(this));
        container->SetAnchor(button);
    }
    return true;
}

bool CKV_NewsFeedCenterDlgView::OnButtonPressQuery(CKV_Sender*, UINT, POINT)
{
    // The drop-down is made now; the same press opens it (the container hears it next).
    MakeDropDown();
    return true;
}

INewsFeedItem* CKV_NewsFeedCenterDlgView::CaretItem()
{
    if (m_state->dialog)
        return m_state->dialog->GetCaretItem();
    // A new list selects its first row.
    return m_state->made || m_state->rows.empty() ? nullptr : m_state->rows.front();
}

CKV_UniButton* CKV_NewsFeedCenterDlgView::LedButton()
{
    // Once there is a container its anchor is the only source. The result is null when no anchor
    // is set or it is not a CKV_UniButton.
    if (m_state->container)
        return dynamic_cast<CKV_UniButton*>(m_state->container->GetAnchor());
    return m_state->button;
}

bool CKV_NewsFeedCenterDlgView::CreatePlainDialog(INewsFeedItemsCollection* collection, int templateId, CWnd* parent)
{
    if (!collection || !parent)
        return false;
    m_state->plainDialog = std::make_unique<CKV_BeautyDialog>();
    m_state->plainDialog->Create(static_cast<UINT>(templateId), parent);
    SetCollection(collection);
    return true;
}

bool CKV_NewsFeedCenterDlgView::CreateDropDownDialog(const char* folder, const char* iniName, int* templateId)
{
    // The result is not checked because a container can exist even when making the news dialog
    // failed, and the container is all that is needed here.
    MakeDropDown();
    if (!m_state->container || !templateId)
        return false;
    return m_state->container->CreateContentDialog(folder, iniName, *templateId);
}

void CKV_NewsFeedCenterDlgView::DetachFromButton()
{
    if (m_state->container)
        m_state->container->SetAnchor(nullptr);
    if (CKV_UniButton* button = std::exchange(m_state->button, nullptr))
        button->RemoveListener(static_cast<CKV_UniButtonListener*>(this));
}

bool CKV_NewsFeedCenterDlgView::AttachToButton(CWnd* button)
{
    if (!button)
        return false;
    auto* skinned = dynamic_cast<CKV_UniButton*>(button);
    // With a container the button is simply its new anchor, and a window of another class is
    // passed on as null.
    if (m_state->container)
        return m_state->container->SetAnchor(skinned);
    // Without a container the button can only wait for its first press, which needs the settings
    // from Init and a drop-down not yet attempted.
    if (m_state->made || !m_state->settings)
        return false;
    // The old button is released first, so attaching the same button twice leaves one
    // registration, and a window of another class leaves none.
    if (m_state->button)
        m_state->button->RemoveListener(static_cast<CKV_UniButtonListener*>(this));
    m_state->button = skinned;
    if (!skinned)
        return false;
    skinned->AddListenerWithMask(static_cast<CKV_UniButtonListener*>(this), 0);
    return true;
}

CWnd* CKV_NewsFeedCenterDlgView::ForgetButton()
{
    if (m_state->container)
        m_state->container->DetachAnchor();
    if (CKV_UniButton* button = std::exchange(m_state->button, nullptr))
        button->RemoveListener(static_cast<CKV_UniButtonListener*>(this));
    return nullptr;
}

CWnd* CKV_NewsFeedCenterDlgView::GetButton()
{
    return LedButton();
}

bool CKV_NewsFeedCenterDlgView::SetCaptionDescription(const char* text)
{
    CKV_BeautyDialog* content = m_state->container ? m_state->container->GetContentDialog() : nullptr;
    if (!content)
        return false;
    // The control's own window is preferred; failing that, the text is set through the dialog by
    // control id. A null text clears the caption, and the result is true even if neither way finds
    // the control.
    if (CWnd* caption = content->GetControlWindow("IDC_NFC_CAPTION_DESCRIPTION"))
        caption->SetWindowText(text ? text : "");
    else if (const int id = content->GetControlId("IDC_NFC_CAPTION_DESCRIPTION"); id != -1 && content->GetSafeHwnd())
        ::SetDlgItemTextA(content->GetSafeHwnd(), id, text ? text : "");
    return true;
}

bool CKV_NewsFeedCenterDlgView::GetCurrentTitle(std::string* out)
{
    if (!out || !m_state->hasItems)
        return false;
    INewsFeedItem* item = CaretItem();
    if (!item)
        return false;
    *out = item->GetTitle();
    return true;
}

bool CKV_NewsFeedCenterDlgView::SetCollection(INewsFeedItemsCollection* collection)
{
    // A list is accepted either by the dialog or, after Init and before the drop-down is
    // attempted, by rows. Otherwise the call fails and the previous collection stays in m_lookup.
    const bool pending = !m_state->made && m_state->settings;
    if (!collection || (!m_state->dialog && !pending))
        return false;
    m_lookup = collection;
    m_state->hasItems = false;
    if (m_state->dialog)
        m_state->dialog->ClearItems();
    m_state->rows.clear();
    const int mode = CKV_NewsFeedItemsCollection::kSortByDateAndCategory;
    // Sorting changes the collection itself, and its order becomes the row order, which decides
    // the item CaretItem reports before the dialog exists.
    collection->Sort(&mode);
    for (int i = 0; i < collection->GetCount(); ++i) {
        INewsFeedItem* item = collection->GetAt(static_cast<unsigned>(i));
        if (!item || item->IsDeleted())
            continue;
        if (m_state->dialog)
            m_state->dialog->AddItem(item);
        else
            m_state->rows.push_back(item);
    }
    // True even for an empty list; it says only that a list was loaded. GetCurrentCategory then
    // works out whether there is anything in it, so call that before Refresh.
    m_state->hasItems = true;
    return true;
}

int CKV_NewsFeedCenterDlgView::GetCurrentCategory()
{
    // More than a getter: it finishes the dialog's list and updates hasItems, which Refresh and
    // GetCurrentTitle rely on. The result is 0 when there is no current item.
    if (m_state->dialog && m_state->container) {
        m_state->dialog->Finish();
        m_state->hasItems = m_state->dialog->HasNews();
    } else if (!m_state->made && m_state->settings) {
        m_state->hasItems = !m_state->rows.empty();
    } else {
        return 0;
    }
    if (!m_state->hasItems)
        return 0;
    INewsFeedItem* item = CaretItem();
    return item ? item->GetCategory() : 0;
}

void CKV_NewsFeedCenterDlgView::Refresh(bool forceDefault)
{
    CKV_UniButton* button = LedButton();
    if (!button)
        return;
    button->StopIconAnimation(1);
    std::string caption;
    int category = 0;
    bool useName = false;
    // With forceDefault, or once the drop-down has been shown, the category stays 0 and the
    // default case below applies.
    if (!forceDefault && m_state->blinkEnabled) {
        INewsFeedItem* item = m_state->hasItems ? CaretItem() : nullptr;
        if (item) {
            caption = item->GetButtonText();
            category = item->GetCategory();
        }
        // The item's own button text wins; the category's name fills in only when that text is
        // empty.
        useName = caption.empty();
    }
    int first = 0, last = 0;
    // Each category has its own pair of icon frames and a name at index 4 minus the category. For
    // example, an item of category 2 without button text gets frames 2 and 3 and categoryNames[2].
    switch (category) {
    case 3:
        first = 0, last = 1;
        if (useName)
            caption = m_state->categoryNames[1];
        break;
    case 2:
        first = 2, last = 3;
        if (useName)
            caption = m_state->categoryNames[2];
        break;
    case 1:
        first = 4, last = 5;
        if (useName)
            caption = m_state->categoryNames[3];
        break;
    default:
        // Replaces any button text taken from the item. The frames stay 0 and 0, so the icon does
        // not change, and without items the caption is empty.
        caption = m_state->hasItems ? m_state->categoryNames[0] : std::string();
        break;
    }
    IconAnimationSpec animation{};
    animation.values[0] = first;
    animation.values[1] = last;
    animation.values[2] = kBlinkCycles;
    animation.values[3] = 0;
    animation.values[4] = static_cast<int>(kBlinkPeriod);
    button->SetIconAnimation(&animation);
    button->StartIconAnimation();
    button->SetText(caption.c_str());
    // The window's own text follows the caption, for whoever reads window texts.
    if (button->GetSafeHwnd())
        ::DefWindowProcA(button->GetSafeHwnd(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(caption.c_str()));
}

void CKV_NewsFeedCenterDlgView::ShowDropDown(bool show)
{
    // Only a request to show builds the drop-down.
    if (show)
        MakeDropDown();
    CKV_DropDownContainer* container = m_state->container.get();
    CKV_DropDownDialog* popup = container ? container->GetDropDownDialog() : nullptr;
    if (popup && !popup->IsWindowVisible())
        container->ShowDropDown(show);
}

HWND CKV_NewsFeedCenterDlgView::ShownDropDownWindow() const
{
    CKV_DropDownContainer* container = m_state->container.get();
    CKV_DropDownDialog* popup = container ? container->GetDropDownDialog() : nullptr;
    return popup && popup->GetSafeHwnd() && popup->IsWindowVisible() ? popup->GetSafeHwnd() : nullptr;
}

int CKV_NewsFeedCenterDlgView::GetItemCount()
{
    if (m_state->dialog)
        return m_state->dialog->GetItemCount();
    // After a failed attempt the count is 0, even though rows may still hold items.
    return m_state->made ? 0 : static_cast<int>(m_state->rows.size());
}

bool CKV_NewsFeedCenterDlgView::OnDropDownCommand(CKV_Sender*, int32_t value)
{
    // The view and its state may go while the listeners run: hold the state.
    const std::shared_ptr<State> state = m_state;
    // Remembered so that a dialog replaced or removed during the notification can be noticed
    // afterwards.
    CKV_NewsFeedCenterDlg* dialog = state->dialog;
    if (!dialog)
        return true;
    NewsViewEvent event;
    event.type = value;
    // A link event carries the caret item and the activated target, a delete event all selected
    // items; help and update go out with empty lists.
    if (value == NewsViewEvent::kLink) {
        if (INewsFeedItem* item = dialog->GetCaretItem())
            event.items.push_back(item);
        event.linkText = dialog->GetLastActivation().target;
    } else if (value == NewsViewEvent::kDelete) {
        for (INewsFeedItem* item = dialog->GetFirstSelectedItem(); item; item = dialog->GetNextSelectedItem())
            event.items.push_back(item);
    }
    // Ids are read while the item pointers are still valid, one per item and in the same order,
    // with 0 for a null item.
    for (INewsFeedItem* item : event.items)
        event.ids.push_back(item ? item->GetId() : 0);
    CKV_Sender sender(static_cast<INewsFeedView*>(this), 0);
    NotifyViewEvent(&sender, &event);
    // A listener confirms a delete by setting deleted to 1. Without that the rows stay as they
    // are.
    if (value != NewsViewEvent::kDelete || event.deleted != 1)
        return true;
    if (state->dialog != dialog)
        return false;
    // Only the items the collection still holds under the listed ids.
    for (int id : event.ids) {
        INewsFeedItem* item = m_lookup ? m_lookup->FindById(id) : nullptr;
        // The row goes only if the item found is marked deleted and is listed in this dialog, so
        // an item that was kept, or newly loaded under the same id, keeps its row.
        if (item && item->IsDeleted() && dialog->RowOf(item))
            dialog->RemoveItem(item);
    }
    if (!dialog->HasNews()) {
        // Cleared before Refresh, which would otherwise put the general name on the button instead
        // of an empty caption.
        state->hasItems = false;
        Refresh(true);
    }
    GetCurrentCategory();
    return false;
}

void CKV_NewsFeedCenterDlgView::OnDropDownShown(CKV_Sender*, UINT, POINT)
{
    // Opening the drop-down counts as having seen the news: this stays off for the life of the
    // state, so later refreshes show the general caption and a still icon.
    m_state->blinkEnabled = false;
    Refresh(false);
}

bool CKV_NewsFeedCenterDlgView::OnToolTipText(CKV_Sender* sender, UINT id, NMHDR* record, LRESULT* result)
{
    return NotifyToolTipText(sender, id, record, result);
}
