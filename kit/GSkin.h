// GSkin: named bitmaps cut out of one picture (the skin picture, a JPEG) by a skin descriptor,
// plus named integer values. Names are compared byte by byte (case-sensitive). The skin owns every
// bitmap and phase set in its maps; it does not keep the picture.
//
// Groups of the descriptor and their value grammars (a number may have blanks before it, a sign
// and digits; the other characters of a pattern must stand exactly as shown):
//   IntValues     the decimal integer at the start of the text (0 when it starts with none,
//                 so "0x3f3f3f" reads 0); an entry without text is skipped
//   Snippets      "(left,top,right,bottom)", accepted when left < right and top < bottom
//   ButtonPhases  "(w,h):(x,y)" followed by up to four more "(x,y)": five w x h bitmaps, phase i
//                 at origin i; a phase whose origin is not given is cut at (0,0)
//   BorderPhases  "(w,h):(x,y)" with an optional second "(x,y)": two bitmaps, the second at (0,0)
//                 when not given
// A number counts as read only once the pattern character after it matched too, so a blank before
// a comma or a closing parenthesis fails the entry. Text after the last counted number is not
// looked at.
//
// Cuts are clipped to the picture. An entry whose value does not match, or any of whose cuts lies
// wholly outside the picture (an empty bitmap), is skipped without a message: skin files are
// edited by users, and a piece that is missing is a null pointer that every caller checks. When a
// group holds two entries of the same name, the later one replaces the earlier one. When the picture
// cannot be decoded the skin stays empty, without a message.
//
// A skin may also keep its picture's bytes and decode them only when the pixels of one of its
// pieces are first needed (SkinPictureRead::OnFirstUse): the descriptor and the picture's header
// are read at once, so sizes, values and HasWholePicture are known from the start, and the first
// piece drawn decodes the picture and cuts every piece of the skin. A picture whose header does
// not read as a JPEG gives the empty skin; one whose header reads but whose pixels then fail to
// decode leaves the pieces transparent black.
#pragma once

#include "libs/GCL/GMap.h"
#include "libs/GCL/GPtrOwnerMap.h"
#include "libs/GCL/GString.h"
#include "kit/GBitmap.h"
#include "kit/GButtonPhases.h"

#include <memory>

class GSkinDescriptor;
class GStream;
class TiXmlElement;

namespace LW {
class Picture;
}

class SkinPieceCutter;
class SkinPictureBytes;

// When a skin decodes its picture: at its construction, or for the first piece whose pixels are
// needed.
enum class SkinPictureRead { Now, OnFirstUse };

class GSkin {
public:
    using IntValueMap = GMap<GString, int>;
    using SnippedMap = GPtrOwnerMap<GString, GBitmap*>;
    using GButtonPhasesMap = GPtrOwnerMap<GString, GButtonPhases*>;
    using GBorderPhasesMap = GPtrOwnerMap<GString, GBorderPhases*>;

    // Decodes the stream as a JPEG picture and reads the four groups in the order IntValues,
    // Snippets, ButtonPhases, BorderPhases.
    GSkin(const GSkinDescriptor& descriptor, GStream& imageStream, SkinPictureRead read = SkinPictureRead::Now);
    GSkin(const GSkin&) = delete;
    GSkin& operator=(const GSkin&) = delete;
    virtual ~GSkin();

    // 0 when the skin has no such value.
    int GetIntValue(const GString& name) const;
    // The pieces stay owned by the skin; null when absent.
    GBitmap* GetSnippet(const GString& name) const;
    GButtonPhases* GetButtonPhases(const GString& name) const;
    GBorderPhases* GetBorderPhases(const GString& name) const;

    // The picture was read and every piece the descriptor names lies wholly on it: a missing,
    // damaged or cut-off picture gives a skin without it or with pieces cut short. A skin reading
    // its picture on first use also checks that the picture's bytes run whole to its end
    // (JpegReachesItsEnd): one cut short would draw grey where its end is missing.
    bool HasWholePicture() const { return m_pictureRead && !m_pictureCutShort && m_piecesOutside == 0; }

    const IntValueMap& GetIntValues() const { return m_intValues; }
    const SnippedMap& GetSnippets() const { return m_snippets; }
    const GButtonPhasesMap& GetButtonPhasesMap() const { return m_buttonPhases; }
    const GBorderPhasesMap& GetBorderPhasesMap() const { return m_borderPhases; }

    // Whether the picture has been decoded for the pieces (always so for a skin that decodes at
    // once; false for an empty skin).
    bool IsPictureDecoded() const;

protected:
    // Gives every pending piece its pixels; called once, when the picture has just been decoded
    // for the first piece drawn. A skin with pieces of its own beyond the maps gives them theirs.
    virtual void FillPendingPieces();

private:
    void ReadPieces(const GSkinDescriptor& descriptor, const SkinPieceCutter& cutter);
    void ReadIntValues(const TiXmlElement* group);
    void ReadSnippets(const TiXmlElement* group, const SkinPieceCutter& cutter);
    void ReadButtonPhases(const TiXmlElement* group, const SkinPieceCutter& cutter);
    void ReadBorderPhases(const TiXmlElement* group, const SkinPieceCutter& cutter);
    // Counts a piece of the descriptor that does not lie wholly on the picture.
    void CountPieceOutside(const GSize& size, int x, int y, int w, int h);
    void CountPhasesOutside(const GSize& size, const int* numbers, int read, int count);

    IntValueMap m_intValues;
    SnippedMap m_snippets{true};
    GButtonPhasesMap m_buttonPhases{true};
    GBorderPhasesMap m_borderPhases{true};
    bool m_pictureRead = false;
    bool m_pictureCutShort = false;
    int m_piecesOutside = 0;
    // The picture's bytes while a skin reading on first use has pieces to fill.
    std::shared_ptr<SkinPictureBytes> m_pictureBytes;
};
