/*
 * Performs, reverts and repeats picture changes through one call, Toggle, which reads the applied
 * flag to pick the direction and flips it only on success. A single op is either calculated back
 * or swapped with a backup in a temporary stream. A compound passes the call on to its children,
 * and a backup action swaps saved states for a change made beforehand. Compound and backup actions
 * refuse to toggle until Init has succeeded.
 */
#include "document/Action.h"

#include <exception>

#include "document/PicOp.h"
#include "libs/GCL/GTmpFileStream.h"

namespace LW {

namespace {

// A new temporary stream, null when none can be made or it is not usable.
std::unique_ptr<GTmpFileStream> NewTempStream()
{
    try {
        auto stream = std::make_unique<GTmpFileStream>();
        if (!stream->IsOk())
            return nullptr;
        return stream;
    } catch (const std::exception&) {
        return nullptr;
    }
}

} // namespace

// Adds the position to the bytes left, so the stream need not be moved: at position 30 with 70
// left the size is 100.
std::int64_t StreamFileSize(const GTmpFileStream* stream)
{
    if (!stream)
        return 0;
    const std::int64_t left = stream->BytesLeft();
    return static_cast<std::int64_t>(stream->Tell()) + (left > 0 ? left : 0);
}

// --- PictureActionVector

void PictureActionVector::Clear()
{
    // Detach first so an action's destructor never sees a half-cleared list.
    std::vector<PictureAction*> doomed(begin(), end());
    clear();
    for (auto it = doomed.rbegin(); it != doomed.rend(); ++it)
        delete *it;
}

PictureAction* PictureActionVector::TakeLast()
{
    if (empty())
        return nullptr;
    PictureAction* a = back();
    pop_back();
    return a;
}

PictureAction* PictureActionVector::TakeFirst()
{
    if (empty())
        return nullptr;
    PictureAction* a = front();
    erase(begin());
    return a;
}

// --- PicOpAction

PicOpAction::PicOpAction(PicOp* op) : PictureAction(op ? op->GetPicture() : nullptr), op(op) {}

// Defined here because destroying the unique_ptr members needs the full types of PicOp and
// GTmpFileStream, which the header only declares.
PicOpAction::~PicOpAction() = default;

bool PicOpAction::Apply(bool reverse)
{
    if (!op)
        return false;
    return reverse ? op->Undo() : op->Do();
}

bool PicOpAction::Toggle()
{
    if (!op)
        return false;
    // An op that can be calculated back needs no stream: Do runs while applied is false, Undo
    // while it is true.
    if (op->IsCalcReversible()) {
        const bool ok = Apply(applied);
        if (ok)
            applied = !applied;
        return ok;
    }
    // On the first toggle the backup has to be taken before Do changes the picture.
    if (!backup) {
        backup = NewTempStream();
        if (!backup)
            return false;
        if (!op->SaveBackup(*backup) || !backup->Flush() || !op->Do())
            return false;
        applied = !applied;
        return true;
    }
    // Later toggles swap states instead of running the op again. If Do took the picture from A to
    // B, the second toggle saves B and restores A, and the third saves A and restores B.
    std::unique_ptr<GTmpFileStream> fresh = NewTempStream();
    if (!fresh)
        return false;
    if (!op->SaveBackup(*fresh) || !fresh->Flush() || !backup->Seek(0, 0) ||
        !op->RestoreBackup(*backup))
        return false; // the new stream's file goes with it
    // The old backup is given up only after it has been restored.
    backup = std::move(fresh);
    applied = !applied;
    return true;
}

bool PicOpAction::ChangesPictureSize() const
{
    return op && op->GetTarget() == TargetPicture && op->SizeMayChange();
}

OperationTargetRects PicOpAction::GetChangedRects() const
{
    OperationTargetRects rects;
    if (op)
        rects.Unite(op->GetTarget(), op->GetRect());
    return rects;
}

LayersChanges PicOpAction::GetLayersChanges() const
{
    LayersChanges changes;
    if (op)
        changes.Unite(op->GetLayerIndex(), LayerChanges(op->GetRect(), op->BacksUpPixels()));
    return changes;
}

bool PicOpAction::ChangesEffectMask() const
{
    return op && op->BacksUpMaskChannel();
}

std::int64_t PicOpAction::GetMemorySize() const
{
    return StreamFileSize(backup.get());
}

// --- CompoundPictureAction

bool CompoundPictureAction::Init()
{
    if (built)
        return true;
    bool ok = Build();
    if (ok) {
        // The children are initialised together before one of them is toggled, so a child's Init
        // sees the picture without its siblings' changes.
        for (PictureAction* child : children) {
            if (!child || !child->Init())
                ok = false;
        }
    }
    if (!ok) {
        children.Clear();
        return false;
    }
    built = true;
    return true;
}

bool CompoundPictureAction::Toggle()
{
    if (!built)
        return false;
    const int n = GetChildCount();
    if (!applied) {
        for (int k = 0; k < n; ++k) {
            if (children[static_cast<std::size_t>(k)]->Toggle())
                continue;
            // Child k failed and is not toggled again; those before it are taken back in falling
            // order. If child 2 fails, 1 and then 0 are reverted. The rollback ends at the first
            // child that refuses.
            for (int j = k - 1; j >= 0; --j)
                if (!children[static_cast<std::size_t>(j)]->Toggle())
                    break;
            return false;
        }
    } else {
        for (int k = n - 1; k >= 0; --k) {
            if (children[static_cast<std::size_t>(k)]->Toggle())
                continue;
            // While reverting, the children already reverted lie above k. With four children and a
            // failure at 1, 2 and then 3 are performed again, and applied stays true.
            for (int j = k + 1; j < n; ++j)
                if (!children[static_cast<std::size_t>(j)]->Toggle())
                    break;
            return false;
        }
    }
    applied = !applied;
    return true;
}

bool CompoundPictureAction::Apply(bool reverse)
{
    if (!built)
        return false;
    const int n = GetChildCount();
    for (int i = 0; i < n; ++i) {
        // Backward the index is mirrored: with three children, i = 0, 1, 2 visits 2, 1, 0.
        PictureAction* child = children[static_cast<std::size_t>(reverse ? n - 1 - i : i)];
        if (!child->Apply(reverse))
            return false;
    }
    return true;
}

OperationTargetRects CompoundPictureAction::GetChangedRects() const
{
    OperationTargetRects rects;
    for (const PictureAction* child : children)
        rects.MergeChild(child->GetChangedRects());
    return rects;
}

LayersChanges CompoundPictureAction::GetLayersChanges() const
{
    LayersChanges changes;
    for (const PictureAction* child : children)
        changes.MergeChild(child->GetLayersChanges());
    return changes;
}

bool CompoundPictureAction::ChangesPictureSize() const
{
    if (!built)
        return false;
    for (const PictureAction* child : children)
        if (child->ChangesPictureSize())
            return true;
    return false;
}

bool CompoundPictureAction::ChangesEffectMask() const
{
    if (!built)
        return false;
    for (const PictureAction* child : children)
        if (child->ChangesEffectMask())
            return true;
    return false;
}

std::int64_t CompoundPictureAction::GetMemorySize() const
{
    std::int64_t total = 0;
    for (const PictureAction* child : children)
        total += child->GetMemorySize();
    return total;
}

bool CompoundPictureAction::AddAction(PictureAction* action)
{
    // Refusing null lets a Build chain its steps with && and fail at the first one that has
    // nothing to add.
    if (!action)
        return false;
    children.push_back(action);
    return true;
}

bool CompoundPictureAction::AddPicOp(PicOp* op)
{
    if (!op)
        return false;
    return AddAction(new PicOpAction(op));
}

// --- BackupPictureAction

BackupPictureAction::BackupPictureAction(Picture* picture) : PictureAction(picture) {}

BackupPictureAction::~BackupPictureAction() = default;

bool BackupPictureAction::Init()
{
    if (built)
        return true;
    bool ok;
    // An adopted stream belongs to state from here on and is deleted with it.
    if (GTmpFileStream* stored = GetStoredBackup()) {
        state.reset(stored);
        ok = true;
    } else {
        state = NewTempStream();
        ok = state && SaveInitialState(*state);
    }
    if (ok) {
        built = true;
        // The change is already in the picture, so the flag goes from false to true and the first
        // Toggle reverts it.
        applied = !applied;
    }
    return ok;
}

bool BackupPictureAction::Toggle()
{
    if (!built || !state)
        return false;
    std::unique_ptr<GTmpFileStream> fresh = NewTempStream();
    if (!fresh)
        return false;
    // The current state must be saved before RestoreState overwrites it, and the old stream is
    // rewound so that it is read from its start.
    if (!SaveCurrentState(*fresh) || !state->Seek(0, 0) || !RestoreState(*state))
        return false;
    state = std::move(fresh);
    applied = !applied;
    return true;
}

std::int64_t BackupPictureAction::GetMemorySize() const
{
    return StreamFileSize(state.get());
}

} // namespace LW
