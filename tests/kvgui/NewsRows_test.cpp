// The news-centre dialog's rows: the markup of a news row and of the placeholder, item texts that
// stay text, a body that does not parse, the row's date text and the current row after a delete.
#include "KVDesignerTest.h"

#include "kvgui/News/KVMarkupFormatter.h"
#include "kvgui/News/KVNewsFeedCenterDlg.h"

#include <ctime>

namespace {

// The texts of the runs of a built row, in order, joined by "|", with "*" before bold runs.
void NewsRowRuns(const SharedRef<IGraphicalEntity>& entity, std::string* out)
{
    if (!entity)
        return;
    if (auto* run = dynamic_cast<SimpleString*>(entity.get())) {
        EntityFormat format;
        run->GetFormat(&format);
        if (!run->Text().empty() && run->Text() != " ")
            *out += std::string(format.weight >= 700 ? "*" : "") + run->Text() + "|";
    }
    if (auto* link = dynamic_cast<HyperLink*>(entity.get()))
        *out += "->" + link->GetNavigateURL() + "|";
    for (int i = 0; i < entity->GetChildCount(); ++i) {
        SharedRef<IGraphicalEntity> child;
        entity->GetChild(&child, &i);
        NewsRowRuns(child, out);
    }
}

class NewsRows : public kvtest::ControlTest {
protected:
    std::string Runs(const CKV_NewsFeedItem& item, bool withBody = true)
    {
        HDC dc = ::CreateCompatibleDC(nullptr);
        const SharedRef<IGraphicalEntity> tree =
            BuildNewsRowMarkup(dc, NewsRowMarkup(item, "Link", withBody), RECT{0, 0, 343, 62});
        ::DeleteDC(dc);
        if (!tree)
            return "(no tree)";
        std::string runs;
        NewsRowRuns(tree, &runs);
        return runs;
    }
};

TEST_F(NewsRows, ItemTextsStayTextAndTheBodyStaysMarkup)
{
    // Link kinds: 1 an address, 2 a command, 0 none.
    struct Case {
        const char* title;
        const char* description;
        int linkKind;
        const char* target;
        const char* body;
        bool read;
        const char* runs;
    } cases[] = {
        {"Plain", "d", 1, "https://a.invalid/", "", false, "*Plain|d|Link|->https://a.invalid/|"},
        {"Plain", "d", 1, "https://a.invalid/", "", true, "Plain|d|Link|->https://a.invalid/|"},
        {"<b>x</b>", "<hyperlink NavigateURL=\"z\"/>", 2, "a\"b<c>", "", false,
         "*<b>x</b>|<hyperlink|NavigateURL=\"z\"/>|Link|->a\"b<c>|"},
        {"A & B", "d", 2, "t", "", false, "*A|*&|*B|d|Link|->t|"},
        {"T", "d", 2, "t", "<textblock>body <bold>bold</bold></textblock>", false, "*T|body|*bold|"},
        {"T", "d", 2, "t", "<textblock>never closed", false, "(no tree)"},
        {"Ctl\x01\x1f", "d\xEE\x80\x80", 2, "t", "", false, "*Ctl|d|Link|->t|"},
        // A link only where a click leads somewhere.
        {"None", "d", 0, "https://a.invalid/", "", true, "None|d|"},
        {"Empty", "d", 1, "", "", true, "Empty|d|"},
        {"File", "d", 1, "file:///etc/passwd", "", true, "File|d|"},
        {"Blank", "d", 1, "https://a.invalid/a b", "", true, "Blank|d|"},
        {"Scheme only", "d", 1, "https://", "", true, "Scheme|only|d|"},
        {"No command", "d", 2, "", "", true, "No|command|d|"},
        {"Mail", "d", 1, "MAILTO:a@b.invalid", "", true, "Mail|d|Link|->MAILTO:a@b.invalid|"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.title) + " / " + c.body);
        CKV_NewsFeedItem item;
        item.SetTitle(c.title);
        item.SetDescription(c.description);
        item.SetLinkKind(c.linkKind);
        item.SetLinkTarget(c.target);
        item.SetBody(c.body);
        item.SetRead(c.read);
        EXPECT_EQ(Runs(item), c.runs);
    }
    // A body that does not parse: the row without it still has the title and the link.
    CKV_NewsFeedItem broken;
    broken.SetTitle("T");
    broken.SetDescription("d");
    broken.SetLinkKind(2);
    broken.SetLinkTarget("t");
    broken.SetBody("<textblock>never closed");
    EXPECT_EQ(Runs(broken, false), "*T|d|Link|->t|");
    EXPECT_EQ(NewsPlaceholderMarkup("a<b"), "<textblock fontsize=\"15\" fontfamily=\"Oskiv Corpid\">a\xEE\x80\x80"
                                            "b</textblock>");
}

// The dialog made from a template in memory with the list's control (1008) and its list created as
// the designer does for it.
class NewsCentreDialogRows : public kvtest::ControlTest {
protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        settings.controlIds[NewsControlSettings::kItemList] = 1008;
        settings.emptyListText = "none";
        settings.linkLabel = "Link";
        dialog = std::make_unique<CKV_NewsFeedCenterDlg>(&settings);
        lwplatform::DialogDescription d;
        d.style = WS_POPUP | WS_VISIBLE;
        d.cx = 300;
        d.cy = 120;
        lwplatform::DialogItemDescription list;
        list.className = "Static";
        list.id = 1008;
        list.style = WS_CHILD;
        list.x = 10;
        list.y = 10;
        list.cx = 240;
        list.cy = 60;
        d.items = {list};
        bytes = lwplatform::BuildDialogTemplate(d);
        ASSERT_TRUE(dialog->CreateIndirect(bytes.data(), nullptr));
        CKV_Sender sender(dialog.get());
        int unused = 0, id = 1008;
        dialog->NotifyEvent6(&sender, "IDC_NFC_KVTLC_ITEMLIST", "", 0, 0, 0, 0, 1, &unused, &id, nullptr);
        ASSERT_NE(dialog->GetList().GetView(), nullptr);
        for (int i = 0; i < 3; ++i) {
            items[i].SetId(i + 1);
            const KVNewsTime start = 1078488000 + i * 86400; // 2004-03-05 12:00 UTC and the days after
            items[i].SetStartTime(&start);
        }
    }
    void TearDown() override
    {
        dialog.reset();
        ControlTest::TearDown();
    }
    std::string RowText(int index)
    {
        CKV_KVTLCViewItem* row = dialog->GetList().GetRowAt(index);
        return row ? std::string(static_cast<const char*>(row->text)) : "(none)";
    }

    NewsControlSettings settings;
    std::unique_ptr<CKV_NewsFeedCenterDlg> dialog;
    std::vector<BYTE> bytes;
    CKV_NewsFeedItem items[3];
};

TEST_F(NewsCentreDialogRows, DateTextsPlaceholderAndTheRowAfterADelete)
{
    dialog->Finish();
    EXPECT_EQ(dialog->GetItemCount(), 0) << "the placeholder counts no item";
    EXPECT_EQ(dialog->GetList().GetCount(), 1);
    for (CKV_NewsFeedItem& item : items)
        EXPECT_TRUE(dialog->AddItem(&item));
    dialog->Finish();
    EXPECT_EQ(dialog->GetItemCount(), 3);
    EXPECT_EQ(RowText(0), "5.3.2004");
    EXPECT_EQ(RowText(2), "7.3.2004");
    EXPECT_EQ(dialog->GetCaretItem(), &items[0]);

    // Deleting the current row selects the next; deleting the last selects the one before.
    dialog->RemoveItem(&items[0]);
    EXPECT_EQ(dialog->GetCaretItem(), &items[1]);
    dialog->Navigate(3);
    EXPECT_EQ(dialog->GetCaretItem(), &items[2]);
    dialog->RemoveItem(&items[2]);
    EXPECT_EQ(dialog->GetCaretItem(), &items[1]);
    dialog->RemoveItem(&items[1]);
    EXPECT_FALSE(dialog->HasNews());
    dialog->Finish();
    EXPECT_EQ(dialog->GetItemCount(), 0);
    EXPECT_EQ(dialog->GetList().GetCount(), 1) << "the placeholder row is back";
}

} // namespace
