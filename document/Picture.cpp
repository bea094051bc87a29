#include "document/Picture.h"

#include <algorithm>

#include <cmath>
#include <numbers>
#include <unordered_set>
#include <vector>

#include "document/Action.h"
#include "document/ActnBackupDeformation.h"
#include "document/ActnPictureChanged.h"
#include "document/EffectHost.h"
#include "document/Layer.h"
#include "document/ModalSession.h"
#include "document/PicOp.h"
#include "document/Object.h"
#include "document/PictureRegistry.h"
#include "document/PixMapARGB32.h"
#include "document/Selection.h"
#include "document/SessionSrv.h"
#include "document/ShellServices.h"
#include "libs/GCL/GExceptions.h"
#include "libs/GCL/GResource.h"
#include "libs/GCL/GTmpWaitCursor.h"

namespace LW {

Picture::Picture(const GSize& size)
{
    selection = std::make_unique<Selection>(size);
    std::unique_ptr<Object> background = std::make_unique<Object>(GPoint(0, 0), size, this);
    background->SetName(LoadGStr(BackgroundNameStringId));
    layers.push_back(background.release());
    view.reset(CreatePictureView());
    id = PictureRegistry::Register(this);
}

Picture::Picture(const Picture& other)
    : fileName(other.fileName), modified(other.modified), format(other.format),
      xResolution(other.xResolution), yResolution(other.yResolution),
      undoOptions(other.undoOptions)
{
    Selection* copy = other.selection ? other.selection->Clone() : nullptr;
    if (!copy)
        throw GExNoMemory();
    selection.reset(copy);
    for (const Layer* layer : other.layers) {
        std::unique_ptr<Layer> clone(layer->Clone());
        if (!clone)
            throw GExNoMemory();
        clone->SetPicture(this);
        layers.push_back(clone.release());
    }
    view.reset(CreatePictureView());
    id = PictureRegistry::Register(this);
}

Picture::~Picture()
{
    // Every session goes, topmost first, discarding its work; nothing is notified any more.
    changeCallback.reset();
    activeCallback.reset();
    while (!sessions.empty()) {
        ModalSession* top = sessions.back();
        if (PictureAction* result = top->Finish(false, undoOptions.allowUndo))
            delete result;
        DropTopSession();
    }
    PictureRegistry::Unregister(id);
    view.reset();
    jpx.reset();
    tearingDown = true;
    // Layers go in index order; from here on the size queries answer 1 x 1.
    for (Layer*& layer : layers) {
        delete layer;
        layer = nullptr;
    }
    layers.clear();
    exifTags.reset();
    snapshot.reset();
    selection.reset();
}

void Picture::SetJpx(PictureSidecar* value)
{
    if (value == jpx.get())
        return;
    jpx.reset(value);
}

bool Picture::SetExifTags(ExifTags* tags, ExifTagsDeleter deleter)
{
    if (tags == exifTags.get())
        return true;
    if (tags && !deleter)
        return false;
    exifTags = std::unique_ptr<ExifTags, ExifTagsDeleter>(tags, deleter);
    return true;
}

Layer* Picture::GetLayer(int index) const
{
    if (index < 0 || index >= GetLayerCount())
        return nullptr;
    return layers[static_cast<std::size_t>(index)];
}

int Picture::IndexOf(const Layer* layer) const
{
    if (!layer)
        return 0;
    const auto it = std::find(layers.begin(), layers.end(), layer);
    return it == layers.end() ? -1 : static_cast<int>(it - layers.begin());
}

bool Picture::InsertLayer(Layer* layer, int index)
{
    // Index 0 would push the background off the bottom of the stack.
    if (!layer || index == 0)
        return false;
    layer->SetPicture(this);
    if (index > 0 && index <= GetLayerCount())
        layers.insert(layers.begin() + index, layer);
    else
        layers.push_back(layer);
    NotifyLayersChanged();
    return true;
}

bool Picture::RemoveLayerAt(int index, bool deleteIt)
{
    if (index <= 0 || index >= GetLayerCount())
        return false;
    if (index == GetActiveIndex())
        SetActiveIndex(0);
    Layer* layer = layers[static_cast<std::size_t>(index)];
    layers.erase(layers.begin() + index);
    if (deleteIt)
        delete layer;
    NotifyLayersChanged();
    return true;
}

bool Picture::RemoveLayerDirect(Layer* layer, bool deleteIt)
{
    return layer && RemoveLayerAt(IndexOf(layer), deleteIt);
}

bool Picture::ChangeLayerOrderDirect(int from, int to)
{
    const int n = GetLayerCount();
    if (from <= 0 || to <= 0 || from >= n || to >= n)
        return false;
    Layer* layer = layers[static_cast<std::size_t>(from)];
    layers.erase(layers.begin() + from);
    layers.insert(layers.begin() + to, layer);
    return true;
}

bool Picture::SetActiveIndex(int index)
{
    if (index < 0 || index >= GetLayerCount())
        return false;
    Layer* wanted = index > 0 ? layers[static_cast<std::size_t>(index)] : nullptr;
    if (wanted != activeObject) {
        activeObject = wanted;
        NotifyActiveChanged();
    }
    return true;
}

void Picture::NotifyActiveChanged()
{
    if (activeCallback)
        (*activeCallback)(this);
}

bool Picture::Flatten()
{
    SetActiveIndex(0);
    while (GetLayerCount() >= 2) {
        Layer* p = layers[1];
        if (p->IsVisible())
            GetBackground()->MergeLayer(*p);
        RemoveLayerDirect(p, true);
    }
    return true;
}

Layer* Picture::ObjectAt(const GPoint& p) const
{
    if (GetLayerCount() <= 1)
        return nullptr;
    for (int i = GetLayerCount() - 1; i >= 1; --i) {
        Layer* layer = layers[static_cast<std::size_t>(i)];
        if (!layer->IsVisible() || !layer->GetRect().Contains(p))
            continue;
        const GPoint at(p.x - layer->GetRect().left, p.y - layer->GetRect().top);
        const PixMapARGB32* map = layer->GetPixMap();
        if (map && map->GetAlpha(at) != 0)
            return layer;
    }
    if (activeObject && !GetBackground()->IsVisible())
        return activeObject;
    return nullptr;
}

int Picture::ObjectIndexAt(const GPoint& p) const
{
    const Layer* layer = ObjectAt(p);
    return layer ? IndexOf(layer) : 0;
}

std::vector<Layer*> Picture::GetObjectsAt(const GPoint& p) const
{
    std::vector<Layer*> found;
    for (int i = GetLayerCount() - 1; i >= 0; --i) {
        Layer* layer = layers[static_cast<std::size_t>(i)];
        if (layer->IsVisible() && layer->GetRect().Contains(p))
            found.push_back(layer);
    }
    return found;
}

GColor Picture::GetColorAt(const GPoint& p, bool backgroundOnly) const
{
    const Layer* layer = backgroundOnly ? nullptr : ObjectAt(p);
    if (!layer)
        layer = GetBackground();
    const GPoint at = layer->GetPosition();
    return layer->GetColorAt(GPoint(lwgeo::WrapSub(p.x, at.x), lwgeo::WrapSub(p.y, at.y)));
}

GColor Picture::GetAverageColor(const GRect& r, bool backgroundOnly) const
{
    const Layer* layer = backgroundOnly ? nullptr : ObjectAt(GPoint(r.left, r.top));
    if (!layer)
        layer = GetBackground();
    const GPoint at = layer->GetPosition();
    return layer->GetAverageColor(GRect(lwgeo::WrapSub(r.left, at.x), lwgeo::WrapSub(r.top, at.y),
                                        lwgeo::WrapSub(r.right, at.x), lwgeo::WrapSub(r.bottom, at.y)));
}

bool Picture::SnapshotSelection()
{
    if (snapshot || !selection)
        return false;
    Selection* copy = selection->Clone();
    if (!copy)
        return false;
    snapshot.reset(copy);
    return true;
}

void Picture::DropSelectionSnapshot()
{
    snapshot.reset();
}

namespace {

// The number after the prefix when the rest of the name is a non-empty run of digits that fits
// an int below the largest; -1 otherwise.
long long NumberAfter(const GString& name, const GString& prefix)
{
    const int n = prefix.GetLength();
    if (name.GetLength() <= n || name.Left(n) != prefix)
        return -1;
    // The prefix must occur only once (at the start).
    if (name.Find(prefix, n) >= 0)
        return -1;
    long long value = 0;
    for (int i = n; i < name.GetLength(); ++i) {
        const char c = name[i];
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
        if (value >= INT32_MAX)
            return -1;
    }
    return value;
}

} // namespace

GString Picture::MakeUniqueLayerName(const GString& base) const
{
    const GString prefix = base + " ";
    long long n = 1;
    // The numbers whose name is taken (written as a number is: without leading zeros), gathered in
    // the one pass over the layers, so that a picture of many layers costs that pass and not a
    // search of every layer for each number skipped.
    std::unordered_set<long long> taken;
    for (const Layer* layer : layers) {
        const long long k = NumberAfter(layer->GetName(), prefix);
        if (k < 0)
            continue;
        n = k + 1;
        if (layer->GetName() == prefix + GString(static_cast<int>(k)))
            taken.insert(k);
    }
    // Skip numbers whose name is already taken, so the name never repeats.
    while (taken.count(n) != 0 && n < INT32_MAX)
        ++n;
    return prefix + GString(static_cast<int>(n));
}

GSize Picture::GetSize() const
{
    if (tearingDown || layers.empty())
        return GSize(1, 1);
    return layers.front()->GetSize();
}

GRect Picture::GetBounds() const
{
    return layers.empty() ? GRect() : layers.front()->GetRect();
}

Selection* Picture::GetSelection(bool wantSnapshot) const
{
    return wantSnapshot ? snapshot.get() : selection.get();
}

bool Picture::HasSelection() const
{
    return selection && !selection->IsEmpty();
}

// --- change notifications

void Picture::NotifyChanged(PictureAction* action)
{
    if (changeCallback)
        (*changeCallback)(this, action);
}

void Picture::NotifyWholeChanged(bool sizeChanged)
{
    if (!changeCallback || tearingDown)
        return;
    ActnPictureChanged change(this, sizeChanged);
    NotifyChanged(&change);
}

// --- history

void Picture::Record(PictureActionVector& list, PictureAction* action)
{
    recordedSize[action] = action->GetMemorySize();
    list.push_back(action);
}

void Picture::DeleteAction(PictureAction* action)
{
    recordedSize.erase(action);
    delete action;
}

void Picture::DiscardList(PictureActionVector& list)
{
    for (const PictureAction* a : list)
        recordedSize.erase(a);
    list.Clear();
}

void Picture::DropTopSession()
{
    ModalSession* top = sessions.back();
    sessions.pop_back();
    DiscardList(top->GetUndoList());
    DiscardList(top->GetRedoList());
    if (PictureShell* shell = GetPictureShell())
        if (SessionSrv* srv = shell->GetSessionSrv())
            srv->Remove(top);
    top->End();
    delete top;
}

int Picture::GetStepCount() const
{
    std::size_t n = 0;
    for (const ModalSession* s : sessions)
        n += s->GetUndoList().size() + s->GetRedoList().size();
    return static_cast<int>(n);
}

std::int64_t Picture::GetByteCount() const
{
    std::int64_t total = 0;
    for (const auto& entry : recordedSize)
        total += entry.second;
    return total;
}

ModalSession* Picture::GetTopModalSession() const
{
    return sessions.empty() ? nullptr : sessions.back();
}

ModalSession* Picture::FindModalSession(std::uint8_t kind) const
{
    for (ModalSession* s : sessions)
        if (static_cast<std::uint8_t>(s->GetKind()) == kind)
            return s;
    return nullptr;
}

bool Picture::CanUndo() const
{
    const ModalSession* s = GetTopModalSession();
    return s && !s->GetUndoList().empty();
}

bool Picture::CanRedo() const
{
    const ModalSession* s = GetTopModalSession();
    return s && !s->GetRedoList().empty();
}

GString Picture::GetUndoName() const
{
    return CanUndo() ? GetTopModalSession()->GetUndoList().back()->GetName() : GString();
}

GString Picture::GetRedoName() const
{
    return CanRedo() ? GetTopModalSession()->GetRedoList().back()->GetName() : GString();
}

bool Picture::SetUndoOptions(const UndoOptions& options)
{
    undoOptions = options;
    TrimHistory();
    return true;
}

void Picture::TrimHistory()
{
    const auto undoSteps = [this] {
        int steps = 0;
        for (const ModalSession* s : sessions)
            steps += static_cast<int>(s->GetUndoList().size());
        return steps;
    };
    for (ModalSession* s : sessions) {
        PictureActionVector& list = s->GetUndoList();
        while (!list.empty()) {
            const bool stepsOver =
                undoOptions.limitSteps && GetStepCount() > undoOptions.maxSteps;
            // The newest steps stay whatever their size: a few large changes of a large picture
            // can still be taken back.
            const bool sizeOver = undoOptions.limitSize && undoSteps() > kMinKeptSteps &&
                                  GetByteCount() / 1048576 > std::int64_t(undoOptions.maxMegabytes);
            if (!stepsOver && !sizeOver)
                return;
            DeleteAction(list.TakeFirst());
            historyCut = true;
        }
    }
}

bool Picture::WrapDeformedAction(PictureAction*& action)
{
    if (!action)
        return false;
    if (!action->GetLayersChanges().AnyPixelsChanged())
        return true;
    auto wrapper = std::make_unique<ActnBackupDeformationBaseWrapper>(this, action);
    if (!wrapper->Init() || !wrapper->Toggle() || !wrapper->AppendWrapped())
        return false;
    action = wrapper.release();
    return true;
}

bool Picture::Do(PictureAction* action)
{
    GTmpWaitCursor wait;
    if (!action)
        return false;
    ModalSession* s = GetTopModalSession();
    if (!s || !action->Init()) {
        delete action;
        return false;
    }
    if (!undoOptions.allowUndo) {
        const bool ok = action->Apply(false);
        if (ok) {
            DiscardList(s->GetRedoList());
            modified = true;
            NotifyChanged(action);
            TrimHistory();
        }
        delete action;
        return ok;
    }
    if (!action->Toggle()) {
        delete action;
        return false;
    }
    if (!WrapDeformedAction(action)) {
        // The change is in the picture without a history entry: take it back, or, where that
        // fails, at least let the picture and its window know.
        if (!action->Toggle()) {
            modified = true;
            NotifyChanged(action);
        }
        delete action;
        return false;
    }
    Record(s->GetUndoList(), action);
    DiscardList(s->GetRedoList());
    modified = true;
    NotifyChanged(action);
    TrimHistory();
    return true;
}

bool Picture::Undo()
{
    GTmpWaitCursor wait;
    ModalSession* s = GetTopModalSession();
    if (!s || !undoOptions.allowUndo || s->GetUndoList().empty())
        return false;
    PictureAction* a = s->GetUndoList().TakeLast();
    if (!a->Toggle()) {
        // Still performed: it goes back where it came from.
        s->GetUndoList().push_back(a);
        return false;
    }
    modified = true;
    NotifyChanged(a);
    if (undoOptions.allowRedo)
        s->GetRedoList().push_back(a);
    else
        DeleteAction(a);
    TrimHistory();
    return true;
}

bool Picture::Redo()
{
    GTmpWaitCursor wait;
    ModalSession* s = GetTopModalSession();
    if (!s || !undoOptions.allowRedo || s->GetRedoList().empty())
        return false;
    PictureAction* a = s->GetRedoList().TakeLast();
    if (!a->Toggle()) {
        s->GetRedoList().push_back(a);
        return false;
    }
    s->GetUndoList().push_back(a);
    modified = true;
    NotifyChanged(a);
    TrimHistory();
    return true;
}

bool Picture::PushModalSession(ModalSession* session)
{
    if (!session)
        return false;
    if (!session->IsModal() ||
        FindModalSession(static_cast<std::uint8_t>(session->GetKind())) != nullptr) {
        delete session;
        return false;
    }
    session->SetPushedSize(GetWidth(), GetHeight());
    sessions.push_back(session);
    if (!session->Begin()) {
        sessions.pop_back();
        delete session;
        return false;
    }
    if (PictureShell* shell = GetPictureShell())
        if (SessionSrv* srv = shell->GetSessionSrv())
            srv->Add(session);
    return true;
}

bool Picture::PushDefaultModalSession()
{
    return PushModalSession(new DefaultModalSession(this));
}

bool Picture::CloseModalSession(std::uint8_t mode)
{
    // The bottom session lives as long as the picture: without it every change is refused.
    if (sessions.size() <= 1)
        return true;
    ModalSession* s = sessions.back();
    bool accept = false;
    if (mode == 0) {
        const GString question = s->GetName();
        if (question.IsEmpty()) {
            accept = true;
        } else {
            PictureShell* shell = GetPictureShell();
            const QuestionAnswer answer =
                shell ? shell->AskYesNoCancel(question) : QuestionAnswer::Cancel;
            if (answer == QuestionAnswer::Cancel)
                return false;
            accept = answer == QuestionAnswer::Yes;
        }
    } else {
        accept = mode == 1;
    }
    PictureAction* result = s->Finish(accept, undoOptions.allowUndo);
    if (accept)
        modified = true;
    // A cancel throws the session's steps away, but for those the session keeps: they move onto
    // the session below in their order (what they did stays done).
    std::vector<PictureAction*> kept;
    if (!accept) {
        while (PictureAction* action = s->GetUndoList().TakeFirst()) {
            if (s->KeepsOnCancel(*action))
                kept.push_back(action);
            else
                DeleteAction(action);
        }
    }
    const GSize pushed(s->GetPushedWidth(), s->GetPushedHeight());
    DropTopSession();
    ModalSession* below = GetTopModalSession();
    for (PictureAction* action : kept)
        Record(below->GetUndoList(), action);
    if (!kept.empty())
        DiscardList(below->GetRedoList());
    if (result) {
        if (!WrapDeformedAction(result)) {
            // The session is gone: take its result back out of the picture, or at least notify.
            if (!result->Toggle())
                modified = true;
            NotifyChanged(result);
            delete result;
        } else {
            Record(below->GetUndoList(), result);
            DiscardList(below->GetRedoList());
            NotifyChanged(result);
        }
    } else {
        AddDirtyRect(GetBounds());
        NotifyWholeChanged(GetSize() != pushed);
    }
    return true;
}

// --- painting record

bool Picture::PaintLine(const GPoint& from, const GPoint& to, BrushBase* brush, std::uint8_t lineType,
                        std::uint8_t mode)
{
    if (!brush)
        return false;
    // While an effect is being adjusted, paint strokes only go into a layer that paints the
    // effect; the selection brush (line types 2 and 3) always works.
    const bool selectionLine = lineType == 2 || lineType == 3;
    if (HostEffectSessionActive() && !selectionLine && GetCurrentLayer()->GetEffectPaintMode() == 0)
        return false;
    // Read before the segment is drawn: the segment may place the stroke's first dab.
    const bool restart = brush->IsStrokeReset();
    // The selection brush paints the selection, which lies in the background's (the picture's)
    // coordinates, whatever object is active.
    const int index = selectionLine ? 0 : GetActiveIndex();
    // A selection stroke keeps the selection from before its first segment, so the recorded
    // stroke can be undone whatever its combine mode (a "new" stroke took the copy itself before
    // it cleared the selection).
    if (selectionLine && brushStroke.empty() && !snapshot)
        SnapshotSelection();
    std::unique_ptr<PicOp> op(MakeDrawLineOp(this, index, mode, from, to, brush, lineType));
    if (!op || !op->Do())
        return false;
    if (brushStroke.empty())
        brushStroke.push_back(BrushStrokePoint(from, true));
    brushStroke.push_back(BrushStrokePoint(to, restart));
    return true;
}

// --- object factories

Object* Picture::NewObjectFromSelection()
{
    if (!HasSelection())
        return nullptr;
    const GRect r = selection->GetSelectionBounds();
    try {
        auto obj = std::make_unique<Object>(GPoint(r.left, r.top), r.Size(), this);
        PixMapARGB32* map = obj->GetPixMap();
        map->CopyRect(*GetBackground()->GetPixMap(), r, GPoint(0, 0));
        // The alpha channel carries the selection, soft edges included.
        map->GetChannel(3)->CopyRect(*selection, r, GPoint(0, 0));
        return obj.release();
    } catch (const GExNoMemory&) {
        return nullptr;
    }
}

Object* Picture::NewObjectFromLayer(int index)
{
    try {
        if (index == 0) {
            auto obj = std::make_unique<Object>(GPoint(0, 0), GetSize(), this);
            obj->CopyPixels(*GetBackground());
            return obj.release();
        }
        const auto* source = dynamic_cast<const Object*>(GetObject(index));
        if (!source)
            return nullptr;
        auto obj = std::make_unique<Object>(*source);
        obj->SetPicture(this);
        // Moved 10 pixels towards the picture's centre on each axis, the quad along.
        const GPoint p = obj->GetPosition();
        const int x = GetWidth() / 2 < p.x ? lwgeo::WrapSub(p.x, 10) : lwgeo::WrapAdd(p.x, 10);
        const int y = GetHeight() / 2 < p.y ? lwgeo::WrapSub(p.y, 10) : lwgeo::WrapAdd(p.y, 10);
        obj->SetPosition(GPoint(x, y), true);
        obj->SetVisible(true);
        return obj.release();
    } catch (const GExNoMemory&) {
        return nullptr;
    }
}

Object* Picture::CreateShadowObject(const Layer* source, int distance, int angle, int transparency,
                                    int colour, int softness)
{
    GTmpWaitCursor wait;
    const auto* sourceObject = dynamic_cast<const Object*>(source);
    if (!sourceObject)
        return nullptr;
    try {
        // A plain object even when the source is a text layer: the shadow holds pixels only.
        auto obj = std::make_unique<Object>(*sourceObject);
        obj->SetPicture(source->GetPicture());
        obj->SetName(source->GetName() + " (" + LoadGStr(ShadowNameStringId) + ")");
        // A one-colour silhouette: the colour everywhere, the source's alpha channel over it.
        GColor fill;
        fill.SetColorRef(0xFF000000u | (static_cast<std::uint32_t>(colour) & 0x00FFFFFFu));
        PixMapARGB32* map = obj->GetPixMap();
        map->FillRect(GRect(0, 0, map->GetWidth(), map->GetHeight()), fill);
        PixMapARGB32* sourceMap = source->GetPixMap();
        map->GetChannel(3)->CopyRect(*sourceMap->GetChannel(3),
                                     GRect(0, 0, sourceMap->GetWidth(), sourceMap->GetHeight()),
                                     GPoint(0, 0));
        obj->SetMixOp(0);
        obj->SetMixTransp(transparency);
        // The soft border grows the object by m on every side; a softening that fails would
        // leave an object placed for a border it does not have.
        const int m = Object::GetSoftBorder(softness);
        if (!obj->AddSoftBorder(softness))
            return nullptr;
        const double a = angle * std::numbers::pi / 180.0;
        const std::int64_t dx = -static_cast<std::int64_t>(std::trunc(distance * std::cos(a))) - m;
        const std::int64_t dy = static_cast<std::int64_t>(std::trunc(distance * std::sin(a))) - m;
        const GPoint p = source->GetPosition();
        obj->SetPosition(GPoint(lwgeo::WrapAdd(p.x, static_cast<std::int32_t>(dx)),
                                lwgeo::WrapAdd(p.y, static_cast<std::int32_t>(dy))),
                         true);
        obj->SetVisible(true);
        return obj.release();
    } catch (const GExNoMemory&) {
        return nullptr;
    }
}

} // namespace LW
