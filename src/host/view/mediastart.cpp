/*
 * Makes the screen manager on the window's display and publishes it through the global link, while
 * the start-up object keeps ownership.
 */
#include "host/view/mediastart.h"

#include "host/dshows/screenman.h"

namespace orvi {

std::unique_ptr<TScreenManagerLink> MakeScreenManager(const TScreenRequest& request) {
  // Static, so the null display outlives this call and the manager built on it.
  static platform::TNullDisplay none;
  platform::TDisplay& display = request.Window != nullptr ? request.Window->ScreenDevice()
                                                          : static_cast<platform::TDisplay&>(none);
  return std::make_unique<TScreenManager>(display, request.Panel, request.Width, request.Height,
                                          request.FullWidth, request.FullHeight);
}

std::function<std::unique_ptr<TScreenManagerLink>(const TScreenRequest&)> ScreenManagerMaker =
    MakeScreenManager;

void TInterimMediaStartup::MediaInit(const TScreenRequest& request) {
  // FIXME: the media managers are made here once they are built.
  if (request.Width > 0 && request.Height > 0 && ScreenManagerMaker) {
    m_screen = ScreenManagerMaker(request);
    ScreenMan = m_screen.get();
  }
}

void TInterimMediaStartup::MediaFinal() {
  // The global link is cleared before the object is freed, and only if it still points to this
  // one.
  if (ScreenMan == m_screen.get()) ScreenMan = nullptr;
  m_screen.reset();
}

}  // namespace orvi
