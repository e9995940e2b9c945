// The main window's frames: the deferred start-up on WM_INITGAME, each frame's steps, and the
// shutdown when the window closes.

#include <exception>
#include <ostream>

#include "core/sysutils.h"
#include "core/vrfiles/filemanager.h"
#include "host/hostglobals.h"
#include "host/view/gameini.h"
#include "host/view/loopthread.h"
#include "host/view/view.h"
#include "scene/basepanel.h"
#include "scene/qitems/baselist.h"
#include "scene/qitems/orvibase.h"
#include "script/params/sysfuncs.h"
#include "script/params/vartable.h"
#include "script/project/project.h"

namespace orvi {
namespace {

// The global scene, when there is one.
class TGlobalFrameScene : public TFrameScene {
 public:
  void UpdateInput() override {
    if (TOrviBaseList* scene = GlobalScene()) scene->UpdateInput();
  }
  void Tick() override {
    if (TOrviBaseList* scene = GlobalScene()) scene->Tick();
  }
  void Draw() override {
    if (TOrviBaseList* scene = GlobalScene()) scene->Draw();
  }
  void ClearDirtyLists() override {
    TOrviBaseList* scene = GlobalScene();
    if (scene == nullptr) return;
    for (std::int32_t i = 0; i < 2; ++i) {
      if (TOrviBase* layer = scene->GetLayer(i)) layer->GetDirtyList().Clear();
    }
  }
};

}  // namespace

TFrameScene& TFormView::FrameScene() {
  static TGlobalFrameScene global;
  return Scene != nullptr ? *Scene : global;
}

void TFormView::WMInitGame() {
  try {
    InitGame();
  } catch (const std::exception& e) {
    FailAndClose(e.what());
    return;
  }
  if (StopFlag) m_shell.Post(WM_CLOSE);
}

void TFormView::InitGame() {
  const std::int32_t width = ProjectObject ? ProjectObject->Width : 0;
  const std::int32_t height = ProjectObject ? ProjectObject->Height : 0;
  // 1. The sound device; the game runs without it when it cannot be opened.
  TraceLog("DXSound.Initialize", 0);
  if (GameIni.UseDirectSound && InitSoundDevice) {
    try {
      InitSoundDevice();
    } catch (const std::exception&) {
    }
  }
  // 2. The media managers and, for a screen above 0 x 0, the screen manager.
  TraceLog("MediaInit", 0);
  TScreenRequest request;
  request.Window = &m_shell;
  request.Panel = Panel.get();
  request.Width = width;
  request.Height = height;
  request.FullWidth = ProjectObject ? ProjectObject->FullWidth : 0;
  request.FullHeight = ProjectObject ? ProjectObject->FullHeight : 0;
  m_media->MediaInit(request);
  // 3. The colour tables for the depth the screen manager chose.
  TraceLog("OrviInitColor", 0);
  BuildColorTables();
  // 4. The scene's size.
  if (TOrviBaseList* scene = GlobalScene()) {
    scene->SetWidth(width);
    scene->SetHeight(height);
  }
  // 5. The panel's place: centred across; down, centred in full screen, else below the dock.
  PanelLeft = (ClientWidth - width) / 2;
  if (ScreenMan != nullptr && ScreenMan->IsFullScreen()) {
    PanelTop = (ClientHeight - height) / 2;
  } else {
    PanelTop = Dock.Visible ? Dock.Height : 0;
  }
  if (Panel) Panel->SetBounds(PanelLeft, PanelTop, width, height);
  // 6. The frame thread, at the normal priority (it only waits and measures).
  platform::TMonotonicClock& clock =
      m_start.FrameClock != nullptr ? *m_start.FrameClock : platform::SystemMonotonicClock();
  LoopThread = std::make_unique<TLoopThread>(m_shell, clock);
  LoopThread->OnTick = [this] { FrameTick(); };
  LoopThread->Resume();
}

void TFormView::FrameTick() {
  // 1.
  if (Project == nullptr) return;
  TFrameScene& scene = FrameScene();
  // 2. and 3. The timed temporary-file locks, then the copies whose locks ended.
  if (VrFileMan) VrFileMan->Locks.Tick(FrameElapsed);
  DeleteTempFiles();
  // 4. Input, from what the window latched.
  scene.UpdateInput();
  // 5. One run of the interpreter.
  Project->Tick();
  // 6. A stopped game keeps its housekeeping, input and interpreter call, and nothing more.
  if (StopFlag) return;
  // 7. and 8.
  scene.Tick();
  ++UpdateCount;
  // 9. The pending game load and save; the frame of a load is not painted.
  const bool loaded = ProcessRequests ? ProcessRequests() : Project->ProcessRequests();
  if (loaded) PaintSkip = 1;
  // 10.
  if (PaintSkip > 0) {
    --PaintSkip;
    return;
  }
  // 11. Every FrameDivisor-th frame is painted.
  const std::int32_t divisor = FrameDivisor > 0 ? FrameDivisor : 1;
  DrawCounter = (DrawCounter + 1) % divisor;
  if (DrawCounter != 0) return;
  // 12. to 15. A game of no screen size has no screen manager: it runs without presenting.
  scene.Draw();
  if (ScreenMan != nullptr) {
    ScreenMan->Present();
    // A start-up note: whoever started the player can tell that its window shows the game.
    if (!m_firstShown) {
      m_firstShown = true;
      if (m_start.Err != nullptr) *m_start.Err << "orviplay: the first frame is shown\n";
    }
  }
  scene.ClearDirtyLists();
  // FIXME: the video manager's end of frame replaces this stand-in once it is built.
  if (EndVideoFrame) EndVideoFrame();
}

void TFormView::WMFrameTick() {
  FrameTick();
}

void TFormView::FormClose() {
  StopFlag = 1;
  ShutdownGame();
}

void TFormView::ShutdownGame() {
  if (m_shutDown) return;
  m_shutDown = true;
  // 1. The thread first, so no frame runs during the teardown.
  LoopThread.reset();
  // 2. The project's destructor runs its exit page and writes the status.
  TraceLog("Project.Free", 0);
  if (ProjectObject) {
    ProjectObject.reset();
    Project = nullptr;
  }
  TraceLog("SysFuncMan.Free", 0);
  SysFuncMan.reset();
  TraceLog("ParamMan.Free", 0);
  ParamMan.reset();
  TraceLog("OrviFinalize", 0);
  FreeSceneGlobals();
  TraceLog("MediaFinal", 0);
  m_media->MediaFinal();
}

}  // namespace orvi
