/*
 * Shows the installer's text as an HTML page in a browser control laid over a dialog's text
 * control, and falls back to the text control with a plain rendering when that fails. show creates
 * a child window of its own class; its WM_CREATE, sent inside CreateWindowExA, builds the browser
 * through an HtmlSite, activates it in place, navigates to about:blank, waits for the document and
 * loads the page from a memory stream, setting loaded_ on success. text_ carries the page text to
 * that handler and is set only while CreateWindowExA runs. WM_DESTROY releases the browser
 * interface, closes the object and drops the site.
 */
#include "app/html_view.h"

#include <exdisp.h>
#include <ole2.h>

#include "app/html_site.h"
#include "app/script_host_win32.h"
#include "common/memory.h"
#include "common/strings.h"
#include "frontend/html_text.h"

namespace {

const char kClassName[] = "VokHtmlClassName";
// CS_DBLCLKS | CS_OWNDC | CS_SAVEBITS.
const UINT kClassStyle = 0x828;
// How long the view waits for the browser's document.
const DWORD kDocumentWaitMs = 10000;
// Windows 95 and 98 before this build read no UTF-8 pages.
const DWORD kFirstUtf8Build9x = 1998;

// The system's version for the UTF-8 decision, read once; a plain record
// because the stub has no run-time library to initialise statics.
OSVERSIONINFOA systemVersion;
bool systemVersionRead = false;

const OSVERSIONINFOA& version() {
  if (!systemVersionRead) {
    fillMemory(&systemVersion, 0, sizeof(systemVersion));
    systemVersion.dwOSVersionInfoSize = sizeof(systemVersion);
    // When the version cannot be read the system counts as NT, so pagesInUtf8 answers true.
    if (!GetVersionExA(&systemVersion)) systemVersion.dwPlatformId = VER_PLATFORM_WIN32_NT;
    systemVersionRead = true;
  }
  return systemVersion;
}

// Windows NT before version 5 has no browser control that can be embedded
// this way.
bool browserUnsupported() {
  const int major = ntMajorVersion();
  return major >= 1 && major <= 4;
}

bool pagesInUtf8() {
  const OSVERSIONINFOA& v = version();
  // Only 9x builds are compared, by the low word, which on 9x holds the build alone; a 9x build
  // 1111 gets false, build 2222 true, and any NT gets true.
  return !(v.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS && LOWORD(v.dwBuildNumber) < kFirstUtf8Build9x);
}

// Dispatches one waiting window message, if any.
void dispatchOneMessage() {
  MSG message;
  // Peeking first keeps GetMessageA from blocking on an empty queue; requiring more than 0
  // excludes WM_QUIT (0) and an error (-1).
  if (PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE) && GetMessageA(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

// The browser's document comes from the HTML engine (its class
// {25336920-03F9-11CF-8FD0-00AA00686F13}). Where that engine is missing or
// switched off - Wine without its browser add-on is such a system - the
// browser stays without a document for good, so waiting for one is futile.
bool htmlEngineAvailable() {
  const CLSID documentClass = {0x25336920, 0x03F9, 0x11CF, {0x8F, 0xD0, 0x00, 0xAA, 0x00, 0x68, 0x6F, 0x13}};
  void* factory = nullptr;
  if (FAILED(CoGetClassObject(documentClass, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory, &factory)) ||
      factory == nullptr)
    return false;
  // Only whether the factory exists matters, so its reference is dropped at once.
  static_cast<IUnknown*>(factory)->Release();
  return true;
}

template <typename Interface>
Interface* queryInterface(IUnknown* object, REFIID id) {
  if (object == nullptr) return nullptr;
  void* result = nullptr;
  // A non-null result carries a reference the caller must Release.
  if (FAILED(object->QueryInterface(id, &result))) return nullptr;
  return static_cast<Interface*>(result);
}

// A zero-filled global memory block holding the page for `text`; its
// length in `pageLength`. Null when memory is short or the page too long.
HGLOBAL buildPageBlock(const char* text, int* pageLength) {
  const int capacity = htmlBufferCapacity(textLength(text));
  // A negative capacity means the text is too long for a page.
  if (capacity < 0) return nullptr;
  // The block is movable because the stream laid over it in loadText works through this handle.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<SIZE_T>(capacity));
  if (block == nullptr) return nullptr;
  char* page = static_cast<char*>(GlobalLock(block));
  // A length of -1 marks a failure, whether from the lock or from building the page; either way
  // the block is freed below.
  const int length = page != nullptr ? buildHtmlPage(text, pagesInUtf8(), page, capacity) : -1;
  if (page != nullptr) GlobalUnlock(block);
  if (length < 0) {
    GlobalFree(block);
    return nullptr;
  }
  *pageLength = length;
  return block;
}

}  // namespace

HtmlView::HtmlView()
    : instance_(nullptr),
      window_(nullptr),
      site_(nullptr),
      browser_(nullptr),
      text_(nullptr),
      oleReady_(false),
      loaded_(false) {}

HtmlView::~HtmlView() {
  // Pairs with the single OleInitialize that the first show performs.
  if (oleReady_) OleUninitialize();
}

void HtmlView::show(HINSTANCE instance, HWND textControl, const char* text) {
  if (text == nullptr) text = "";
  if (!oleReady_) {
    OleInitialize(nullptr);
    oleReady_ = true;
  }
  // Reset so that a previous show's success cannot hide a failure of this one.
  loaded_ = false;
  instance_ = instance;
  ShowWindow(textControl, SW_HIDE);

  WNDCLASSA windowClass;
  fillMemory(&windowClass, 0, sizeof(windowClass));
  windowClass.style = kClassStyle;
  windowClass.lpfnWndProc = windowProc;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
  windowClass.lpszClassName = kClassName;
  RegisterClassA(&windowClass);  // a second registration fails harmlessly

  text_ = text;
  HWND dialog = GetParent(textControl);
  RECT rect;
  GetWindowRect(textControl, &rect);
  // Converts the control's screen rectangle into the dialog's client coordinates, treating the
  // RECT as two POINTs.
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
  // Destroys the window of any previous show before a new one is made.
  hideWindow();
  // One pixel in from each side: a control spanning 10 to 110 gives a window at x 11, 98 wide.
  window_ = CreateWindowExA(0, kClassName, "", WS_CHILD, rect.left + 1, rect.top, rect.right - rect.left - 2,
                            rect.bottom - rect.top, dialog, nullptr, instance, this);
  if (window_ != nullptr) {
    ShowWindow(window_, SW_SHOW);
    UpdateWindow(window_);
  }
  text_ = nullptr;
  // loaded_ was set inside CreateWindowExA by loadText; only then does the browser window stay.
  if (loaded_) return;

  // Otherwise the browser window goes and the text control returns with the plain form of the
  // text.
  hideWindow();
  ShowWindow(textControl, SW_SHOW);
  showPlain(textControl, text);
}

void HtmlView::hideWindow() {
  if (window_ == nullptr) return;
  HWND window = window_;
  window_ = nullptr;
  DestroyWindow(window);
}

void HtmlView::showPlain(HWND textControl, const char* text) {
  const int capacity = htmlBufferCapacity(textLength(text));
  char* plain = capacity > 0 ? static_cast<char*>(allocate(static_cast<size_t>(capacity))) : nullptr;
  if (plain != nullptr && htmlFallbackText(text, plain, capacity) >= 0) {
    SetWindowTextA(textControl, plain);
  } else {
    // Short of memory the text goes in as it stands rather than not at all.
    SetWindowTextA(textControl, text);
  }
  release(plain);
}

LRESULT CALLBACK HtmlView::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Before WM_CREATE the window's user data is still zero, so earlier messages see no view.
  HtmlView* view = reinterpret_cast<HtmlView*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  switch (message) {
    case WM_CREATE: {
      const CREATESTRUCTA* creation = reinterpret_cast<const CREATESTRUCTA*>(lParam);
      view = static_cast<HtmlView*>(creation->lpCreateParams);
      // Stored so that WM_SIZE and WM_DESTROY later find the view.
      SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(view));
      if (view != nullptr) view->createBrowser(window);
      break;
    }
    case WM_SIZE:
      if (view != nullptr) view->resizeBrowser(LOWORD(lParam), HIWORD(lParam));
      break;
    case WM_DESTROY:
      if (view != nullptr) view->closeBrowser();
      // Cleared so that messages after WM_DESTROY no longer reach a closed view.
      SetWindowLongPtrA(window, GWLP_USERDATA, 0);
      break;
  }
  // Every message, the three handled here included, also goes to DefWindowProcA.
  return DefWindowProcA(window, message, wParam, lParam);
}

void HtmlView::createBrowser(HWND window) {
  if (browserUnsupported()) return;
  site_ = HtmlSite::create(window);
  // Any failure from here on leaves loaded_ false, and show falls back to the text control;
  // closeBrowser still releases whatever was made.
  if (site_ == nullptr) return;

  CLSID classId;
  wchar_t progId[] = L"Shell.Explorer";
  if (FAILED(CLSIDFromString(progId, &classId))) return;
  IUnknown* object = nullptr;
  if (FAILED(CoCreateInstance(classId, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, IID_IUnknown,
                              reinterpret_cast<void**>(&object))) ||
      object == nullptr)
    return;
  // The site takes the creation reference; closeBrowser drops it through releaseBrowserObject.
  site_->setBrowserObject(object);

  IOleObject* oleObject = queryInterface<IOleObject>(object, IID_IOleObject);
  if (oleObject == nullptr) return;
  // The client site is set before InitNew and DoVerb so that the browser can ask it for the window
  // and context during activation.
  oleObject->SetClientSite(static_cast<IOleClientSite*>(site_));
  IPersistStreamInit* persist = queryInterface<IPersistStreamInit>(object, IID_IPersistStreamInit);
  if (persist != nullptr) {
    persist->InitNew();
    persist->Release();
  }
  // Whatever setPosition last stored, zeros on a new site; GetWindowContext gives the browser the
  // host's client area either way.
  RECT position = site_->position();
  const LONG verbs[] = {OLEIVERB_INPLACEACTIVATE, OLEIVERB_SHOW, OLEIVERB_UIACTIVATE};
  // In order: in-place activation, showing, then UI activation.
  for (LONG verb : verbs) oleObject->DoVerb(verb, nullptr, static_cast<IOleClientSite*>(site_), 0, window, &position);
  oleObject->Release();

  browser_ = queryInterface<IWebBrowser2>(object, IID_IWebBrowser2);
  if (browser_ == nullptr) return;
  browser_->put_Offline(1);
  loadText();
}

void HtmlView::loadText() {
  if (text_ == nullptr) return;
  // Navigating to about:blank gives the browser a document into which the stream is then loaded.
  BSTR blank = SysAllocString(L"about:blank");
  VARIANT empty;
  VariantInit(&empty);
  const HRESULT navigated = browser_->Navigate(blank, &empty, &empty, &empty, &empty);
  SysFreeString(blank);

  int pageLength = 0;
  HGLOBAL block = buildPageBlock(text_, &pageLength);
  if (block == nullptr) return;
  IStream* stream = nullptr;
  // With TRUE, the stream frees the block on its last release; if no stream is made, the block is
  // freed here instead.
  if (FAILED(CreateStreamOnHGlobal(block, TRUE, &stream)) || stream == nullptr) {
    GlobalFree(block);
    return;
  }
  // The stream holds the page and nothing of the zeros behind it.
  ULARGE_INTEGER size;
  // Trims the stream to the page, dropping the zero fill behind it.
  size.QuadPart = static_cast<ULONGLONG>(pageLength);
  stream->SetSize(size);

  IDispatch* document = nullptr;
  // A browser that refused to navigate never gets a document: no wait.
  if (SUCCEEDED(navigated)) document = waitForDocument();
  if (document != nullptr) {
    IPersistStreamInit* persist = queryInterface<IPersistStreamInit>(document, IID_IPersistStreamInit);
    if (persist != nullptr) {
      persist->InitNew();
      // loaded_ becomes true only when the document accepts the stream.
      loaded_ = SUCCEEDED(persist->Load(stream));
      persist->Release();
    }
    document->Release();
  }
  // Releasing the stream also frees the global block.
  stream->Release();
}

IDispatch* HtmlView::waitForDocument() {
  // Unsigned tick differences stay correct across GetTickCount's wrap-around.
  const DWORD start = GetTickCount();
  for (bool first = true;; first = false) {
    IDispatch* document = nullptr;
    if (SUCCEEDED(browser_->get_Document(&document)) && document != nullptr) return document;
    // The engine is probed only after the first empty attempt, so a document already present costs
    // no class lookup.
    if (first && !htmlEngineAvailable()) return nullptr;
    if (GetTickCount() - start >= kDocumentWaitMs) return nullptr;
    // One message per pass lets the browser's navigation advance on this thread while the view
    // waits.
    dispatchOneMessage();
  }
}

void HtmlView::resizeBrowser(int width, int height) {
  if (site_ == nullptr) return;
  site_->setPosition(width, height);
  // The browser object may be null; queryInterface then returns null and nothing is resized.
  IOleInPlaceObject* inPlace = queryInterface<IOleInPlaceObject>(site_->browserObject(), IID_IOleInPlaceObject);
  if (inPlace == nullptr) return;
  RECT position = site_->position();
  // The same rectangle serves as position and clip.
  inPlace->SetObjectRects(&position, &position);
  inPlace->Release();
}

void HtmlView::closeBrowser() {
  if (browser_ != nullptr) {
    browser_->Release();
    browser_ = nullptr;
  }
  if (site_ == nullptr) return;
  IUnknown* object = site_->browserObject();
  IOleObject* oleObject = queryInterface<IOleObject>(object, IID_IOleObject);
  if (oleObject != nullptr) {
    // After Close, the client site is cleared so the browser stops calling into the site.
    oleObject->Close(OLECLOSE_NOSAVE);
    oleObject->SetClientSite(nullptr);
    oleObject->Release();
  }
  IOleInPlaceObject* inPlace = queryInterface<IOleInPlaceObject>(object, IID_IOleInPlaceObject);
  if (inPlace != nullptr) {
    inPlace->UIDeactivate();
    inPlace->InPlaceDeactivate();
    inPlace->Release();
  }
  // The site drops the browser's reference, then the view drops its own; references the browser
  // took through QueryInterface or GetWindowContext keep the site alive until it releases them.
  site_->releaseBrowserObject();
  HtmlSite* site = site_;
  site_ = nullptr;
  site->Release();
}
