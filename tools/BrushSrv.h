// The brush service: the brush templates, the named brushes the user picks from and from which
// every brush tool takes its first brush. The templates delivered with the program are read from
// the template file "Brushes\brshs.dat" under the program folder, which is never written; the
// templates the user saves live in the file of the same name and format under the user's folder
// (BrushFiles.h). Tools and windows work on clones of templates, never on the templates
// themselves. Listeners hear when the list changes.
#pragma once

#include <memory>
#include <vector>

#include "libs/GCL/GFunctor.h"
#include "libs/GCL/GString.h"

namespace LW {
class BrushBase;
class Brush;
}

class BrushSrv;
using CbBrushSrvChangedVector = std::vector<std::unique_ptr<GFunctorBase1_void<BrushSrv*>>>;

class BrushSrv {
public:
    using Templates = std::vector<std::unique_ptr<LW::Brush>>;

    // An empty service.
    BrushSrv();
    // Deletes every template, then every callback.
    virtual ~BrushSrv();
    BrushSrv(const BrushSrv&) = delete;
    BrushSrv& operator=(const BrushSrv&) = delete;

    // Reads the template files in place of the templates held: the program folder's templates in
    // file order, each replaced in place by the user's template of the same name, then the user's
    // other templates in their file order. Once the user's file exists, templates that an older
    // version saved into the program folder's file (marked as the user's) are left out there: the
    // user's file took them over when it was first written. False when neither file can be opened,
    // true otherwise (an empty file gives no templates). A record cut short or out of bounds ends
    // that file's list, keeping the records before it; the user's file is then never written over
    // (GStoreFile: the user is told once, and the next Save first sets the file aside). No
    // notification.
    virtual bool Load();
    // Writes every template but the unchanged delivered ones to the user's template file, making
    // its folder when missing: the file is replaced only once every record was written; false
    // (the old file untouched) without a user folder or when the file could not be written whole.
    // The program folder is never written.
    bool Save();

    // The templates in file order.
    const Templates& GetTemplates() const { return m_templates; }
    // The template at index; an index outside the list raises std::out_of_range ("vector").
    LW::Brush* GetTemplate(int index) const;
    // The name a template shows: those delivered with the program keep their names in the template
    // file (they identify the template) and show a name from the string table; any other name
    // shows as it stands.
    static GString ShownName(const GString& stored);
    // The first template whose name has exactly these bytes, or null.
    LW::Brush* FindTemplate(const GString& name) const;
    // Takes ownership, appends and notifies. Does not save.
    void AddTemplate(LW::Brush* brush);
    // Removes and deletes the first template of that name and notifies; nothing when there is none.
    // Does not save.
    void RemoveTemplate(const GString& name);

    // Takes ownership of the callback; callbacks live as long as the service.
    void AddChangedCallback(GFunctorBase1_void<BrushSrv*>* callback);
    // Deletes every callback equal to this one (same object and member); true when one was found.
    // A panel that dies before the service takes its callback back this way.
    bool RemoveChangedCallback(const GFunctorBase1_void<BrushSrv*>& callback);
    // Calls every callback with the service, in the order they were added.
    void NotifyChanged();

    // A new copy of brush template n (the caller owns it), or null when there is none.
    virtual LW::BrushBase* CloneTemplate(int n) const;
    // Whether the template is one delivered with the program as its file holds it (Save leaves
    // it out).
    bool IsDelivered(const LW::Brush* brush) const;

private:
    CbBrushSrvChangedVector m_callbacks;
    Templates m_templates; // after the callbacks: destroyed first
    // The templates of m_templates read from the program folder's file and not the user's.
    std::vector<const LW::Brush*> m_delivered;
};
