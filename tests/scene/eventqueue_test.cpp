// The event queue: posting, the refusal rule posters apply, levels, weak senders, the save record.

#include "scene/eventqueue.h"

#include <gtest/gtest.h>

#include "core/records.h"

namespace {

using namespace orvi;

struct TButton : TEventSender {
  explicit TButton(std::string name) : Name(std::move(name)) {}
  std::string SenderName() const override { return Name; }
  std::string Name;
};

// A poster's rule: one event of a kind per sender, queued or running.
void Click(TTimerList& q, TButton& b) {
  if (q.FindEvent(&b, 37) < 0) q.Post(&b, "click.qsb", nullptr, 37);
}

TEST(InterpQueue, PostingLevelsAndRemoval) {
  TTimerList q;
  TButton a("a"), b("b");
  Click(q, a);
  Click(q, a);  // still queued: refused
  EXPECT_EQ(q.Count(), 1);
  q.NextPending()->Level = 1;  // the handler runs
  Click(q, a);                 // still running: refused
  EXPECT_EQ(q.Count(), 1);
  EXPECT_EQ(q.NextPending(), nullptr);
  q.RemoveLevel(1);  // the handler ended
  Click(q, a);
  EXPECT_EQ(q.Count(), 1);

  TArrayString args;
  args.Add("x");
  q.Post(&b, "b.qsb:start", &args, 12);
  q.Post(&b, "b2.qsb", nullptr, 13);
  EXPECT_EQ(q.NextPending()->Handler, "click.qsb");
  q.GetItem(1)->Level = 2;
  q.RemoveObjectEvents(&b);  // drops b's pending one, keeps the running one
  ASSERT_EQ(q.Count(), 2);
  EXPECT_EQ(q.GetItem(1)->Arguments.Items, std::vector<std::string>{"x"});
  q.RemoveDispatched();
  ASSERT_EQ(q.Count(), 1);
  EXPECT_EQ(q.GetItem(0)->Level, 0);
  q.Clear();
  EXPECT_EQ(q.Count(), 0);
}

TEST(InterpQueue, SendersAreWeak) {
  TTimerList q;
  auto b = std::make_unique<TButton>("b");
  q.Post(b.get(), "h.qsb", nullptr, 1);
  EXPECT_EQ(q.GetItem(0)->Sender.Get(), b.get());
  b.reset();  // freed while its event waits
  EXPECT_EQ(q.GetItem(0)->Sender.Get(), nullptr);
  TMemoryStream s;
  q.SaveToStream(s);  // stored with an empty sender name
  s.SetPosition(0);
  TTimerList back;
  bool asked = false;
  back.FindObject = [&](const std::string&) -> TEventSender* {
    asked = true;
    return nullptr;
  };
  back.LoadFromStream(s, 144);
  EXPECT_FALSE(asked);
  EXPECT_EQ(back.GetItem(0)->Sender.Get(), nullptr);
}

TEST(InterpQueue, SaveRecordOfBothVersions) {
  TButton a("btn");
  TTimerList q;
  TArrayString args;
  args.Add("1");
  q.Post(&a, "p.qsb:l", &args, 5);
  q.GetItem(0)->Level = 3;
  TMemoryStream s;
  q.SaveToStream(s);
  s.SetPosition(0);
  TTimerList back;
  back.FindObject = [&](const std::string& name) -> TEventSender* {
    return name == "btn" ? &a : nullptr;
  };
  back.LoadFromStream(s, 114);
  ASSERT_EQ(back.Count(), 1);
  EXPECT_EQ(back.GetItem(0)->Level, 3);  // running, not pending
  EXPECT_EQ(back.GetItem(0)->Sender.Get(), &a);
  EXPECT_EQ(back.GetItem(0)->Handler, "p.qsb:l");

  // Version 113 stores a level flag byte.
  TMemoryStream old;
  WriteStreamInt(old, 1);
  WriteStreamString(old, "h.qsb");
  WriteStreamString(old, "");
  WriteStreamByte(old, 7);
  WriteStreamByte(old, 9);  // non-zero: level 1
  WriteStreamInt(old, 0);   // no arguments
  old.SetPosition(0);
  back.LoadFromStream(old, 113);
  EXPECT_EQ(back.GetItem(0)->Level, 1);
  EXPECT_EQ(back.GetItem(0)->EventId, 7);
  TMemoryStream bad;
  WriteStreamInt(bad, 1000000);
  bad.SetPosition(0);
  EXPECT_THROW(back.LoadFromStream(bad, 144), EOrviError);
}

}  // namespace
