/*
 * Tests the COM site that hosts an embedded browser object. It checks which interfaces the site's
 * QueryInterface hands out and how it counts references, and that its final Release lets go of the
 * browser object set on it. It also checks that its IDispatch answers no ambient property, and
 * what window and in-place context it reports for a host window. Each test gets the site from
 * HtmlSite::create, which returns it holding one reference.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <olectl.h>

#include "app/html_site.h"
#include "window_test_support.h"

namespace {

// Stands in for the browser object: counts its references.
class CountedObject : public IUnknown {
 public:
  // Gives out no interface and clears the out pointer, so only the reference count is observable.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** result) override {
    *result = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
  ULONG STDMETHODCALLTYPE Release() override { return --references; }
  // Starts at 1, like an object its creator already holds.
  ULONG references = 1;
};

// Each supported IID must yield exactly the pointer of the matching base-class cast; IUnknown and
// IOleClientSite share one pointer, the site's identity.
TEST(HtmlSite, InterfacesAndReferences) {
  HtmlSite* site = HtmlSite::create(nullptr);
  ASSERT_NE(site, nullptr);
  IUnknown* primary = static_cast<IOleClientSite*>(site);
  struct Case {
    const IID* id;
    void* expected;
  };
  const Case cases[] = {
      {&IID_IUnknown, primary},
      {&IID_IOleClientSite, primary},
      {&IID_IOleInPlaceSite, static_cast<IOleInPlaceSite*>(site)},
      {&IID_IOleInPlaceFrame, static_cast<IOleInPlaceFrame*>(site)},
      {&IID_IDispatch, static_cast<IDispatch*>(site)},
  };
  // The one reference create gave; each of the five successful queries adds one, ending at 6.
  ULONG references = 1;
  for (const Case& c : cases) {
    void* result = nullptr;
    EXPECT_EQ(primary->QueryInterface(*c.id, &result), S_OK);
    EXPECT_EQ(result, c.expected);
    references++;
  }
  // Interfaces the site does not implement, its base IOleWindow included.
  for (const IID* id : {&IID_IOleWindow, &IID_IOleInPlaceUIWindow, &IID_IStream, &IID_IOleContainer}) {
    // Seeded non-null so the test sees a failed query clear the out pointer.
    void* result = primary;
    EXPECT_EQ(primary->QueryInterface(*id, &result), E_NOINTERFACE);
    EXPECT_EQ(result, nullptr);
  }
  EXPECT_EQ(primary->QueryInterface(IID_IUnknown, nullptr), E_POINTER);
  // Each successful query added one reference, whichever interface it gave.
  EXPECT_EQ(primary->AddRef(), references + 1);
  // After the AddRef the count is 7; each Release must return what is left, 6 down to 1.
  for (ULONG left = references; left > 0; left--) EXPECT_EQ(primary->Release(), left);
}

TEST(HtmlSite, LastReleaseReleasesTheBrowserObject) {
  CountedObject browser;
  HtmlSite* site = HtmlSite::create(nullptr);
  ASSERT_NE(site, nullptr);
  // The browser's count is still 1 after a balanced AddRef/Release, so holding the pointer took no
  // reference; only the release that brings the site to zero drops it to 0.
  site->setBrowserObject(&browser);
  site->AddRef();
  site->Release();
  EXPECT_EQ(browser.references, 1u);
  site->Release();
  EXPECT_EQ(browser.references, 0u);
}

TEST(HtmlSite, AnswersNoAmbientProperty) {
  HtmlSite* site = HtmlSite::create(nullptr);
  ASSERT_NE(site, nullptr);
  IDispatch* dispatch = static_cast<IDispatch*>(site);
  wchar_t name[] = L"UserMode";
  LPOLESTR names[] = {name};
  // Seeded with 42 to see GetIDsOfNames overwrite it with DISPID_UNKNOWN.
  DISPID ids[1] = {42};
  EXPECT_EQ(dispatch->GetIDsOfNames(IID_NULL, names, 1, 0, ids), DISP_E_UNKNOWNNAME);
  EXPECT_EQ(ids[0], DISPID_UNKNOWN);
  DISPPARAMS none = {nullptr, nullptr, 0, 0};
  VARIANT result;
  VariantInit(&result);
  // Even user mode, an ambient property that containers commonly answer, is refused.
  EXPECT_EQ(dispatch->Invoke(DISPID_AMBIENT_USERMODE, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result, nullptr,
                             nullptr),
            DISP_E_MEMBERNOTFOUND);
  site->Release();
}

TEST(HtmlSite, HostWindowAndItsContext) {
  SKIP_WITHOUT_WINDOWS();
  // A hidden 300 by 200 popup STATIC window stands in for the host.
  HWND host = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(host, nullptr);
  HtmlSite* site = HtmlSite::create(host);
  ASSERT_NE(site, nullptr);
  IOleInPlaceSite* inPlace = static_cast<IOleInPlaceSite*>(site);

  HWND window = nullptr;
  EXPECT_EQ(inPlace->GetWindow(&window), S_OK);
  EXPECT_EQ(window, host);

  IOleInPlaceFrame* frame = nullptr;
  // Seeded non-null to see it reset: the site offers no separate document window.
  IOleInPlaceUIWindow* document = reinterpret_cast<IOleInPlaceUIWindow*>(1);
  RECT position = {1, 2, 3, 4};
  RECT clip = {5, 6, 7, 8};
  OLEINPLACEFRAMEINFO info = {};
  EXPECT_EQ(inPlace->GetWindowContext(&frame, &document, &position, &clip, &info), S_OK);
  EXPECT_EQ(frame, static_cast<IOleInPlaceFrame*>(site));
  EXPECT_EQ(document, nullptr);
  RECT client;
  GetClientRect(host, &client);
  EXPECT_TRUE(EqualRect(&position, &client));
  EXPECT_TRUE(EqualRect(&clip, &client));
  EXPECT_EQ(info.cb, sizeof(OLEINPLACEFRAMEINFO));
  EXPECT_FALSE(info.fMDIApp);
  EXPECT_EQ(info.hwndFrame, host);
  EXPECT_EQ(info.haccel, nullptr);
  EXPECT_EQ(info.cAccelEntries, 0u);
  // The frame came with a reference of its own.
  EXPECT_EQ(frame->Release(), 1u);

  // Once the host window is gone the site has no window to give.
  DestroyWindow(host);
  // Seeded with 1 so S_FALSE is seen to leave the out value untouched.
  window = reinterpret_cast<HWND>(1);
  EXPECT_EQ(inPlace->GetWindow(&window), S_FALSE);
  EXPECT_EQ(window, reinterpret_cast<HWND>(1));
  site->Release();
}

}  // namespace
