// Compiled pages: the page file, every command's stored body at the page versions its fields
// depend on, the factory, labels and the runtime-state tag.

#include "script/pages/page.h"

#include <gtest/gtest.h>

#include "core/records.h"
#include "host/hostglobals.h"
#include "script/pages/command_classes.h"
#include "script/params/vartable.h"
#include "support/error_of.h"
#include "support/page_builder.h"
#include "support/test_bytes.h"

namespace {

using namespace orvi;
using orvi::test::ErrorOf;
using orvi::test::TPageBuilder;

// The name is set before loading because the old-version warning shows it and the page's own
// variable is named after it. A load error passes through to the caller, which ErrorOf relies on.
std::unique_ptr<TPage> LoadBytes(const std::vector<std::uint8_t>& bytes) {
  auto page = std::make_unique<TPage>();
  page->Name = "test.qsb";
  TMemoryStream s = orvi::test::StreamOf(bytes);
  page->LoadFromStream(s);
  return page;
}

// Expressions are compared by the bytes they save, which can be set directly against the bytes the
// builder put into the page.
std::vector<std::uint8_t> Saved(const TOrviParser& p) {
  TMemoryStream s;
  p.SaveToStream(s);
  return orvi::test::Contents(s);
}

TEST(PagesFile, PropertySetsOfEverySize) {
  struct Case {
    std::int32_t size, count;
  };
  // A set has one bit for each property id, so its size limits the ids it can hold: 10 bytes cover
  // ids 0 to 79 and 22 bytes cover 0 to 175. Id 151 is in byte 151 / 8 = 18, which only the sets
  // longer than 18 bytes have.
  for (const Case& c : {Case{22, 64}, Case{30, 64}, Case{10, 64}, Case{22, 70}}) {
    SCOPED_TRACE(testing::Message() << c.size << " x " << c.count);
    TPageBuilder b;
    b.SetSize = c.size;
    b.SetCount = c.count;
    b.AddProperty(11, PR_NAME);
    b.AddProperty(11, PR_TAG);  // id 151: byte 18, beyond a 10-byte set
    b.AddProperty(63, PR_LEFT);
    b.Sets[66] = std::vector<std::uint8_t>(22, 0xFF);  // stored set 66: ignored
    b.Commands.push_back(b.Sample(0, 1));
    const auto page = LoadBytes(b.Bytes());
    EXPECT_TRUE(page->HasProperty(11, PR_NAME));
    EXPECT_EQ(page->HasProperty(11, PR_TAG), c.size > 18);
    EXPECT_TRUE(page->HasProperty(63, PR_LEFT));
    EXPECT_FALSE(page->HasProperty(2, PR_NAME));
    ASSERT_EQ(page->Commands.Count(), 1);  // the command after the sets is found
    // A wrong step over the sets would start reading commands at the wrong offset, so the line
    // number confirms that both size and count were followed.
    EXPECT_EQ(page->Commands.GetCommand(0)->Line, 1001);
  }
}

TEST(PagesFile, VersionsAndOpcodes) {
  // The callbacks below hold a reference to this list, so the host is cleared before the test goes
  // out of scope.
  std::vector<std::string> calls;
  ResetHostGlobals();
  ScriptHost().Warning = [&](const std::string& text, const std::string& caption) {
    calls.push_back(caption + ":" + text);
  };
  ScriptHost().CloseMainWindow = [&] { calls.push_back("close"); };
  ScriptHost().Log = [&](const std::string& line) {
    calls.push_back("log");
    (void)line;
  };
  TPageBuilder old;
  // A page of version 102 is too old: the user is asked to rebuild it, then the main window is
  // closed, and both stop flags are set. The order of the two calls is checked as well.
  old.Version = 102;
  EXPECT_EQ(LoadBytes(old.Bytes())->Commands.Count(), 0);
  EXPECT_EQ(calls, (std::vector<std::string>{"警告:test.qsb\r\nリビルドしてください", "close"}));
  EXPECT_TRUE(StopFlag && FatalFlag);
  ResetHostGlobals();
  calls.clear();
  TPageBuilder newer;
  // A page of version 118 is only logged, with no box and no close, and its stored command is not
  // loaded. The flags were reset above so that this load starts clean of the first one.
  newer.Version = 118;
  newer.Commands.push_back(newer.Sample(3, 1));
  EXPECT_EQ(LoadBytes(newer.Bytes())->Commands.Count(), 0);
  EXPECT_EQ(calls, std::vector<std::string>{"log"});
  ScriptHost() = {};

  // A page that was never loaded has defaults of its own, including property sets: opcode 59 has a
  // name but no left position.
  TPage page;
  EXPECT_EQ(page.Version, 200);
  EXPECT_EQ(page.ReturnKind, 1);
  EXPECT_TRUE(page.HasProperty(11, PR_ONNOTIFY));
  EXPECT_TRUE(page.HasProperty(59, PR_NAME));
  EXPECT_FALSE(page.HasProperty(59, PR_LEFT));
  // The top bit of the stored opcode is ignored, so 0x80 gives opcode 0. What remains must be a
  // known opcode: 0x40 is 64 and 0xFF becomes 127, and both are refused.
  EXPECT_EQ(CreateCommand(page.Commands, 0x80)->GetOpcode(), 0);
  EXPECT_STREQ(CreateCommand(page.Commands, 0x00)->ClassName(), "TComIf");
  EXPECT_STREQ(CreateCommand(page.Commands, 30)->ClassName(), "TComBtnNew");
  EXPECT_STREQ(CreateCommand(page.Commands, 58)->ClassName(), "TComEntryHist");
  EXPECT_EQ(ErrorOf([&] { CreateCommand(page.Commands, 0x40); }), "不正なコマンド");
  EXPECT_EQ(ErrorOf([&] { CreateCommand(page.Commands, 0xFF); }), "不正なコマンド");
}

// Builds one sample of each opcode at each listed version and checks that the loaded command holds
// what the builder stored. A new field that depends on the page version needs the versions on both
// sides of its change in this list.
TEST(PagesCommands, EveryOpcodeRoundTripsAtItsVersions) {
  for (std::int32_t version : {103, 104, 105, 107, 108, 110, 111, 116, 117}) {
    for (int op = 0; op < kOpcodeCount; ++op) {
      SCOPED_TRACE(testing::Message() << "opcode " << op << " version " << version);
      TPageBuilder b;
      b.Version = version;
      b.AddProperty(static_cast<std::uint8_t>(op), PR_NAME);
      b.AddProperty(static_cast<std::uint8_t>(op), PR_LEFT);
      b.AddProperty(static_cast<std::uint8_t>(op), PR_CAPMASKLEVEL);
      b.Commands.push_back(b.Sample(static_cast<std::uint8_t>(op), op + 1));
      b.Commands.push_back(b.Sample(3, 99));  // a label after it: the body was read to its end
      const auto page = LoadBytes(b.Bytes());
      ASSERT_EQ(page->Commands.Count(), 2);
      const TCommand& c = *page->Commands.GetCommand(0);
      const auto& built = b.Commands[0];
      EXPECT_EQ(c.GetOpcode(), op);
      EXPECT_EQ(c.Indent, built.Indent);
      EXPECT_EQ(c.Line, built.Line);
      EXPECT_EQ(c.Skip, built.Skip);
      EXPECT_EQ(c.Continue, built.Continue);
      if (const auto* component = dynamic_cast<const TComComponent*>(&c)) {
        // The loaded command keeps its properties by id, with null for those not stored, while the
        // builder lists only the stored ones in id order. So k moves on only at a property that is
        // there, and must end at the builder's count.
        std::size_t k = 0;
        for (int id = 0; id < kPropertyCount; ++id) {
          if (!component->Properties[static_cast<std::size_t>(id)]) continue;
          ASSERT_LT(k, built.Properties.size());
          EXPECT_EQ(Saved(*component->Properties[static_cast<std::size_t>(id)]),
                    built.Properties[k++]);
        }
        EXPECT_EQ(k, built.Properties.size());
      }
      std::size_t present = 0;
      for (const TCommandField& f : c.Fields) {
        // A field that this page version does not store stays in the command but is marked as not
        // present. It has no partner in the builder's list, so it is skipped without moving the
        // index.
        if (!f.Present) continue;
        ASSERT_LT(present, built.Fields.size());
        const auto& want = built.Fields[present++];
        switch (f.Kind) {
          case TFieldKind::Expression:
            EXPECT_EQ(Saved(*f.Expression), want.Bytes);
            break;
          case TFieldKind::Text:
            EXPECT_EQ(f.Text, want.Text);
            break;
          case TFieldKind::Int32:
          case TFieldKind::Byte:
            EXPECT_EQ(f.Int, want.Int);
            break;
          case TFieldKind::Data:
            EXPECT_EQ(f.Data, want.Bytes);
            break;
          case TFieldKind::Expressions:
            // The sizes must match before the loop, which indexes the builder's list by the loaded
            // one's length.
            ASSERT_EQ(f.List.size(), want.List.size());
            for (std::size_t i = 0; i < f.List.size(); ++i)
              EXPECT_EQ(Saved(*f.List[i]), want.List[i]);
            break;
        }
      }
      // Catches a field that was stored in the page but not marked present by the loader.
      EXPECT_EQ(present, built.Fields.size());
      EXPECT_EQ(page->Commands.IndexOfLabel("表示9900"), 1);
    }
  }
}

TEST(PagesCommands, FixedFlagsLabelsAndState) {
  TPageBuilder b;
  for (int op : {2, 32, 33, 27, 46, 38, 39, 61, 62, 63, 0}) {
    auto c = b.Sample(static_cast<std::uint8_t>(op), 2);  // stored continue 1, skip 0
    b.Commands.push_back(c);
  }
  const auto page = LoadBytes(b.Bytes());
  struct Case {
    int index;
    bool continues, skips;
  };
  // The index is the position in the opcode list above. Opcode 0, at index 10, gives back the
  // stored flags, continue 1 and skip 0. Opcode 27, at index 3, fixes both the other way round,
  // and 46, 38 and 39 give neither.
  const Case cases[] = {{0, true, false},  {1, true, false},  {2, true, false},  {3, false, true},
                        {4, false, false}, {5, false, false}, {6, false, false}, {7, false, true},
                        {8, false, true},  {9, false, true},  {10, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(page->Commands.GetCommand(c.index)->ClassName());
    EXPECT_EQ(page->Commands.GetCommand(c.index)->GetContinue(), c.continues);
    EXPECT_EQ(page->Commands.GetCommand(c.index)->GetSkip(), c.skips);
  }

  // A comment whose text equals a label is found like the label; the first match wins.
  TPageBuilder labels;
  auto comment = labels.Sample(27, 5);
  comment.Fields[0].Text = "start";
  auto label = labels.Sample(3, 6);
  label.Fields[0].Text = "start";
  // The comment is at index 1 and the label at index 2, so the search has to return 1.
  labels.Commands = {labels.Sample(13, 1), comment, label};
  const auto lp = LoadBytes(labels.Bytes());
  EXPECT_EQ(lp->Commands.IndexOfLabel("start"), 1);
  EXPECT_EQ(lp->Commands.IndexOfLabel("START"), -1);  // exact case
  // A command whose behaviour is not built names itself in its error (a class of the test's
  // own: which opcodes still lack their behaviour changes as the families land).
  struct TNoBehaviour : TCommand {
    using TCommand::TCommand;
    // The error text takes its command name from this opcode: 13 gives "Flip", and the class name
    // does not appear in it.
    std::uint8_t GetOpcode() const override { return 13; }
    const char* ClassName() const override { return "TNoBehaviour"; }
  };
  TNoBehaviour unbuilt(lp->Commands);
  EXPECT_EQ(ErrorOf([&] {
              TPage* p = lp.get();
              std::int32_t pc = 0;
              unbuilt.Execute(nullptr, p, pc);
            }),
            "Flip:この命令は使えません");

  struct Tag {
    std::string bytes;
    std::int32_t version;
    std::int64_t after;
  };
  // The tag is "orvi" and three characters of version, 7 bytes in all. If those three are not
  // digits the version is 0, but the 7 bytes are still consumed. Data that is too short or does
  // not start with the tag also gives 0, and the position goes back to where it was.
  const Tag tags[] = {
      {"orvi100xyz", 100, 7}, {"orviabcxyz", 0, 7}, {"orvi1", 0, 0}, {"abcdefgh", 0, 0}};
  for (const Tag& t : tags) {
    SCOPED_TRACE(t.bytes);
    TMemoryStream s =
        orvi::test::StreamOf(std::vector<std::uint8_t>(t.bytes.begin(), t.bytes.end()));
    EXPECT_EQ(TCommand::ReadStateVersion(s), t.version);
    EXPECT_EQ(s.GetPosition(), t.after);
  }
}

TEST(PagesFile, TruncationsAndDamagedCounts) {
  TPageBuilder b;
  b.AddProperty(8, PR_NAME);
  for (int op : {5, 8, 13, 20, 59})
    b.Commands.push_back(b.Sample(static_cast<std::uint8_t>(op), op));
  const std::vector<std::uint8_t> bytes = b.Bytes();
  // The whole page must load first, so that each failure below can only come from the cut.
  ASSERT_EQ(LoadBytes(bytes)->Commands.Count(), 5);
  // Every shorter length has to raise an error, even a cut that falls exactly between two
  // commands: a page may not load with fewer commands than it was stored with.
  for (std::size_t n = 0; n < bytes.size(); ++n) {
    const std::vector<std::uint8_t> cut(bytes.begin(),
                                        bytes.begin() + static_cast<std::ptrdiff_t>(n));
    EXPECT_NE(ErrorOf([&] { LoadBytes(cut); }), "") << n;
  }
  // The set count is at offset 5 and the set size at offset 9, both 4 bytes with the lowest first.
  // Offset + 3 is the top byte, so 0xFF or 0x80 there sets the sign bit.
  for (const auto& [offset, value] :
       std::vector<std::pair<std::size_t, std::uint8_t>>{{5 + 3, 0xFF}, {9 + 3, 0x80}}) {
    std::vector<std::uint8_t> bad = bytes;
    bad[offset] = value;  // a negative set count, a negative set size
    EXPECT_EQ(ErrorOf([&] { LoadBytes(bad); }), "damaged data");
  }
  // The page's variable goes with the page.
  ParamMan = std::make_unique<TParamCollection>();
  ParamMan->AddNamedVariable(PT_INT,
                             "\x01"
                             "test.qsb");
  // The returned page is not kept, so it is destroyed at the end of this statement and takes the
  // variable named "\x01" plus the page name with it.
  LoadBytes(bytes);
  EXPECT_EQ(ParamMan->FindVariableItem("\x01"
                                       "test.qsb"),
            nullptr);
  ParamMan.reset();
}

}  // namespace
