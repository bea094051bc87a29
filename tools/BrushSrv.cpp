#include "tools/BrushSrv.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "libs/GCL/GFileStream.h"
#include "libs/GCL/GResource.h"
#include "libs/GCL/GSaveFile.h"
#include "libs/GCL/GStoreFile.h"
#include "tools/Brush.h"
#include "tools/BrushFiles.h"
#include "platform/win32/WinFile.h"

BrushSrv::BrushSrv() = default;

BrushSrv::~BrushSrv()
{
    m_templates.clear();
    m_callbacks.clear();
}

namespace {

// The records of a template file; false when it cannot be opened. The user's own file (`own`),
// which the brush window writes, is noted as read whole or not: one that is there but cannot be
// read, is cut or holds a record that is not a brush's, is never written over (GStoreFile).
bool ReadTemplateFileBrushSrv(const GFileName& fileName, BrushSrv::Templates& templates, bool own = false)
{
    if (fileName.IsEmpty())
        return false;
    const std::unique_ptr<GFileStream> in = OpenFileStream(fileName, 0, 0);
    if (!in) {
        if (own)
            GNoteStoreRead(fileName, GStoreReadOfUnopened(fileName));
        return false;
    }
    const std::int64_t size = in->BytesLeft();
    std::int64_t at = 0;
    LW::BrushTemplateRecord record;
    while (LW::ReadBrushTemplateRecord(*in, record)) {
        templates.push_back(std::make_unique<LW::Brush>(record.params, record.mask.data(), record.name, LW::Brush::DeferTip{}));
        at = in->Tell();
    }
    if (own) {
        // The records end where the file ends; a record that does not fit ends the list early (a
        // brush's record has no length of its own, so nothing after a damaged one can be found):
        // cut when it ran into the end of the file, damaged otherwise.
        const std::int64_t left = size < 0 ? 0 : size - at;
        GNoteStoreRead(fileName, left <= 0 ? GStoreRead::Whole : in->IsEof() ? GStoreRead::Cut : GStoreRead::Damaged);
    }
    return true;
}

} // namespace

bool BrushSrv::Load()
{
    Templates delivered;
    Templates own;
    const bool haveDelivered = ReadTemplateFileBrushSrv(LW::BrushTemplateFileName(), delivered);
    const bool haveOwn = ReadTemplateFileBrushSrv(LW::UserBrushTemplateFileName(), own, true);
    if (!haveDelivered && !haveOwn)
        return false;
    Templates loaded;
    std::vector<const LW::Brush*> deliveredKept;
    for (auto& brush : delivered) {
        // Written into the program folder by an older version: the user's file holds it now.
        if (haveOwn && brush->IsUserTemplate())
            continue;
        // Until then it is the user's, to be saved into the user's file.
        if (!brush->IsUserTemplate())
            deliveredKept.push_back(brush.get());
        loaded.push_back(std::move(brush));
    }
    for (auto& brush : own) {
        const auto same = std::find_if(loaded.begin(), loaded.end(), [&](const std::unique_ptr<LW::Brush>& held) {
            return held->GetName() == brush->GetName() && std::find(deliveredKept.begin(), deliveredKept.end(), held.get()) != deliveredKept.end();
        });
        if (same != loaded.end()) {
            std::erase(deliveredKept, same->get());
            *same = std::move(brush);
        } else {
            loaded.push_back(std::move(brush));
        }
    }
    m_templates = std::move(loaded);
    m_delivered = std::move(deliveredKept);
    return true;
}

bool BrushSrv::Save()
{
    const GFileName target = LW::UserBrushTemplateFileName();
    if (target.IsEmpty())
        return false;
    // The user's folder starts without the brushes' folder.
    const GFileName folder(target.GetPath());
    if (!folder.DirExists())
        CreateDirectoryA(folder.c_str(), nullptr);
    GSaveFile out;
    if (!out.Open(target))
        return false;
    bool ok = true;
    for (const auto& brush : m_templates) {
        if (IsDelivered(brush.get()))
            continue;
        if (!(ok = LW::WriteBrushTemplateRecord(out, *brush)))
            break;
    }
    if (!ok)
        out.Fail();
    return out.Commit();
}

bool BrushSrv::IsDelivered(const LW::Brush* brush) const
{
    return brush && std::find(m_delivered.begin(), m_delivered.end(), brush) != m_delivered.end();
}

LW::Brush* BrushSrv::GetTemplate(int index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_templates.size())
        throw std::out_of_range("vector");
    return m_templates[static_cast<std::size_t>(index)].get();
}

namespace {

// The templates delivered with the program and the string-table entries of their shown names.
struct ShownBrushNameEntry {
    const char* stored;
    int id;
};

constexpr ShownBrushNameEntry kShownBrushNames[] = {
    {"Round", 60400},
    {"Round soft", 60401},
    {"Round hard", 60402},
    {"Tutor small", 60403},
    {"Tutor medium", 60404},
    {"Tutor large", 60405},
    {"Tutor wide", 60406},
    {"Airbrush", 60407},
    {"Spray", 60408},
    {"Dots", 60409},
    {"Confetti", 60410},
    {"Rainbow", 60411},
    {"Orbits", 60412},
    {"Orbit ring", 60413},
    {"Flat", 60414},
    {"Flat thin", 60415},
    {"Chalk", 60416},
    {"Square", 60417},
    {"Stars", 60418},
    {"Smear", 60419},
    {"Mixer", 60420},
    {"Fading", 60421},
    {"Large soft", 60422},
    {"Pen", 60423},
    {"Calligraphy", 60424},
    {"Leaves", 60425},
    {"Rings", 60426},
};

} // namespace

GString BrushSrv::ShownName(const GString& stored)
{
    for (const ShownBrushNameEntry& entry : kShownBrushNames)
        if (std::strcmp(stored.c_str(), entry.stored) == 0) {
            const GString shown = LoadGStr(entry.id);
            return shown.IsEmpty() ? stored : shown;
        }
    return stored;
}

LW::Brush* BrushSrv::FindTemplate(const GString& name) const
{
    for (const auto& brush : m_templates)
        if (brush->GetName() == name)
            return brush.get();
    return nullptr;
}

void BrushSrv::AddTemplate(LW::Brush* brush)
{
    if (!brush)
        return;
    m_templates.emplace_back(brush);
    NotifyChanged();
}

void BrushSrv::RemoveTemplate(const GString& name)
{
    for (auto it = m_templates.begin(); it != m_templates.end(); ++it)
        if ((*it)->GetName() == name) {
            std::erase(m_delivered, it->get());
            m_templates.erase(it);
            NotifyChanged();
            return;
        }
}

void BrushSrv::AddChangedCallback(GFunctorBase1_void<BrushSrv*>* callback)
{
    if (callback)
        m_callbacks.emplace_back(callback);
}

bool BrushSrv::RemoveChangedCallback(const GFunctorBase1_void<BrushSrv*>& callback)
{
    const auto before = m_callbacks.size();
    std::erase_if(m_callbacks, [&](const auto& held) { return held && held->Equals(callback); });
    return m_callbacks.size() != before;
}

void BrushSrv::NotifyChanged()
{
    // By index: a callback may add further callbacks.
    for (std::size_t i = 0; i < m_callbacks.size(); ++i)
        (*m_callbacks[i])(this);
}

LW::BrushBase* BrushSrv::CloneTemplate(int n) const
{
    if (n < 0 || static_cast<std::size_t>(n) >= m_templates.size())
        return nullptr;
    return m_templates[static_cast<std::size_t>(n)]->Clone();
}
