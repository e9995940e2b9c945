// The scene-object base and the start of the scene root: names and the clash rule, priority and
// sub-order, the registry and the deferred-delete list, freeing, remembered objects at a reused
// address, the base record, the base values of the catalogue, the float views and rectangles.

#include "scene/qitems/orviobject.h"
#include "test_kinds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <new>
#include <numbers>
#include <random>
#include <variant>

#include "core/records.h"
#include "scene/qitems/baselist.h"
#include "scene/qitems/objectref.h"
#include "scene/qitems/orvibase.h"
#include "scene/scenelink.h"
#include "support/test_bytes.h"

namespace {

using namespace orvi;
using orvi::test::Contents;
using orvi::test::StreamOf;
using orvi::test::TBytes;

// A kind that overrides nothing but counts its invalidations.
struct TPlain : TOrviComponent {
  // Only counts and does not call the base, so a test can tell a setter that invalidates from one
  // that returns early because the value is unchanged.
  void Invalidate() override { ++Invalidations; }
  int Invalidations = 0;
};

// Sets `Bases` for one test and puts the old value back.
struct TGlobalScene {
  // The initialiser list runs before the body, so m_old holds the previous pointer by the time
  // `Bases` is overwritten. The constructor argument may be null. The scene must outlive this
  // guard, because `Bases` points to it until the destructor runs.
  explicit TGlobalScene(TSceneLink* scene) : m_old(Bases) { Bases = scene; }
  ~TGlobalScene() { Bases = m_old; }
  TSceneLink* m_old;
};

// The number in an automatic name is not the position in the registry. Once a is freed, "object0"
// is free again and c takes it, although "object1" is still in use; c is nevertheless registered
// last, at index 1.
TEST(SceneBaseNames, AutomaticNamesTakeTheFirstFreeNumber) {
  TOrviBaseList scene;
  TPlain* a = NewObject<TPlain>(scene);
  TPlain* b = NewObject<TPlain>(scene);
  EXPECT_EQ(a->GetName(), "object0");
  EXPECT_EQ(b->GetName(), "object1");
  EXPECT_EQ(a->GetScene(), &scene);
  a->DetachAndFree();
  TPlain* c = NewObject<TPlain>(scene);
  EXPECT_EQ(c->GetName(), "object0");
  ASSERT_EQ(scene.GetObjectCount(), 2);
  EXPECT_EQ(scene.GetObject(0), b);  // registration order
  EXPECT_EQ(scene.GetObject(1), c);
  // Both sides of the range answer null instead of raising: 2 is the count itself, -1 lies below
  // the first index.
  EXPECT_EQ(scene.GetObject(2), nullptr);
  EXPECT_EQ(scene.GetObject(-1), nullptr);
}

// The second object is made while the first holds "object0", so it starts as "object1" and its
// rename to "object2" opens the gap at 1. A number is added even when the bare text is free, which
// is why "ghost" gives "ghost0".
TEST(SceneBaseNames, MakeUniqueNameFillsTheFirstGap) {
  TOrviBaseList scene;
  NewObject<TPlain>(scene)->SetName("object0");
  NewObject<TPlain>(scene)->SetName("object2");
  EXPECT_EQ(scene.MakeUniqueName("object"), "object1");
  EXPECT_EQ(scene.MakeUniqueName("ghost"), "ghost0");
  // Names compare exactly.
  EXPECT_EQ(scene.MakeUniqueName("Object"), "Object0");
}

// A kind whose objects stay nameless, as particle images do.
struct TNameless : TPlain {
  // Lets a test register an object whose name is empty from the start, without a rename or a
  // release, both of which would have effects of their own on the registry.
  bool UseAutoName() const override { return false; }
};

// The newcomer gets the name and the earlier holder loses it at once, but the holder is only
// queued, not freed. Its pointer therefore stays valid for the checks that follow, and it keeps
// its place in the registry until something frees it.
TEST(SceneBaseNames, ClashReleasesTheHolder) {
  TOrviBaseList scene;
  TPlain* holder = NewObject<TPlain>(scene);
  TPlain* other = NewObject<TPlain>(scene);
  holder->SetName("btn");
  other->SetName("btn");
  EXPECT_EQ(other->GetName(), "btn");
  EXPECT_EQ(holder->GetName(), "");
  EXPECT_TRUE(holder->IsQueuedForDelete());
  EXPECT_FALSE(other->IsQueuedForDelete());
  EXPECT_EQ(scene.IndexOfObject(holder), 0);  // still registered
  EXPECT_EQ(scene.FindObject("btn"), other);
  holder->Release();  // queued once only
  ASSERT_EQ(scene.GetDeleteCount(), 1);
  EXPECT_EQ(scene.GetDelete(0), holder);
  // The same name again changes nothing and releases no one.
  other->SetName("btn");
  // Were the object's own entry not left out of the clash check, naming it "btn" a second time
  // would make it release itself.
  EXPECT_FALSE(other->IsQueuedForDelete());
  EXPECT_EQ(scene.GetDeleteCount(), 1);
  // Clearing a name releases none of the nameless objects.
  TNameless* third = NewObject<TNameless>(scene);
  EXPECT_EQ(third->GetName(), "");
  // Having no name does not keep an object out of the registry; it can still be found by address.
  EXPECT_GE(scene.IndexOfObject(third), 0);
  other->SetName("");
  EXPECT_EQ(other->GetName(), "");
  EXPECT_FALSE(third->IsQueuedForDelete());
  EXPECT_FALSE(other->IsQueuedForDelete());
  EXPECT_EQ(scene.GetDeleteCount(), 1);
  // Three registered objects have an empty name here (holder, other and third), yet the empty name
  // is never indexed. Without that rule, clearing one name would clash with the other nameless
  // objects.
  EXPECT_EQ(scene.IndexOfName(""), -1);
}

// With a null scene there is no registry to number names from and no delete list to join. The
// object can therefore live on the stack, since no list is left holding its address when the test
// returns.
TEST(SceneBaseNames, ObjectWithoutSceneIsNeitherNamedNorRegistered) {
  TPlain lone;
  lone.Create(nullptr);
  EXPECT_EQ(lone.GetName(), "");
  EXPECT_FALSE(lone.IsQueuedForDelete());
  lone.SetName("x");
  lone.Release();  // no scene to queue in: only the name goes
  EXPECT_EQ(lone.GetName(), "");
}

// Setters compare with the current value first. Setting priority 0 on a new object is no change,
// so sub-order 5 survives; moving to 3 is a change and puts the sub-order back to 0.
TEST(SceneBasePriority, PriorityResetsTheSubOrderOnlyWhenItChanges) {
  TOrviBaseList scene;
  TPlain* o = NewObject<TPlain>(scene);
  o->SetOrder(5);
  EXPECT_EQ(o->GetOrder(), 5);
  EXPECT_EQ(o->Invalidations, 1);
  o->SetPriority(0);  // the current value
  EXPECT_EQ(o->GetOrder(), 5);
  EXPECT_EQ(o->Invalidations, 1);
  o->SetPriority(3);
  EXPECT_EQ(o->GetPriority(), 3);
  EXPECT_EQ(o->GetOrder(), 0);
  // The new priority and the reset sub-order count as one invalidation together, taking the
  // counter from 1 to 2. A reset made through SetOrder would have counted once more.
  EXPECT_EQ(o->Invalidations, 2);
  o->SetOrder(0);  // the current value
  EXPECT_EQ(o->Invalidations, 2);
}

TEST(SceneBaseRegistry, DeleteListAndLookups) {
  TOrviBaseList scene;
  TPlain* a = NewObject<TPlain>(scene);
  TPlain* b = NewObject<TPlain>(scene);
  TPlain* c = NewObject<TPlain>(scene);
  // Queueing directly differs from Release in that the name is kept, which the lookups below
  // depend on. Nothing is freed here, and queueing a again adds no second entry, so four calls
  // give three entries.
  scene.QueueDelete(a);
  scene.QueueDelete(b);
  scene.QueueDelete(c);
  scene.QueueDelete(a);
  ASSERT_EQ(scene.GetDeleteCount(), 3);
  // Taking b off the list cancels its deletion without freeing it; b stays registered and
  // FindObject answers it again further down.
  scene.RemoveFromDeleteList(b);
  ASSERT_EQ(scene.GetDeleteCount(), 2);
  EXPECT_EQ(scene.GetDelete(0), a);  // order kept
  EXPECT_EQ(scene.GetDelete(1), c);
  EXPECT_FALSE(scene.IsQueuedForDelete(b));
  // Queued with their names kept: IndexOfName counts them, FindObject skips them.
  EXPECT_EQ(scene.IndexOfName("object2"), 2);
  // Here c is registered at index 2 and still named, but it waits in the delete list, so
  // FindObject passes over it. A caller that needs a usable object must use FindObject, not
  // IndexOfName.
  EXPECT_EQ(scene.FindObject("object2"), nullptr);
  EXPECT_EQ(scene.FindObject("object1"), b);
  EXPECT_EQ(scene.IndexOfName("nobody"), -1);
  EXPECT_EQ(scene.FindObject(""), scene.GetActiveLayer());  // the empty name is the layer's

  // Freeing takes the object out of the delete list and the registry.
  a->DetachAndFree();
  // a was queued as well as registered and has to leave both lists, or the delete list would keep
  // the address of a freed object. The entries behind it move up: c goes from index 2 to 1.
  ASSERT_EQ(scene.GetDeleteCount(), 1);
  EXPECT_EQ(scene.GetDelete(0), c);
  EXPECT_EQ(scene.GetObjectCount(), 2);
  EXPECT_EQ(scene.IndexOfName("object0"), -1);
  EXPECT_EQ(scene.IndexOfObject(c), 1);
  // A registry that is not the scene root's answers as the component does.
  TPlain plain;
  // A component answers the registry calls with refusals: -1 for a registration, and false for the
  // delete query even though c is queued in its own scene at this moment.
  EXPECT_EQ(plain.RegisterObject(c), -1);
  EXPECT_FALSE(plain.IsQueuedForDelete(c));
}

// Three events are posted and a is the sender of two of them. Freeing a removes its waiting event,
// leaves b's alone, and keeps the one that is running, so two remain and b's moves to the front.
TEST(SceneBaseRegistry, FreeingDropsPendingEventsOnly) {
  TOrviBaseList scene;
  TPlain* a = NewObject<TPlain>(scene);
  TPlain* b = NewObject<TPlain>(scene);
  TTimerList& q = scene.GetEvents();
  q.Post(a, "a.qsb", nullptr, 36);
  q.Post(b, "b.qsb", nullptr, 36);
  q.Post(a, "a.qsb:running", nullptr, 37);
  // Raising Level above 0 is what marks an event as running. Its entry must survive the sender,
  // since a handler that frees its own sender is still using it.
  q.GetItem(2)->Level = 1;
  // Release puts a in the delete list first, so that the free has an entry to remove; the delete
  // count of 0 at the end shows that it did.
  a->Release();
  a->DetachAndFree();
  ASSERT_EQ(q.Count(), 2);
  EXPECT_EQ(q.GetItem(0)->Sender.Get(), b);
  EXPECT_EQ(q.GetItem(1)->Handler, "a.qsb:running");  // running: kept, its sender gone
  // The sender is held by a reference that notices the free, so the surviving event reads null
  // instead of a dangling pointer.
  EXPECT_EQ(q.GetItem(1)->Sender.Get(), nullptr);
  EXPECT_EQ(scene.GetDeleteCount(), 0);
  EXPECT_EQ(scene.GetObjectCount(), 1);
}

TEST(SceneBaseRegistry, SenderNameOnlyWhileRegisteredInTheGlobalScene) {
  TOrviBaseList global;
  TOrviBaseList cinema;
  // Declared after both roots on purpose: destructors run in reverse order, so `Bases` is put back
  // before the root it points to is destroyed.
  TGlobalScene set(&global);
  TPlain* g = NewObject<TPlain>(global);
  TPlain* other = NewObject<TPlain>(cinema);
  EXPECT_EQ(g->SenderName(), "object0");
  // Both objects are called "object0", each in its own root. Only the one registered in the global
  // scene may give its name, because a reader looking that name up in `Bases` would otherwise find
  // g in place of other.
  EXPECT_EQ(other->SenderName(), "");
  // The event queue's record names senders so, and finds them again by name.
  global.GetEvents().Post(g, "h.qsb", nullptr, 33);
  TMemoryStream saved;
  global.GetEvents().SaveToStream(saved);
  // Saving leaves the position at the end of the stream, so it has to be rewound before it can be
  // read back.
  saved.SetPosition(0);
  global.GetEvents().LoadFromStream(saved, 144);
  // The queue was not cleared before the load, so a count of 1 also shows that loading replaces
  // the queued events instead of adding to them.
  ASSERT_EQ(global.GetEvents().Count(), 1);
  EXPECT_EQ(global.GetEvents().GetItem(0)->Sender.Get(), g);
  EXPECT_EQ(Bases->FindObject("object0"), g);
  EXPECT_EQ(Bases->IndexOfObject(g), 0);
}

// Hands out one block again and again, as an allocator reusing freed memory would.
struct TReused : TOrviComponent {
  // Every allocation returns the same static block, so the second object is certain to sit at the
  // address of the first. Only one object can live at a time, and it must fit into 512 bytes. Both
  // conditions are checked with EXPECT, which reports a failure but still hands the block out.
  static void* operator new(std::size_t size) {
    EXPECT_LE(size, sizeof(s_block));
    EXPECT_FALSE(s_taken);
    s_taken = true;
    return s_block;
  }
  // Only marks the block as free. It must run before the next allocation, so a test has to free
  // one object before it makes another.
  static void operator delete(void*) { s_taken = false; }
  // A plain byte array could start at an odd address. The alignas gives it the alignment that
  // objects from an ordinary operator new can count on.
  alignas(std::max_align_t) static inline unsigned char s_block[512];
  static inline bool s_taken = false;
};

// A reference must remember which object it was made for, not just where that object was. The
// second object has the same address and is registered, yet the old reference stays empty while
// one made from the new object works.
TEST(SceneBaseRef, RememberedObjectReadsNoneAtAReusedAddress) {
  TOrviBaseList scene;
  TReused* first = NewObject<TReused>(scene);
  const TObjectRef<TReused> remembered(first);
  EXPECT_EQ(remembered.Get(), first);
  EXPECT_TRUE(remembered);
  first->DetachAndFree();
  TReused* second = NewObject<TReused>(scene);
  // Confirms the premise of the test. Were the addresses different, a null from the old reference
  // would say nothing about reuse. An ASSERT, because the checks below are pointless without it.
  ASSERT_EQ(static_cast<void*>(second), static_cast<void*>(first));
  // An address comparison takes the new object for the old one; the reference does not.
  EXPECT_GE(scene.IndexOfObject(second), 0);
  EXPECT_EQ(remembered.Get(), nullptr);
  EXPECT_FALSE(remembered);
  const TObjectRef<TReused> fresh(second);
  EXPECT_EQ(fresh.Get(), second);
  EXPECT_TRUE(fresh.Sender().IsSet());
  EXPECT_EQ(TObjectRef<TReused>().Get(), nullptr);
  second->DetachAndFree();
}

// The record of a base object: name, priority, then sub-order and tag by version.
TBytes Record(const std::string& name, std::int32_t priority, std::int32_t order, bool withOrder,
              const std::string& tag, bool withTag) {
  // Builds the bytes field by field without SaveToStream, so that tests compare the object's
  // output with an independent layout. The order of the writes is the format. Leaving out the tag,
  // or the sub-order and the tag, gives the layouts of earlier versions.
  TMemoryStream s;
  WriteStreamString(s, name);
  WriteStreamInt(s, priority);
  if (withOrder) WriteStreamInt(s, order);
  if (withTag) WriteStreamString(s, tag);
  return Contents(s);
}

TEST(SceneBaseRecord, WriteReadWriteGivesTheSameBytes) {
  TOrviBaseList scene;
  TPlain* o = NewObject<TPlain>(scene);
  // Spelled as byte escapes so that the compiler's character set cannot alter it. Some of the
  // second bytes fall in the ASCII range (0x7B and 0x5E), so the name also shows that bytes pass
  // through the record unconverted.
  o->SetName("\x83\x7B\x83\x5E\x83\x93");  // CP932 text
  o->SetPriority(-7);
  o->SetOrder(12);
  o->SetTag("tag text");
  TMemoryStream first;
  o->SaveToStream(first);
  const TBytes bytes = Contents(first);
  EXPECT_EQ(bytes, Record("\x83\x7B\x83\x5E\x83\x93", -7, 12, true, "tag text", true));

  TPlain* copy = NewObject<TPlain>(scene);
  TMemoryStream in = StreamOf(bytes);
  copy->LoadFromStream(in, 144);
  // The reader must stop exactly at the end of the record. In a stream of several records, one
  // byte too few or too many would shift everything that follows.
  EXPECT_EQ(in.GetPosition(), in.GetSize());
  TMemoryStream second;
  copy->SaveToStream(second);
  // Comparing bytes instead of single properties also catches a field that is written but not read
  // back: the copy would then save its default in that place.
  EXPECT_EQ(Contents(second), bytes);
}

TEST(SceneBaseRecord, VersionGates) {
  struct TCase {
    std::int32_t version;
    bool hasOrder, hasTag;
  };
  // Tests each gate on both of its sides: the sub-order is read from version 104 on, the tag from
  // version 120 on. A gate that is off by one fails at 103 or 104, or at 119 or 120.
  const TCase cases[] = {
      {103, false, false}, {104, true, false}, {119, true, false}, {120, true, true}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.version);
    TOrviBaseList scene;
    TPlain* o = NewObject<TPlain>(scene);
    // The starting values differ from those in the record, so a skipped field can be recognised.
    // At version 103 the sub-order stays 99 and the tag "old"; at 120 they become 3 and "new".
    o->SetOrder(99);
    o->SetTag("old");
    TBytes bytes = Record("loaded", 4, 3, c.hasOrder, "new", c.hasTag);
    bytes.push_back(0xAB);  // the next record's first byte stays unread
    TMemoryStream in = StreamOf(bytes);
    o->LoadFromStream(in, c.version);
    EXPECT_EQ(in.GetPosition(), in.GetSize() - 1);
    EXPECT_EQ(o->GetName(), "loaded");
    EXPECT_EQ(o->GetPriority(), 4);
    EXPECT_EQ(o->GetOrder(), c.hasOrder ? 3 : 99);
    EXPECT_EQ(o->GetTag(), c.hasTag ? "new" : "old");
    EXPECT_EQ(o->Invalidations, 1);  // only the SetOrder above: loading does not invalidate
  }
}

// Loading does not apply the clash rule of SetName: the second record takes the name without
// releasing the first holder. Two objects may thus share a name, and lookups answer the one
// registered first until it is freed.
TEST(SceneBaseRecord, TwoRecordsWithOneNameBothLoad) {
  TOrviBaseList scene;
  TPlain* a = NewObject<TPlain>(scene);
  TPlain* b = NewObject<TPlain>(scene);
  const TBytes bytes = Record("same", 0, 0, true, "", true);
  TMemoryStream first = StreamOf(bytes);
  TMemoryStream second = StreamOf(bytes);
  a->LoadFromStream(first, 144);
  b->LoadFromStream(second, 144);
  EXPECT_EQ(a->GetName(), "same");
  EXPECT_EQ(b->GetName(), "same");
  EXPECT_EQ(scene.GetDeleteCount(), 0);
  EXPECT_EQ(scene.IndexOfName("same"), 0);
  EXPECT_EQ(scene.FindObject("same"), a);
  // Both stay indexed: with the first gone, the second is found.
  a->DetachAndFree();
  EXPECT_EQ(scene.FindObject("same"), b);
  // Only numbered names are tried, so the remaining "same" does not matter and the first
  // candidate, "same0", is free.
  EXPECT_EQ(scene.MakeUniqueName("same"), "same0");
}

TEST(SceneBaseRecord, TruncatedRecordRaises) {
  const TBytes whole = Record("name", 1, 2, true, "tag", true);
  // Tries every proper prefix, from no bytes at all to one byte short, so the cut falls within and
  // between all the fields. The full length is left out because it would load.
  for (std::size_t n = 0; n < whole.size(); ++n) {
    SCOPED_TRACE(n);
    // A fresh object without a scene for each length: a load that fails halfway may leave some
    // fields set, and these must not carry over to the next round.
    TPlain o;
    o.Create(nullptr);
    TMemoryStream in = StreamOf(TBytes(whole.begin(), whole.begin() + n));
    EXPECT_ANY_THROW(o.LoadFromStream(in, 144));
  }
}

using TValue = std::variant<std::int32_t, bool, std::string, long double, TPoint, const void*>;

// One row of the table: how to read a property, how to try to change it, and the value expected
// both before and after the attempt. For a property without a setter the second function is empty,
// so the value is simply read twice.
struct TBaseCase {
  const char* name;
  std::function<TValue(const TOrviObject&)> get;
  std::function<void(TOrviObject&)> set;  // writes something other than the base value
  TValue base;
};

// The # operator turns P into the label and ## pastes it into the accessor names: INT_PAIR(ZoomX,
// 256) reads GetZoomX, calls SetZoomX(4321) and expects 256. The value 4321 must not be the base
// value of any row, or a write that took effect would go unnoticed.
#define INT_PAIR(P, V)                                                                            \
  {                                                                                               \
#P, [](const TOrviObject&                                                                     \
               o) { return TValue(o.Get##P()); }, [](TOrviObject &                                \
                                                     o) { o.Set##P(4321); },                      \
                                                                          TValue(std::int32_t{V}) \
  }
// Writes the opposite of the base value, so the attempt is a real change whether the base is true
// or false.
#define BOOL_PAIR(P, V)                                                                            \
  {                                                                                                \
#P, [](const TOrviObject& o) { return TValue(o.Get##P()); },                                   \
                                                              [](TOrviObject &                     \
                                                                 o) { o.Set##P(!(V)); },           \
                                                                                      TValue(      \
                                                                                          bool{V}) \
  }
// The base of every text property is the empty string, so no base value is passed.
#define STR_PAIR(P)                                                                              \
  {                                                                                              \
#P, [](const TOrviObject&                                                                    \
               o) { return TValue(o.Get##P()); }, [](TOrviObject &                               \
                                                     o) { o.Set##P("set"); },                    \
                                                                           TValue(std::string()) \
  }
// For numbers that can be read but not written.
#define INT_GET(P, V)                                                                             \
  {                                                                                               \
#P, [](const TOrviObject& o) { return TValue(o.Get##P()); },                                  \
                                                              [](TOrviObject&) {},                \
                                                                                TValue(           \
                                                                                    std::int32_t{ \
                                                                                        V})       \
  }

// Every accessor of the catalogue with its base value.
const std::vector<TBaseCase>& BaseCases() {
  // Built once, on the first call, and shared afterwards. The variant alternative is part of the
  // comparison: the int 0 and the bool false are unequal, so a row must give its base in the type
  // its getter returns.
  static const std::vector<TBaseCase> cases = {
      BOOL_PAIR(Visible, false),
      INT_GET(CompoType, 0),
      INT_GET(ObjectCount, 0),
      INT_GET(ChildCount, 0),
      BOOL_PAIR(AutoScrap, false),
      BOOL_PAIR(RClickScrap, false),
      INT_PAIR(IgnoreMouse, 0),
      STR_PAIR(Cursor),
      STR_PAIR(OnIdle),
      BOOL_PAIR(RelayoutPending, false),
      INT_PAIR(HandleKey, 0),
      INT_PAIR(GroupIndex, 0),
      BOOL_PAIR(Selected, false),
      BOOL_PAIR(AllowAllUp, false),
      INT_PAIR(Left, 0),
      INT_PAIR(Top, 0),
      INT_PAIR(Width, 0),
      INT_PAIR(Height, 0),
      INT_PAIR(OrigWidth, 0),
      INT_PAIR(OrigHeight, 0),
      INT_GET(ScreenLeft, 0),
      INT_GET(ScreenTop, 0),
      INT_GET(LocalLeft, 0),
      INT_GET(LocalTop, 0),
      INT_PAIR(ZoomX, 256),
      INT_PAIR(ZoomY, 256),
      INT_PAIR(OffsetX, 0),
      INT_PAIR(OffsetY, 0),
      INT_PAIR(HAlign, 0),
      BOOL_PAIR(PosZoomed, false),
      INT_PAIR(DistanceX, 0),
      INT_PAIR(DistanceY, 0),
      INT_PAIR(ClipHeight, 0),
      INT_PAIR(ClipLeft, 0),
      INT_PAIR(ClipTop, 0),
      INT_PAIR(ClipWidth, 0),
      INT_PAIR(MotionX, 0),
      INT_PAIR(MotionY, 0),
      INT_PAIR(PlusX, 0),
      INT_PAIR(PlusY, 0),
      INT_PAIR(GlyphHeight, 0),
      INT_PAIR(GlyphWidth, 0),
      INT_PAIR(FontHeight, 0),
      STR_PAIR(FontName),
      INT_PAIR(FontStyle, 0),
      INT_PAIR(LineSpace, 0),
      INT_PAIR(FontColor, 0),
      INT_PAIR(FontLinkColor, 0),
      INT_PAIR(FontHoverColor, 0),
      INT_PAIR(FontBorderColor, 0),
      INT_PAIR(FontShadowColor, 0),
      INT_PAIR(FontHoverStyle, 0),
      BOOL_PAIR(AntiAlias, false),
      INT_PAIR(FontBorder, 0),
      INT_PAIR(FontShadow, 0),
      INT_PAIR(FontHoverBorder, 0),
      INT_PAIR(FontHoverShadow, 0),
      INT_PAIR(FontHoverBorderColor, 0),
      INT_PAIR(FontHoverShadowColor, 0),
      BOOL_PAIR(FontChangeabled, true),
      STR_PAIR(Text),
      INT_GET(CaretHeight, 0),
      BOOL_PAIR(TextPaused, false),
      INT_PAIR(TextDelay, 256),
      BOOL_PAIR(ReadOnly, false),
      STR_PAIR(MapText),
      BOOL_PAIR(CaptureLink, false),
      INT_PAIR(ImeMode, 3),
      BOOL_PAIR(ImeOpened, false),
      INT_PAIR(BorderWidth, 0),
      INT_PAIR(BorderColor, -1),
      INT_PAIR(MarginX, 0),
      INT_PAIR(MarginY, 0),
      INT_PAIR(Color, 0xFFFFFF),
      STR_PAIR(Source),
      BOOL_PAIR(FlipH, false),
      BOOL_PAIR(FlipV, false),
      STR_PAIR(ScrollSource),
      STR_PAIR(CheckSource),
      STR_PAIR(HoverSource),
      STR_PAIR(PressedSource),
      STR_PAIR(ClickedSource),
      BOOL_PAIR(CaptureMask, false),
      INT_PAIR(CapMaskLevel, 255),
      STR_PAIR(MapSource),
      STR_PAIR(ThumbSource),
      STR_PAIR(ButtonSource),
      INT_PAIR(Alpha, 255),
      INT_PAIR(Brightness, 255),
      INT_PAIR(BlurDelay, 0),
      INT_PAIR(BlurSpan, 0),
      INT_PAIR(Angle, 0),
      INT_PAIR(Orientation, 0),
      BOOL_PAIR(Reverse, false),
      INT_PAIR(Delay, 0),
      INT_PAIR(Index, -1),
      INT_PAIR(Count, 0),
      BOOL_PAIR(Repeat, false),
      INT_PAIR(RepeatPos, 0),
      BOOL_PAIR(Paused, false),
      BOOL_PAIR(AniPaused, false),
      INT_PAIR(ColCount, 0),
      INT_PAIR(RowCount, 0),
      INT_PAIR(Power, 0),
      INT_PAIR(Duration, 0),
      INT_PAIR(Min, 0),
      INT_PAIR(Max, 0),
      INT_PAIR(Value, 0),
      INT_PAIR(SmallChange, 1),
      INT_PAIR(LargeChange, 1),
      BOOL_PAIR(RewindOnLoad, true),
      BOOL_PAIR(MuteOnLoad, false),
      INT_PAIR(BarSize, 0),
      INT_PAIR(ScrollX, 0),
      INT_PAIR(ScrollY, 0),
      INT_PAIR(TopIndex, 0),
      STR_PAIR(OnHold),
      STR_PAIR(OnRelease),
      INT_PAIR(HoverColor, -1),
      BOOL_PAIR(Overlay, true),
      INT_PAIR(Volume, 0),
      INT_PAIR(Balance, 0),
      INT_PAIR(PlayMode, QP_STOP),
      INT_PAIR(PartMotion, 1),
      INT_PAIR(Amp, 0),
      INT_PAIR(WaveLen, 0),
      STR_PAIR(OnNotify),
      STR_PAIR(OnMouseMove),
      STR_PAIR(OnMouseIn),
      STR_PAIR(OnMouseOut),
      STR_PAIR(OnLBtnDown),
      STR_PAIR(OnLBtnUp),
      STR_PAIR(OnRBtnDown),
      STR_PAIR(OnRBtnUp),
      STR_PAIR(OnWheelDown),
      STR_PAIR(OnWheelUp),
      STR_PAIR(OnPlaying),
      STR_PAIR(OnPlayStart),
      STR_PAIR(OnPlayEnd),
      STR_PAIR(OnLink),
      STR_PAIR(OnSelect),
      STR_PAIR(OnOpening),
      STR_PAIR(OnOpened),
      STR_PAIR(OnClosing),
      STR_PAIR(OnClosed),
      STR_PAIR(OnMapIn),
      STR_PAIR(OnMapOut),
      STR_PAIR(OnKeyDown),
      STR_PAIR(OnKeyRepeat),
      STR_PAIR(OnKeyUp),
      STR_PAIR(OnFocusIn),
      STR_PAIR(OnFocusOut),
      {"FloatZoomX", [](const TOrviObject& o) { return TValue(o.GetFloatZoomX()); },
       [](TOrviObject& o) { o.SetFloatZoomX(2); }, TValue(1.0L)},
      {"FloatZoomY", [](const TOrviObject& o) { return TValue(o.GetFloatZoomY()); },
       [](TOrviObject& o) { o.SetFloatZoomY(2); }, TValue(1.0L)},
      {"FloatAngle", [](const TOrviObject& o) { return TValue(o.GetFloatAngle()); },
       [](TOrviObject& o) { o.SetFloatAngle(2); }, TValue(0.0L)},
      {"Param0", [](const TOrviObject& o) { return TValue(o.GetParam(0)); },
       [](TOrviObject& o) { o.SetParam(0, 5); }, TValue(0.0L)},
      {"Param2", [](const TOrviObject& o) { return TValue(o.GetParam(2)); },
       [](TOrviObject& o) { o.SetParam(2, 5); }, TValue(0.0L)},
      {"BorderSource8", [](const TOrviObject& o) { return TValue(o.GetBorderSource(8)); },
       [](TOrviObject& o) { o.SetBorderSource(8, "x"); }, TValue(std::string())},
      {"BorderHAlign4", [](const TOrviObject& o) { return TValue(o.GetBorderHAlign(4)); },
       [](TOrviObject& o) { o.SetBorderHAlign(4, 2); }, TValue(std::int32_t{0})},
      {"BorderVAlign5", [](const TOrviObject& o) { return TValue(o.GetBorderVAlign(5)); },
       [](TOrviObject& o) { o.SetBorderVAlign(5, 2); }, TValue(std::int32_t{0})},
      {"CaretPos", [](const TOrviObject& o) { return TValue(o.GetCaretPos()); },
       [](TOrviObject&) {}, TValue(TPoint())},
      {"Position", [](const TOrviObject& o) { return TValue(o.GetPosition()); },
       [](TOrviObject&) {}, TValue(TPoint())},
      {"ItemCheck", [](const TOrviObject& o) { return TValue(o.GetItemCheck(0)); },
       [](TOrviObject& o) { o.SetItemCheck(0, true); }, TValue(false)},
      {"ItemEnabled", [](const TOrviObject& o) { return TValue(o.GetItemEnabled(0)); },
       [](TOrviObject& o) { o.SetItemEnabled(0, false); }, TValue(true)},
      {"ItemVisible", [](const TOrviObject& o) { return TValue(o.GetItemVisible(1)); },
       [](TOrviObject& o) { o.SetItemVisible(1, false); }, TValue(true)},
      {"ItemSelected", [](const TOrviObject& o) { return TValue(o.GetItemSelected(0)); },
       [](TOrviObject& o) { o.SetItemSelected(0, true); }, TValue(false)},
      {"ItemGroupIndex", [](const TOrviObject& o) { return TValue(o.GetItemGroupIndex(0)); },
       [](TOrviObject&) {}, TValue(std::int32_t{0})},
      {"ItemText", [](const TOrviObject& o) { return TValue(o.GetItemText(0)); },
       [](TOrviObject&) {}, TValue(std::string())},
      {"Playing", [](const TOrviObject& o) { return TValue(o.GetPlaying()); }, [](TOrviObject&) {},
       TValue(false)},
      {"EventsOff", [](const TOrviObject& o) { return TValue(o.GetEventsOff()); },
       [](TOrviObject&) {}, TValue(false)},
      {"Parent",
       [](const TOrviObject& o) { return TValue(static_cast<const void*>(o.GetParent())); },
       [](TOrviObject& o) { o.SetParent(&o); }, TValue(static_cast<const void*>(nullptr))},
      {"TargetSurface",
       [](const TOrviObject& o) { return TValue(static_cast<const void*>(o.GetTargetSurface())); },
       [](TOrviObject&) {}, TValue(static_cast<const void*>(nullptr))},
      {"OwnerLayer",
       [](const TOrviObject& o) { return TValue(static_cast<const void*>(o.GetOwnerLayer())); },
       [](TOrviObject&) {}, TValue(static_cast<const void*>(nullptr))},
      {"Surface",
       [](const TOrviObject& o) { return TValue(static_cast<const void*>(o.GetSurface())); },
       [](TOrviObject& o) { o.SetSurfaceOverride(reinterpret_cast<TCustomDIBX*>(&o)); },
       TValue(static_cast<const void*>(nullptr))},
      {"MaskSurface",
       [](const TOrviObject& o) { return TValue(static_cast<const void*>(o.GetMaskSurface())); },
       [](TOrviObject& o) { o.SetMaskSurface(reinterpret_cast<TCustomDIBX*>(&o)); },
       TValue(static_cast<const void*>(nullptr))},
      {"DataStream",
       [](const TOrviObject& o) { return TValue(static_cast<const void*>(o.GetDataStream())); },
       [](TOrviObject&) {}, TValue(static_cast<const void*>(nullptr))},
      {"CursorFile", [](const TOrviObject& o) { return TValue(o.GetCursorFile()); },
       [](TOrviObject&) {}, TValue(std::string())},
  };
  return cases;
}

#undef INT_PAIR
#undef BOOL_PAIR
#undef STR_PAIR
#undef INT_GET

TEST(SceneBaseValues, KindOverridingNothingAnswersBaseValuesAndIgnoresWrites) {
  // All rows use the same object, so a write that wrongly lands in another property shows up when
  // that property's row comes later.
  TOrviBaseList scene;
  TPlain* o = NewObject<TPlain>(scene);
  for (const TBaseCase& c : BaseCases()) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(c.get(*o) == c.base);
    // Some rows pass the object's own address as a parent or as a surface. That only serves as a
    // non-null pointer, and works because the base drops it without using it.
    c.set(*o);
    EXPECT_TRUE(c.get(*o) == c.base);
  }
  EXPECT_EQ(o->GetObject(0), nullptr);
  EXPECT_EQ(o->GetChild(0), nullptr);
  EXPECT_EQ(o->HitTest(PointXY(0, 0), 0xFFFFFFFF), nullptr);
  EXPECT_EQ(o->FindFocusTarget(), nullptr);
  EXPECT_FALSE(o->Tick());
  EXPECT_FALSE(o->DismissByRightClick());
  // An object does not count as its own descendant.
  EXPECT_FALSE(o->HasDescendant(o));
  EXPECT_FALSE(o->IsInCabinet());
  EXPECT_FALSE(o->IsShown());
  EXPECT_TRUE(o->UseAutoName());
  EXPECT_EQ(o->ClientToScreen(PointXY(3, -4)), PointXY(3, -4));
  EXPECT_EQ(o->ScreenToClient(PointXY(-3, 4)), PointXY(-3, 4));
  TRect r = Rect(1, 2, 3, 4);
  // The rectangle and the two points are passed in and may be changed in place. The base must
  // leave them exactly as it received them, so the values going in are all different.
  o->AdjustDirtyRect(r);
  EXPECT_EQ(r, Rect(1, 2, 3, 4));
  TPoint position = PointXY(5, 6), centre = PointXY(7, 8);
  o->GetDrawOrigin(position, centre);
  EXPECT_EQ(position, PointXY(5, 6));
  EXPECT_EQ(centre, PointXY(7, 8));
  // Appending goes through the kind's own text accessors. Here the setter ignores the write, so
  // the text stays empty; a kind that stores its text does get the addition.
  o->AppendText("more");
  EXPECT_EQ(o->GetText(), "");
  // The base play modes.
  EXPECT_EQ((std::vector{QP_PLAY, QP_PLAYFADE, QP_STOP, QP_STOPFADE}),
            (std::vector<std::int32_t>{0, 1, 2, 3}));
}

// A kind that keeps only its size and position: the base reads the rest from them.
struct TSized : TOrviComponent {
  std::int32_t GetLeft() const override { return Left; }
  std::int32_t GetTop() const override { return Top; }
  std::int32_t GetWidth() const override { return Width; }
  std::int32_t GetHeight() const override { return Height; }
  std::int32_t GetOffsetX() const override { return OffsetX; }
  std::int32_t GetOffsetY() const override { return OffsetY; }
  std::int32_t GetClipLeft() const override { return Clip.Left; }
  std::int32_t GetClipTop() const override { return Clip.Top; }
  // Clip holds four separate numbers, not edges: Rect(2, 3, 5, 7) here means 5 wide and 7 high
  // starting at (2, 3), so Right and Bottom stand for sizes.
  std::int32_t GetClipWidth() const override { return Clip.Right; }
  std::int32_t GetClipHeight() const override { return Clip.Bottom; }
  std::string GetText() const override { return Text; }
  void SetText(const std::string& text) override { Text = text; }
  std::string GetCursor() const override { return "hand.cur"; }
  // The values differ between the axes, so a base method that mixes up left and top or width and
  // height gives a wrong number instead of passing by chance.
  std::int32_t Left = 10, Top = 20, Width = 40, Height = 30, OffsetX = 4, OffsetY = 6;
  TRect Clip;  // left, top, width, height
  std::string Text = "ab";
};

// Properties the kind does not override are derived from those it does. The original size falls
// back to the current size, and the screen position is the position less the offset: 10 - 4 = 6
// and 20 - 6 = 14. With no parent, the local position is the same.
TEST(SceneBaseValues, BaseReadsFollowTheKindsValues) {
  TSized o;
  EXPECT_EQ(o.GetOrigWidth(), 40);
  EXPECT_EQ(o.GetOrigHeight(), 30);
  EXPECT_EQ(o.GetScreenLeft(), 6);
  EXPECT_EQ(o.GetScreenTop(), 14);
  EXPECT_EQ(o.GetLocalLeft(), 6);
  EXPECT_EQ(o.GetLocalTop(), 14);
  EXPECT_EQ(o.GetCursorFile(), "hand.cur");
  o.AppendText("cd");
  EXPECT_EQ(o.GetText(), "abcd");
}

TEST(SceneBaseRects, RectanglesOfAnObject) {
  TSized o;
  // GetRect uses the plain position and ignores the offset: right is 10 + 40 and bottom 20 + 30,
  // both 50. The screen rectangle starts from the shifted corner (6, 14) and ends at 46 and 44.
  EXPECT_EQ(o.GetRect(), Rect(10, 20, 50, 50));
  EXPECT_EQ(o.GetScreenRect(), Rect(6, 14, 46, 44));
  EXPECT_EQ(o.GetBoundsRect(), Rect(6, 14, 46, 44));
  struct TCase {
    TRect clip;  // left, top, width, height
    TRect expected;
  };
  // A clip whose width or height is zero or negative gives the empty rectangle. Otherwise it is
  // placed relative to the screen corner (6, 14): for (2, 3, 5, 7) left is 8, top 17, right 8 + 5
  // = 13 and bottom 17 + 7 = 24. The last row shows that the result is not cut to the object's
  // bounds.
  const TCase clips[] = {
      {Rect(0, 0, 0, 5), TRect()},
      {Rect(0, 0, 5, 0), TRect()},
      {Rect(3, 3, -1, 5), TRect()},
      {Rect(2, 3, 5, 7), Rect(8, 17, 13, 24)},
      {Rect(-10, -20, 1, 1), Rect(-4, -6, -3, -5)},
  };
  for (const TCase& c : clips) {
    o.Clip = c.clip;
    EXPECT_EQ(o.GetClipRect(), c.expected);
  }
  // Positions at the ends of the range wrap rather than overflow.
  o.Left = std::numeric_limits<std::int32_t>::max();
  // Subtracting -1 from the largest value steps over to the smallest. The right edge adds the
  // width of 40, where the first step reaches the minimum and the other 39 count up from it.
  // Signed overflow is undefined in C++, so the base must not compute these sums in plain signed
  // arithmetic.
  o.OffsetX = -1;
  EXPECT_EQ(o.GetScreenLeft(), std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(o.GetRect().Right, std::numeric_limits<std::int32_t>::min() + 39);
}

TEST(SceneBaseRects, IntersectRectsCutsInPlace) {
  struct TCase {
    TRect a, b;
    bool overlap;
    TRect result;  // a after the call
  };
  // Right and bottom edges are exclusive, so rectangles that merely touch do not overlap, and
  // neither does an empty one. The last row takes the larger left and top (-5, -3) and the smaller
  // right and bottom (-4, 0), an overlap one unit wide.
  const TCase cases[] = {
      {Rect(0, 0, 10, 10), Rect(5, 5, 20, 20), true, Rect(5, 5, 10, 10)},
      {Rect(0, 0, 10, 10), Rect(2, 3, 4, 5), true, Rect(2, 3, 4, 5)},
      {Rect(0, 0, 10, 10), Rect(10, 0, 20, 10), false, Rect(0, 0, 10, 10)},  // touching
      {Rect(0, 0, 10, 10), Rect(3, 3, 3, 8), false, Rect(0, 0, 10, 10)},     // b empty
      {Rect(5, 5, 5, 5), Rect(0, 0, 10, 10), false, Rect(5, 5, 5, 5)},       // a empty
      {Rect(-5, -5, 0, 0), Rect(-10, -3, -4, 9), true, Rect(-5, -3, -4, 0)},
  };
  for (const TCase& c : cases) {
    // Works on a copy, since the call writes its result into the first argument. When there is no
    // overlap that argument must come back unchanged.
    TRect a = c.a;
    EXPECT_EQ(TOrviObject::IntersectRects(a, c.b), c.overlap);
    EXPECT_EQ(a, c.result);
  }
  TSized o;
  TRect r = Rect(0, 0, 20, 20);
  EXPECT_TRUE(o.IntersectsRect(r));
  // The object's screen rectangle (6, 14, 46, 44) cuts the argument down to the shared part.
  EXPECT_EQ(r, Rect(6, 14, 20, 20));
  r = Rect(100, 100, 120, 120);
  EXPECT_FALSE(o.IntersectsRect(r));
  // Differs from IntersectRects on a miss: the caller's rectangle is emptied instead of being left
  // as it was, so it cannot be used afterwards as the original area.
  EXPECT_TRUE(RectIsEmpty(r));
}

using test::TTurning;

// The float properties are views of the stored integers. A full turn is 255 steps, so pi gives
// 127.5; a zoom of 1 is 256, so 1.5 gives 384 and a stored 385 reads back as 385 / 256. Conversion
// cuts the fraction off, so a value can change slightly on its way through.
TEST(SceneBaseValues, FloatViews) {
  TTurning o;
  o.SetFloatAngle(std::numbers::pi_v<long double>);
  EXPECT_EQ(o.Angle, 127);  // 127.5 truncated
  o.Angle = 255;
  // Compared with a tolerance because pi has no exact binary form. The zoom values are integers
  // divided by 256, which are exact, so they are compared for equality.
  EXPECT_NEAR(static_cast<double>(o.GetFloatAngle()), 2 * std::numbers::pi, 1e-12);
  o.SetFloatZoomX(1.5L);
  EXPECT_EQ(o.ZoomX, 384);
  o.ZoomX = 385;
  EXPECT_EQ(o.GetFloatZoomX(), 1.50390625L);
  EXPECT_EQ(o.GetFloatZoomY(), 1.0L);  // the base ZOOMY
  o.SetFloatZoomX(-0.999L);
  // -0.999 * 256 is -255.744; rounding down would have given -256.
  EXPECT_EQ(o.ZoomX, -255);  // toward zero
  // None of these fits a 32-bit integer once scaled, and converting such a value directly is
  // undefined in C++. The setters have to catch them first and store 0.
  const long double wild[] = {std::numeric_limits<long double>::quiet_NaN(),
                              std::numeric_limits<long double>::infinity(),
                              -std::numeric_limits<long double>::infinity(), 1e30L, -1e30L};
  for (const long double v : wild) {
    SCOPED_TRACE(static_cast<double>(v));
    // A value other than 0 goes in first, so the check shows that the setter really stored 0 and
    // did not just skip the write.
    o.ZoomX = 7;
    o.SetFloatZoomX(v);
    EXPECT_EQ(o.ZoomX, 0);
    o.Angle = 7;
    o.SetFloatAngle(v);
    EXPECT_EQ(o.Angle, 0);
  }
}

}  // namespace

namespace {

// Counts its frees.
struct TCounted : TOrviComponent {
  // Keeps a reference to the caller's counter and writes to it in the destructor, so the counter
  // must outlive the object.
  explicit TCounted(int& frees) : m_frees(frees) {}
  ~TCounted() override { ++m_frees; }
  int& m_frees;
};

TEST(SceneBaseRegistry, RootsFreeTheirObjectsAndShareNothing) {
  int frees = 0;
  {
    // The inner block ends the life of the global root before the count is checked; frees is
    // declared outside it because the destructors still write to it.
    TOrviBaseList global;
    // A root can itself be an object of another root. It takes "object0" in the global scene,
    // which is why the counted object made next there is "object1", while the cinema starts again
    // at "object0" for its own.
    TOrviBaseList* cinema = NewObject<TOrviBaseList>(global);
    EXPECT_EQ(cinema->GetName(), "object0");
    NewObject<TCounted>(global, frees);
    NewObject<TCounted>(*cinema, frees);
    // This object ends up in both the registry and the delete list of the cinema. The final count
    // shows that it is freed once and not once per list.
    NewObject<TCounted>(*cinema, frees)->Release();
    // Each root numbers and finds its own objects.
    EXPECT_EQ(global.GetObjectCount(), 2);
    EXPECT_EQ(cinema->GetObjectCount(), 2);
    EXPECT_EQ(cinema->GetObject(0)->GetName(), "object0");
    EXPECT_EQ(global.GetObject(1)->GetName(), "object1");
    EXPECT_EQ(cinema->GetDeleteCount(), 1);
    EXPECT_EQ(global.GetDeleteCount(), 0);
  }
  EXPECT_EQ(frees, 3);  // the cinema's two with it, the global one
}

// The indexed lookups against a plain scan of the registry, over random renames, loads (which
// may duplicate names), releases, queueing and frees.
TEST(SceneBaseRegistry, IndexedLookupsAgreeWithAScan) {
  // After each random step the test works out the answers by brute force and compares them with
  // the scene's. An index that misses an update, for instance when one of two objects with the
  // same name goes, is thus caught at the step that caused it.
  TOrviBaseList scene;
  // A fixed seed makes every run take the same steps, so a failure at a given step can be
  // repeated. The remainder is used instead of a standard distribution, whose results may differ
  // between libraries.
  std::mt19937 rng(29);
  const auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  // Few names, so clashes and duplicates are frequent. Three of them have the form of automatic
  // names, so renames and loads also occupy and free numbers that new objects want.
  const std::string names[] = {"a", "b", "c", "object0", "object1", "object3"};
  for (int step = 0; step < 3000; ++step) {
    const int count = scene.GetObjectCount();
    TOrviObject* o = count > 0 ? scene.GetObject(pick(count)) : nullptr;
    // An empty registry offers nothing to pick, so the only possible step is to make an object.
    // This also covers the first round and any later one after the last object was freed.
    switch (o == nullptr ? 0 : pick(6)) {
      case 0:
        NewObject<TPlain>(scene);
        break;
      case 1:
        o->SetName(names[pick(6)]);
        break;
      case 2: {
        TMemoryStream in = StreamOf(Record(names[pick(6)], 0, 0, true, "", true));
        o->LoadFromStream(in, 144);
        break;
      }
      case 3:
        o->Release();
        break;
      case 4:
        scene.QueueDelete(o);
        break;
      case 5:
        o->DetachAndFree();
        break;
    }
    for (const std::string& name : names) {
      SCOPED_TRACE(step);
      SCOPED_TRACE(name);
      // The two lookups are modelled separately, because they can differ: if the first holder of a
      // name is queued and a second is not, IndexOfName answers the first and FindObject the
      // second.
      int first = -1;
      TOrviObject* found = nullptr;
      for (int i = 0; i < scene.GetObjectCount(); ++i) {
        TOrviObject* x = scene.GetObject(i);
        if (x->GetName() != name) continue;
        if (first < 0) first = i;
        if (found == nullptr && !scene.IsQueuedForDelete(x)) found = x;
      }
      // ASSERT instead of EXPECT: once index and registry disagree, later steps would only repeat
      // the same failure.
      ASSERT_EQ(scene.IndexOfName(name), first);
      ASSERT_EQ(scene.FindObject(name), found);
    }
    std::string unique;
    // Counts up from 0 until no registered object has the name, queued ones included. The loop
    // ends because the registry is finite.
    for (int n = 0;; ++n) {
      unique = "object" + std::to_string(n);
      bool used = false;
      for (int i = 0; i < scene.GetObjectCount(); ++i)
        used |= scene.GetObject(i)->GetName() == unique;
      if (!used) break;
    }
    ASSERT_EQ(scene.MakeUniqueName("object"), unique);
  }
}

}  // namespace
