#include "host/view/mediastart.h"

namespace orvi {

std::function<std::unique_ptr<TScreenManagerLink>(const TScreenRequest&)> ScreenManagerMaker;

void TInterimMediaStartup::MediaInit(const TScreenRequest& request) {
  // FIXME: the media managers are made here once they are built.
  if (request.Width > 0 && request.Height > 0 && ScreenManagerMaker) {
    m_screen = ScreenManagerMaker(request);
    ScreenMan = m_screen.get();
  }
}

void TInterimMediaStartup::MediaFinal() {
  if (ScreenMan == m_screen.get()) ScreenMan = nullptr;
  m_screen.reset();
}

}  // namespace orvi
