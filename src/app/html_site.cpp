/*
 * Implements one reference-counted COM object that answers the embedded browser's calls as its
 * client site, in-place site, frame and dispatch, all four interfaces sharing a single count.
 * create places it on the module's heap holding one reference; setBrowserObject hands it the
 * browser's reference, and the last Release drops that reference and frees the memory. Most frame
 * and border requests are refused with E_NOTIMPL, while the activation notices succeed, so the
 * browser activates in place in the host window and gets no border space or menus from it.
 */
#include "app/html_site.h"

#include "common/memory.h"

// Placement new on allocate() memory pairs with Release, which runs the destructor and hands the
// memory to release(); a refused allocation returns null instead of ending the process.
HtmlSite* HtmlSite::create(HWND hostWindow) {
  void* memory = allocate(sizeof(HtmlSite));
  if (memory == nullptr) return nullptr;
  return new (memory) HtmlSite(hostWindow);
}

// The count starts at one: that reference belongs to whoever called create.
HtmlSite::HtmlSite(HWND hostWindow) : references_(1), hostWindow_(hostWindow), browserObject_(nullptr) {
  position_.left = 0;
  position_.top = 0;
  position_.right = 0;
  position_.bottom = 0;
}

void HtmlSite::setBrowserObject(IUnknown* object) {
  releaseBrowserObject();
  browserObject_ = object;
}

void HtmlSite::releaseBrowserObject() {
  // The field is cleared before Release, so any call reaching the site during that Release finds
  // no object to release a second time.
  if (browserObject_ != nullptr) {
    IUnknown* object = browserObject_;
    browserObject_ = nullptr;
    object->Release();
  }
}

void HtmlSite::setPosition(int width, int height) {
  position_.left = 0;
  position_.top = 0;
  position_.right = width;
  position_.bottom = height;
}

HRESULT HtmlSite::QueryInterface(REFIID id, void** result) {
  if (result == nullptr) return E_POINTER;
  *result = nullptr;
  // IUnknown gets the IOleClientSite pointer, so every query for IUnknown returns the same
  // pointer, as COM's identity rule requires.
  if (IsEqualIID(id, IID_IUnknown) || IsEqualIID(id, IID_IOleClientSite)) {
    *result = static_cast<IOleClientSite*>(this);
  } else if (IsEqualIID(id, IID_IOleInPlaceSite)) {
    *result = static_cast<IOleInPlaceSite*>(this);
  } else if (IsEqualIID(id, IID_IOleInPlaceFrame)) {
    *result = static_cast<IOleInPlaceFrame*>(this);
  } else if (IsEqualIID(id, IID_IDispatch)) {
    *result = static_cast<IDispatch*>(this);
  } else {
    return E_NOINTERFACE;
  }
  // The caller owns the reference it receives; on E_NOINTERFACE *result stays null.
  AddRef();
  return S_OK;
}

ULONG HtmlSite::AddRef() { return static_cast<ULONG>(++references_); }

ULONG HtmlSite::Release() {
  // The count left is saved before destruction because no member may be read once the object is
  // freed.
  const LONG left = --references_;
  if (left == 0) {
    releaseBrowserObject();
    this->~HtmlSite();
    release(this);
  }
  return static_cast<ULONG>(left);
}

HRESULT HtmlSite::SaveObject() { return E_NOTIMPL; }
HRESULT HtmlSite::GetMoniker(DWORD, DWORD, IMoniker**) { return E_NOTIMPL; }
HRESULT HtmlSite::GetContainer(IOleContainer**) { return E_NOINTERFACE; }
HRESULT HtmlSite::ShowObject() { return S_OK; }
HRESULT HtmlSite::OnShowWindow(WINBOOL) { return S_OK; }
HRESULT HtmlSite::RequestNewObjectLayout() { return E_NOTIMPL; }

HRESULT HtmlSite::GetWindow(HWND* window) {
  // When the host window is gone, S_FALSE is returned and *window is not written.
  if (!IsWindow(hostWindow_)) return S_FALSE;
  *window = hostWindow_;
  return S_OK;
}

HRESULT HtmlSite::ContextSensitiveHelp(WINBOOL) { return E_NOTIMPL; }

HRESULT HtmlSite::CanInPlaceActivate() { return S_OK; }
HRESULT HtmlSite::OnInPlaceActivate() { return S_OK; }
HRESULT HtmlSite::OnUIActivate() { return S_OK; }

HRESULT HtmlSite::GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document, LPRECT positionRect,
                                   LPRECT clipRect, LPOLEINPLACEFRAMEINFO frameInfo) {
  *frame = static_cast<IOleInPlaceFrame*>(this);
  // The frame out-parameter is a reference the browser will release; with *document null, this
  // frame stands in for a separate document window.
  AddRef();
  *document = nullptr;
  RECT client = {0, 0, 0, 0};
  // Position and clip are both the host's whole client area; if GetClientRect fails they stay
  // zero.
  GetClientRect(hostWindow_, &client);
  positionRect->left = 0;
  positionRect->top = 0;
  positionRect->right = client.right;
  positionRect->bottom = client.bottom;
  *clipRect = *positionRect;
  frameInfo->cb = sizeof(OLEINPLACEFRAMEINFO);
  frameInfo->fMDIApp = FALSE;
  frameInfo->hwndFrame = hostWindow_;
  frameInfo->haccel = nullptr;
  frameInfo->cAccelEntries = 0;
  return S_OK;
}

HRESULT HtmlSite::Scroll(SIZE) { return E_NOTIMPL; }
HRESULT HtmlSite::OnUIDeactivate(WINBOOL) { return E_NOTIMPL; }
HRESULT HtmlSite::OnInPlaceDeactivate() { return S_OK; }
HRESULT HtmlSite::DiscardUndoState() { return E_NOTIMPL; }
HRESULT HtmlSite::DeactivateAndUndo() { return E_NOTIMPL; }
HRESULT HtmlSite::OnPosRectChange(LPCRECT) { return S_OK; }

HRESULT HtmlSite::GetBorder(LPRECT) { return E_NOTIMPL; }
HRESULT HtmlSite::RequestBorderSpace(LPCBORDERWIDTHS) { return E_NOTIMPL; }
HRESULT HtmlSite::SetBorderSpace(LPCBORDERWIDTHS) { return E_NOTIMPL; }
HRESULT HtmlSite::SetActiveObject(IOleInPlaceActiveObject*, LPCOLESTR) { return E_NOTIMPL; }
HRESULT HtmlSite::InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS) { return E_NOTIMPL; }
HRESULT HtmlSite::SetMenu(HMENU, HOLEMENU, HWND) { return E_NOTIMPL; }
HRESULT HtmlSite::RemoveMenus(HMENU) { return E_NOTIMPL; }
HRESULT HtmlSite::SetStatusText(LPCOLESTR) { return S_OK; }
HRESULT HtmlSite::EnableModeless(WINBOOL) { return E_NOTIMPL; }
HRESULT HtmlSite::TranslateAccelerator(LPMSG, WORD) { return S_OK; }

HRESULT HtmlSite::GetTypeInfoCount(UINT*) { return E_NOTIMPL; }
HRESULT HtmlSite::GetTypeInfo(UINT, LCID, ITypeInfo**) { return E_NOTIMPL; }

HRESULT HtmlSite::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID* ids) {
  // Only the first id is written, even when several names are asked for.
  if (ids != nullptr) ids[0] = DISPID_UNKNOWN;
  return DISP_E_UNKNOWNNAME;
}

HRESULT HtmlSite::Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) {
  return DISP_E_MEMBERNOTFOUND;
}
