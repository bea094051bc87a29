// The skinned dialog from which the library's dialogs derive: an MFC dialog that is its own
// designer (built from a dialog INI file), with a flag word switching skin behaviours, a
// background colour and bitmap, a window shape from a bitmap, rounded corners or a polygon, a
// caption drawn with a bitmap font, its own system buttons made of skinned buttons, an optional
// back buffer into which skinned controls blit themselves, and hooks for the designer's listeners.
#pragma once

#include "kvgui/Controls/KVBaseCtrl.h"
#include "kvgui/Dialogs/KVBeautyDialogDesigner.h"
#include "kvgui/Dialogs/KVBeautyDialogDesignerMode.h"
#include "kvgui/Skin/KVBitmapPlacement.h"
#include "kvgui/Controls/KVControlIdentification.h"
#include "kvgui/Skin/KVDCLayer.h"
#include "kvgui/Skin/KVDialogTemplate.h"
#include "kvgui/Skin/KVIniValues.h"
#include "kvgui/Controls/KVUniButton.h"
#include "platform/mfc/CDC.h"
#include "platform/mfc/CDialog.h"

#include <memory>
#include <vector>

class CKV_DIB;
class CKVTexFontMapper;

// While set in the flags, every message of the dialog is first offered to the designer's listeners.
inline constexpr DWORD KVBDLG_FLG_OFFER_MESSAGES = 0x1000000;
// The skinned controls' private mouse-wheel message.
inline constexpr UINT KVWM_MOUSEWHEEL_REFLECT = WM_USER + 224;

class CKV_BeautyDialog : public CDialog,
                         public CKV_UniButtonListener,
                         public CIKV_ControlIdentification,
                         public CKV_BeautyDialogDesigner,
                         public CKV_BeautyDialogDesignerMode,
                         public IKV_BeautyDialogMemDCDrawingHelper {
    DECLARE_MESSAGE_MAP()
public:
    CKV_BeautyDialog();
    CKV_BeautyDialog(UINT templateId, CWnd* parent, UINT options);
    ~CKV_BeautyDialog() override;

    BOOL PreTranslateMessage(MSG* msg) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnInitDialog() override;

    virtual int ReportFailure(int ok, int mode, const char* text1, const char* text2);
    virtual bool IsSizable();
    virtual int HandleKey(UINT key);
    virtual int OnSpaceKey(int controlId);

    void InitMembers(UINT templateId, CWnd* parent, UINT options);
    using CDialog::Create;
    BOOL Create(UINT templateId, CWnd* parent);
    UINT ModifyFlags(UINT bits, bool clear);
    DWORD GetFlags() const { return m_flags; }
    bool InitAppearance(UINT flags, COLORREF background, CKV_DIB* bitmap, const RECT* source);
    int ApplyTemplate(const DialogTemplate* record);
    COLORREF SetBackgroundColor(COLORREF color);
    COLORREF GetBackgroundColor() const { return m_backgroundColor; }
    BOOL SetVisibleWindowPos(CWnd* after, int x, int y, int cx, int cy, UINT swpFlags);
    void GetVisibleWindowRect(RECT* out);
    void SetSystemButtonOffset(const POINT* offset);
    POINT GetSystemButtonOffset() const { return m_buttonOffset; }
    bool GetSystemButton(int which, CWnd** button, int* controlId);
    void PositionSystemButtons();

    // Painting and shape.
    bool SetBackgroundBitmap(CKV_DIB* bitmap, const RECT* source);
    bool SetGenericPlacement(const BitmapPlacement* placement);
    void SetCaptionHeight(int height);
    int GetCaptionHeight() const { return m_captionHeight; }
    BOOL SetCaptionFont(const CaptionTemplate* caption);
    void DrawCaption(CDC* dc);
    bool SetRegionBitmap(CKV_DIB* bitmap, const BitmapPlacement* placement);
    bool SetRegionCorners(const SIZE* size);
    bool SetRegionPoints(const std::vector<PointAnchorRecord>* points);
    void UpdateWindowRegion();
    void UpdateClientRegion();
    bool PaintBackground(CDC* dc, const RECT* rect);
    void EraseBackground(CDC* dc, const RECT* client, const RECT* source, const RECT* destination, bool drawCaption);
    void CacheBackground(CDC* dc, const RECT* rect, BOOL copy);
    CKVDCLayer* GetBackBuffer() { return &m_backBuffer; }
    CKVDCLayer* GetBackgroundCache() { return m_backgroundCache.get(); }
    const CKV_DIB* GetBackgroundBitmap() const { return m_backgroundBitmap.get(); }
    const BitmapPlacement& GetGenericPlacement() const { return m_generic; }
    CKVTexFontMapper* GetCaptionFont() const { return m_captionFont.get(); }
    const RECT& GetNonClientMargins() const { return m_margins; }

    // Back-buffer interface of the skinned controls.
    void BlitControl(IMemoryDCDrawer* control) override;
    void RepaintBackgroundFor(IMemoryDCDrawer* control) override;
    bool UsesControlBlitting() override;

    // Clicks of the system buttons and of buttons with the close flag.
    void OnButtonClicked(CKV_Sender* sender, UINT flags, POINT point) override;

protected:
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void CreateSystemButtons();
    void DeleteSystemButtons();
    void RemoveDialogFrame();
    void UpdateAfterSize(int cx, int cy);
    bool PrepareLocaleTemplate();
    void ReleaseLocaleTemplate();

    LRESULT OnCreateMessage(WPARAM, LPARAM);
    // The dialog's help command: the framework's dialog help (CDialog::OnCommandHelp, virtual).
    LRESULT OnCommandHelpMessage(WPARAM wParam, LPARAM lParam) { return OnCommandHelp(wParam, lParam); }
    LRESULT OnDestroyMessage(WPARAM, LPARAM);
    LRESULT OnEraseBkgndMessage(WPARAM, LPARAM);
    LRESULT OnLButtonDownMessage(WPARAM, LPARAM);
    LRESULT OnMouseWheelMessage(WPARAM, LPARAM);
    LRESULT OnNcPaintMessage(WPARAM, LPARAM);
    LRESULT OnNcHitTestMessage(WPARAM, LPARAM);
    LRESULT OnSizeMessage(WPARAM, LPARAM);
    LRESULT OnActivateMessage(WPARAM, LPARAM);
    LRESULT OnGetMinMaxInfoMessage(WPARAM, LPARAM);
    LRESULT OnSetTextMessage(WPARAM, LPARAM);
    LRESULT OnParentNotifyMessage(WPARAM, LPARAM);
    LRESULT OnReflectedCtlColorMessage(WPARAM, LPARAM);
    LRESULT OnMeasureItemMessage(WPARAM, LPARAM);

    UINT m_templateId = 0;
    CWnd* m_parent = nullptr;
    UINT m_options = 0;
    DWORD m_flags = 0;
    struct {
        bool saved = false;
        DWORD style = 0;
        DWORD exStyle = 0;
    } m_savedStyles;
    HBRUSH m_backgroundBrush = nullptr;
    COLORREF m_backgroundColor = static_cast<COLORREF>(-1);
    std::unique_ptr<CKV_DIB> m_backgroundBitmap;
    RECT m_backgroundSource{};
    std::unique_ptr<CRgn> m_clientRegion;
    RECT m_clientRegionRect{};
    RECT m_margins{};
    CRgn m_windowRegion;
    std::unique_ptr<CKV_DIB> m_regionBitmap;
    BitmapPlacement m_regionPlacement{};
    int m_cornerWidth = 0;
    int m_cornerHeight = 0;
    std::vector<PointAnchorRecord> m_regionPoints;
    int m_captionHeight = 19;
    RECT m_edges{3, 3, 3, 3};
    CKV_UniButton* m_closeButton = nullptr;
    CKV_UniButton* m_maximizeButton = nullptr;
    CKV_UniButton* m_restoreButton = nullptr;
    CKV_UniButton* m_minimizeButton = nullptr;
    POINT m_buttonOffset{};
    CaptionTemplate m_caption{};
    std::unique_ptr<CKVTexFontMapper> m_captionFont;
    BitmapPlacement m_generic{};
    CKVDCLayer m_backBuffer;
    bool m_ownsLocaleTemplate = false;
    HGLOBAL m_localeTemplate = nullptr;
    void* m_localeInitData = nullptr;
    DWORD m_localeInitSize = 0;
    std::unique_ptr<CKVDCLayer> m_backgroundImage;
    std::unique_ptr<CKVDCLayer> m_backgroundCache;
    bool m_toolTips = false;
    bool m_toolTipsPending = false;
};
