// The class library's base classes: TObject, TComponent with its owner list, the string lists and
// the notification event.
#pragma once

#include "platform/vcl/AnsiString.h"

#include <atomic>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

class TObject;

// An event handler taking the sender (empty when unassigned).
using TNotifyEvent = std::function<void(TObject* sender)>;

class TObject {
public:
    TObject() = default;
    virtual ~TObject();
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;

    // The class name as the class library reports it ("TForm", "TMemo" …).
    virtual AnsiString ClassName() const { return "TObject"; }
};

// A component owns the components created with it as owner and deletes them when it is deleted;
// a component deleted first leaves its owner's list.
class TComponent : public TObject {
public:
    explicit TComponent(TComponent* owner);
    ~TComponent() override;
    AnsiString ClassName() const override { return "TComponent"; }

    TComponent* Owner() const { return m_owner; }
    int ComponentCount() const { return static_cast<int>(m_components.size()); }
    // The owned component at an index (null out of range), in the order of creation.
    TComponent* Components(int index) const;
    int ComponentIndex() const;
    // The owned component of that name (case-insensitive), or null.
    TComponent* FindComponent(const AnsiString& name) const;

    const AnsiString& Name() const { return m_name; }
    void SetName(const AnsiString& name) { m_name = name; }
    int Tag() const { return m_tag; }
    void SetTag(int tag) { m_tag = tag; }

    // Moves the component to another owner's list (or to none).
    void InsertComponent(TComponent* component);
    void RemoveComponent(TComponent* component);

    // True while the destructor runs (controls then skip work meant for live objects).
    bool Destroying() const { return m_destroying; }

protected:
    void MarkDestroying() { m_destroying = true; }

private:
    TComponent* m_owner = nullptr;
    std::vector<TComponent*> m_components;
    AnsiString m_name;
    int m_tag = 0;
    bool m_destroying = false;
};

// A list of strings. Derived classes store the strings (TStringList) or show them (a memo's lines).
class TStrings : public TObject {
public:
    AnsiString ClassName() const override { return "TStrings"; }

    virtual int Count() const = 0;
    // The string at an index; empty out of range.
    virtual AnsiString Get(int index) const = 0;
    virtual void Put(int index, const AnsiString& text);
    virtual void Insert(int index, const AnsiString& text) = 0;
    virtual void Delete(int index) = 0;
    virtual void Clear() = 0;

    AnsiString Strings(int index) const { return Get(index); }
    AnsiString operator[](int index) const { return Get(index); }
    // Appends and returns the new index.
    virtual int Add(const AnsiString& text);
    void AddStrings(const TStrings& other);
    void Assign(const TStrings& other);
    // Index of the first string equal to text (case-insensitive), -1 when none.
    int IndexOf(const AnsiString& text) const;
    // All strings, each followed by "\r\n".
    AnsiString Text() const;
    // Replaces the list by the lines of text (split at "\r\n", "\n" or "\r").
    void SetText(const AnsiString& text);
    // The items separated by commas; an item that is empty or holds a blank, a comma, a quote or a
    // control character is written in double quotes with its quotes doubled.
    AnsiString CommaText() const;
    // Replaces the list by the items of text: a quoted item is unquoted (a missing closing quote
    // ends it at the text's end); outside quotes commas, blanks and control characters separate.
    void SetCommaText(const AnsiString& text);
    // The lines of the file (Windows-form name), bytes as they are: EFOpenError when it cannot be
    // opened, EReadError when reading fails.
    void LoadFromFile(const AnsiString& fileName);
    // Writes Text() to the file, replacing it: EFCreateError when it cannot be created,
    // EWriteError when writing fails.
    void SaveToFile(const AnsiString& fileName) const;

    // Between BeginUpdate and the matching EndUpdate a displaying list may defer its redraw.
    void BeginUpdate();
    void EndUpdate();
    int UpdateCount() const { return m_updateCount; }

protected:
    virtual void SetUpdateState(bool updating) { (void)updating; }

private:
    int m_updateCount = 0;
};

// The string lists' file errors: a file that cannot be opened for reading, or created for
// writing, and a read or write that fails on the way.
class EStreamError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
class EFOpenError : public EStreamError {
public:
    using EStreamError::EStreamError;
};
class EFCreateError : public EStreamError {
public:
    using EStreamError::EStreamError;
};
class EReadError : public EStreamError {
public:
    using EStreamError::EStreamError;
};
class EWriteError : public EStreamError {
public:
    using EStreamError::EStreamError;
};

class TStringList : public TStrings {
public:
    AnsiString ClassName() const override { return "TStringList"; }

    int Count() const override { return static_cast<int>(m_items.size()); }
    AnsiString Get(int index) const override;
    void Put(int index, const AnsiString& text) override;
    void Insert(int index, const AnsiString& text) override;
    void Delete(int index) override;
    void Clear() override;

    // After each change, or once when the outermost EndUpdate ends a batch (SetText, AddStrings).
    TNotifyEvent OnChange;

protected:
    void SetUpdateState(bool updating) override;

private:
    void Changed();
    std::vector<AnsiString> m_items;
};

enum TThreadPriority { tpIdle, tpLowest, tpLower, tpNormal, tpHigher, tpHighest, tpTimeCritical };

// A worker thread over std::thread, made on the GUI thread. Execute runs on the worker; when it
// returns, OnTerminate runs on the GUI thread through the window system's queue, and then a
// FreeOnTerminate thread deletes itself. The destructor terminates the thread and waits for it
// (never detaches). Priority is stored only. A thread made running starts when the GUI thread next
// reads its queue (or at Start), once the derived object is complete.
class TThread : public TObject {
public:
    explicit TThread(bool createSuspended);
    ~TThread() override;
    AnsiString ClassName() const override { return "TThread"; }

    // Starts a suspended thread (once).
    void Start();
    void Resume() { Start(); }
    // Asks Execute to end (it checks Terminated).
    void Terminate() { m_terminated = true; }
    bool Terminated() const { return m_terminated; }
    // Waits until Execute has returned; answers ReturnValue.
    int WaitFor();
    bool Finished() const { return m_finished; }
    bool Suspended() const { return !m_started; }

    bool FreeOnTerminate() const { return m_freeOnTerminate; }
    void SetFreeOnTerminate(bool value) { m_freeOnTerminate = value; }
    TThreadPriority Priority() const { return m_priority; }
    void SetPriority(TThreadPriority priority) { m_priority = priority; }

    TNotifyEvent OnTerminate;

protected:
    virtual void Execute() = 0;
    int ReturnValue() const { return m_returnValue; }
    void SetReturnValue(int value) { m_returnValue = value; }

private:
    friend struct TThreadSignal;
    void Run();
    void Ended();

    struct State;
    std::unique_ptr<State> m_state;
    std::atomic<bool> m_terminated{false};
    std::atomic<bool> m_finished{false};
    bool m_started = false;
    bool m_freeOnTerminate = false;
    TThreadPriority m_priority = tpNormal;
    int m_returnValue = 0;
};
