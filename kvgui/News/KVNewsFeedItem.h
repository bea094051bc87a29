// The news items of the last update and the collection that owns them.
//
// An item keeps the texts of one service message, its id, category, link kind, validity period
// and the user's read (0x1) and deleted (0x2) marks. Times are 64-bit calendar times (seconds
// since 1970, UTC), so that dates after 2038 keep their order. The collection is a handle to a
// shared body: copies of the handle share the items and the iteration cursor.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using KVNewsTime = int64_t;

class INewsFeedItem {
public:
    virtual ~INewsFeedItem() = default;
    virtual void SetTitle(const std::string& title) = 0;
    virtual std::string GetTitle() const = 0;
    virtual void SetButtonText(const std::string& text) = 0;
    virtual std::string GetButtonText() const = 0;
    virtual void SetBody(const std::string& body) = 0;
    virtual std::string GetBody() const = 0;
    virtual void SetId(int id) = 0;
    virtual int GetId() const = 0;
    virtual void SetDescription(const std::string& description) = 0;
    virtual std::string GetDescription() const = 0;
    virtual void SetLinkTarget(const std::string& target) = 0;
    virtual std::string GetLinkTarget() const = 0;
    virtual void SetCategory(int category) = 0;
    virtual int GetCategory() const = 0;
    virtual void SetLinkKind(int kind) = 0;
    virtual int GetLinkKind() const = 0;
    virtual void SetStartTime(const KVNewsTime* time) = 0;
    virtual KVNewsTime* GetStartTime(KVNewsTime* out) const = 0;
    virtual void SetEndTime(const KVNewsTime* time) = 0;
    virtual KVNewsTime* GetEndTime(KVNewsTime* out) const = 0;
    virtual void SetRead(bool read) = 0;
    virtual bool IsRead() const = 0;
    virtual void SetDeleted(bool deleted) = 0;
    virtual bool IsDeleted() const = 0;
    virtual void SetState(const uint32_t* state) = 0;
    virtual uint32_t GetState() const = 0;
};

class CKV_NewsFeedItem : public INewsFeedItem {
public:
    static constexpr uint32_t kRead = 0x1;
    static constexpr uint32_t kDeleted = 0x2;

    void SetTitle(const std::string& title) override { m_title = title; }
    std::string GetTitle() const override { return m_title; }
    void SetButtonText(const std::string& text) override { m_buttonText = text; }
    std::string GetButtonText() const override { return m_buttonText; }
    void SetBody(const std::string& body) override { m_body = body; }
    std::string GetBody() const override { return m_body; }
    void SetId(int id) override { m_id = id; }
    int GetId() const override { return m_id; }
    void SetDescription(const std::string& description) override { m_description = description; }
    std::string GetDescription() const override { return m_description; }
    void SetLinkTarget(const std::string& target) override { m_linkTarget = target; }
    std::string GetLinkTarget() const override { return m_linkTarget; }
    void SetCategory(int category) override { m_category = category; }
    int GetCategory() const override { return m_category; }
    void SetLinkKind(int kind) override { m_linkKind = kind; }
    int GetLinkKind() const override { return m_linkKind; }
    void SetStartTime(const KVNewsTime* time) override;
    KVNewsTime* GetStartTime(KVNewsTime* out) const override;
    void SetEndTime(const KVNewsTime* time) override;
    KVNewsTime* GetEndTime(KVNewsTime* out) const override;
    void SetRead(bool read) override { SetBit(kRead, read); }
    bool IsRead() const override { return (m_state & kRead) != 0; }
    void SetDeleted(bool deleted) override { SetBit(kDeleted, deleted); }
    bool IsDeleted() const override { return (m_state & kDeleted) != 0; }
    void SetState(const uint32_t* state) override;
    uint32_t GetState() const override { return m_state; }

private:
    void SetBit(uint32_t bit, bool on) { m_state = on ? (m_state | bit) : (m_state & ~bit); }

    std::string m_title;
    std::string m_buttonText;
    std::string m_body;
    std::string m_description;
    std::string m_linkTarget;
    int m_category = 0;
    int m_linkKind = 0;
    int m_id = 0;
    KVNewsTime m_startTime = 0;
    KVNewsTime m_endTime = 0;
    uint32_t m_state = 0;
};

class INewsFeedItemsCollection {
public:
    virtual ~INewsFeedItemsCollection() = default;
    virtual bool Add(INewsFeedItem* item) = 0;
    virtual INewsFeedItem* GetAt(unsigned index) const = 0;
    virtual INewsFeedItem* FindById(int id) const = 0;
    virtual bool GetFirst(INewsFeedItem** out) = 0;
    virtual bool GetNext(INewsFeedItem** out) = 0;
    virtual int GetCount() const = 0;
    virtual void RemoveAll() = 0;
    virtual void Sort(const int* mode) = 0;
    virtual bool MarkFirstUnreadRead(INewsFeedItem* unused, const int* category) = 0;
    virtual INewsFeedItem* FindFirstUnread(const int* category) const = 0;
};

// True for a link text the desktop may open: "http://", "https://" or "mailto:" (letters in any
// case) followed by at least one character, with no blank or control character anywhere.
bool IsNewsOpenableAddress(const std::string& text);
// True when a click on the item's link leads somewhere: its link kind is an address (1) that the
// desktop may open, or a command (2) with a text. An item without one shows no link.
bool NewsItemHasLinkTarget(const INewsFeedItem& item);

class CKV_NewsFeedItemsCollection : public INewsFeedItemsCollection {
public:
    // Sort modes: by title; by start time, latest first, then higher category first; any other
    // value sorts by start time alone.
    static constexpr int kSortByTitle = 2;
    static constexpr int kSortByDateAndCategory = 3;

    CKV_NewsFeedItemsCollection();
    // Copies share the body: the items and the cursor.
    CKV_NewsFeedItemsCollection(const CKV_NewsFeedItemsCollection& other) = default;
    CKV_NewsFeedItemsCollection& operator=(const CKV_NewsFeedItemsCollection& other) = default;
    ~CKV_NewsFeedItemsCollection() override = default;

    bool Add(INewsFeedItem* item) override;
    INewsFeedItem* GetAt(unsigned index) const override;
    INewsFeedItem* FindById(int id) const override;
    bool GetFirst(INewsFeedItem** out) override;
    bool GetNext(INewsFeedItem** out) override;
    int GetCount() const override;
    void RemoveAll() override;
    void Sort(const int* mode) override;
    bool MarkFirstUnreadRead(INewsFeedItem* unused, const int* category) override;
    INewsFeedItem* FindFirstUnread(const int* category) const override;

private:
    struct Body {
        ~Body();
        std::vector<INewsFeedItem*> items;
        int32_t cursor = 0;
    };
    std::shared_ptr<Body> m_body;
};
