// The read-mark registry: marks and the one pending mark through the calls the message windows
// make, the key comparison, and its record alone and inside the project's status entry.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/records.h"
#include "scene/readmarks.h"
#include "script/dbs/dbtables.h"
#include "script/params/vartable.h"
#include "script/project/project.h"
#include "support/status_stand_ins.h"

namespace orvi {
namespace {

// Exercises a registry of read pages that works in two steps: SetPending notes a page for a
// window, and CommitPending turns it into a mark when the same window asks. There is one pending
// slot for all windows, so a later SetPending replaces an earlier one. Marks are grouped by key,
// each key holding parallel lists of commands and pages. The record tests write a filled registry,
// compare its bytes through SameBytes and load it into another one, directly or by way of the
// global TextRead.
bool SameBytes(TMemoryStream& a, TMemoryStream& b) {
  return a.GetSize() == b.GetSize() &&
         std::memcmp(a.Memory(), b.Memory(), static_cast<std::size_t>(a.GetSize())) == 0;
}

// The argument orders differ: SetPending takes window, key, page, command, while IsRead takes key,
// command, page. Swapping the last two compiles without complaint, which is why the reversed pair
// is checked as well.
TEST(ReadMarks, RevealingPageTwoMarksOnlyPageTwo) {
  TOrviReadList marks;
  // Pages 0 and 1 were shown and skipped (no window revealed them); page 2 was revealed.
  marks.SetPending("mes", "story.qsb", 0, 3);
  marks.SetPending("mes", "story.qsb", 1, 3);
  marks.SetPending("mes", "story.qsb", 2, 3);
  marks.CommitPending("mes");
  EXPECT_TRUE(marks.IsRead("story.qsb", 3, 2));
  EXPECT_FALSE(marks.IsRead("story.qsb", 3, 0));
  EXPECT_FALSE(marks.IsRead("story.qsb", 3, 1));
  // Command and page are not interchangeable, and another command is another mark.
  EXPECT_FALSE(marks.IsRead("story.qsb", 2, 3));
  EXPECT_FALSE(marks.IsRead("story.qsb", 4, 2));
  // A commit that adds a mark also empties the pending slot.
  EXPECT_EQ(marks.PendingKey(), "");
}

TEST(ReadMarks, OnePendingMarkForAllWindowsCommittedOnlyByItsOwn) {
  TOrviReadList marks;
  marks.SetPending("left", "a.qsb", 0, 1);
  marks.SetPending("right", "a.qsb", 5, 1);  // replaces the left window's page
  EXPECT_EQ(marks.PendingWindow(), "right");
  // The slot now belongs to the right window, so this commit changes nothing, and the left
  // window's page 0 is lost for good.
  marks.CommitPending("left");
  EXPECT_EQ(marks.Count(), 0);
  EXPECT_FALSE(marks.IsRead("a.qsb", 1, 0));
  // Window names compare exactly.
  marks.CommitPending("RIGHT");
  EXPECT_EQ(marks.Count(), 0);
  marks.CommitPending("right");
  EXPECT_TRUE(marks.IsRead("a.qsb", 1, 5));
  EXPECT_FALSE(marks.IsRead("a.qsb", 1, 0));
  // Nothing is pending now: a second commit adds nothing.
  marks.CommitPending("right");
  // One command in the list means that the second commit did not append the pair again.
  EXPECT_EQ(marks.Items(0).CommandIndices.size(), 1u);
}

// In a two-byte character the second byte can have the value of an ASCII letter: 0x41 is A and
// 0x61 is a. Folding byte by byte would merge two different characters into one key, so a trail
// byte has to be compared as it is.
TEST(ReadMarks, KeysFoldAsciiCaseButNeverATrailByte) {
  struct TCase {
    const char* what;
    std::string first, second;
    bool shared;
  };
  const TCase cases[] = {
      {"ASCII letters", "Page1", "PAGE1", true},
      // Both second bytes are trail bytes of the lead 0x83 (two different katakana).
      {"trail bytes A and a", "\x83\x41", "\x83\x61", false},
      {"a trail byte after ASCII", "x\x83\x41", "X\x83\x41", true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TOrviReadList marks;
    marks.SetPending("w", c.first, 1, 2);
    marks.CommitPending("w");
    // Only the first spelling has been committed here, so the second is found just when both fold
    // to one key.
    EXPECT_EQ(marks.IsRead(c.second, 2, 1), c.shared);
    marks.SetPending("w", c.second, 4, 2);
    marks.CommitPending("w");
    // A shared key gets the second mark added to its existing entry; a different key opens an
    // entry of its own.
    EXPECT_EQ(marks.Count(), c.shared ? 1 : 2);
    EXPECT_TRUE(marks.IsRead(c.first, 2, 1));
    EXPECT_TRUE(marks.IsRead(c.second, 2, 4));
  }
}

// A pair that is already present is not added twice, even under another spelling of the key.
// Unlike a commit that adds a mark, this one leaves the slot filled, with the key as it was last
// spelled.
TEST(ReadMarks, CommittingAPairAlreadyThereKeepsThePendingMark) {
  TOrviReadList marks;
  marks.SetPending("w", "k", 1, 2);
  marks.CommitPending("w");
  marks.SetPending("w", "K", 1, 2);
  marks.CommitPending("w");
  ASSERT_EQ(marks.Count(), 1);
  EXPECT_EQ(marks.Items(0).CommandIndices, std::vector<std::int32_t>{2});
  EXPECT_EQ(marks.Items(0).PageIndices, std::vector<std::int32_t>{1});
  EXPECT_EQ(marks.PendingKey(), "K");
}

TEST(ReadMarks, ClearFreesTheMarksAndThePendingKey) {
  TOrviReadList marks;
  marks.SetPending("w", "k", 1, 2);
  marks.CommitPending("w");
  marks.SetPending("w", "k", 3, 2);
  marks.Clear();
  EXPECT_EQ(marks.Count(), 0);
  EXPECT_EQ(marks.PendingKey(), "");
  // The window name matches the one used before, so a pending mark that outlived Clear would be
  // added here.
  marks.CommitPending("w");
  EXPECT_EQ(marks.Count(), 0);
}

// A registry with two keys, marks of each, and a pending mark.
void Fill(TOrviReadList& marks) {
  marks.SetPending("mes", "one.qsb", 0, 1);
  marks.CommitPending("mes");
  marks.SetPending("mes", "one.qsb", 2, 7);
  marks.CommitPending("mes");
  // A page of -1 and a command of 0 must be stored as they are, not taken for missing values.
  marks.SetPending("mes", "\x83\x41.qsb", -1, 0);
  marks.CommitPending("mes");
  // Left uncommitted and set by another window, so that the record has a pending part that differs
  // from the marks.
  marks.SetPending("sub", "one.qsb", 9, 8);
}

// The record starts with the number of keys. For each key come its text, its number of marks, all
// the commands and then all the pages. The pending key, command, page and window close it.
TEST(ReadMarksRecord, TheLayoutAndWriteReadWrite) {
  TOrviReadList marks;
  Fill(marks);
  TMemoryStream first;
  marks.SaveToStream(first);
  TMemoryStream expected;
  WriteStreamInt(expected, 2);
  WriteStreamString(expected, "one.qsb");
  WriteStreamInt(expected, 2);
  // The marks are page 0 of command 1 and page 2 of command 7, hence 1, 7 and then 0, 2.
  for (std::int32_t v : {1, 7, 0, 2}) WriteStreamInt(expected, v);  // commands, then pages
  WriteStreamString(expected, "\x83\x41.qsb");
  WriteStreamInt(expected, 1);
  for (std::int32_t v : {0, -1}) WriteStreamInt(expected, v);
  WriteStreamString(expected, "one.qsb");
  WriteStreamInt(expected, 8);
  WriteStreamInt(expected, 9);
  WriteStreamString(expected, "sub");
  EXPECT_TRUE(SameBytes(first, expected));

  TOrviReadList loaded;
  // Gives the registry a mark beforehand, to show that loading replaces the contents and does not
  // add to them.
  loaded.SetPending("x", "stale", 1, 1);
  loaded.CommitPending("x");
  first.SetPosition(0);
  loaded.LoadFromStream(first, 100);
  EXPECT_EQ(first.GetPosition(), first.GetSize());
  EXPECT_FALSE(loaded.IsRead("stale", 1, 1));
  EXPECT_TRUE(loaded.IsRead("ONE.QSB", 7, 2));
  EXPECT_FALSE(loaded.IsRead("one.qsb", 8, 9));  // still pending
  EXPECT_EQ(loaded.PendingWindow(), "sub");
  TMemoryStream second;
  loaded.SaveToStream(second);
  EXPECT_TRUE(SameBytes(first, second));
}

// For this version the load empties the registry without reading: the integer in the stream stays
// unread, and the position remains 0.
TEST(ReadMarksRecord, AVersion99RecordLeavesItEmpty) {
  TOrviReadList marks;
  Fill(marks);
  TMemoryStream stream;
  WriteStreamInt(stream, 1);
  stream.SetPosition(0);
  marks.LoadFromStream(stream, 99);
  EXPECT_EQ(marks.Count(), 0);
  EXPECT_EQ(marks.PendingKey(), "");
  EXPECT_EQ(stream.GetPosition(), 0);
}

TEST(ReadMarksRecord, CountsBeyondTheBytesLeftGiveTheCleanError) {
  struct TCase {
    const char* what;
    std::vector<std::int32_t> ints;  // the record's int32s, from its start
  };
  // A mark takes 8 bytes, 4 for the command and 4 for the page, so 0x10000000 of them need
  // 0x80000000 bytes, one more than a signed 32-bit product can hold. The count must be rejected
  // without relying on such a product.
  const TCase cases[] = {
      {"entries", {1000000}},
      {"negative entries", {-1}},
      {"marks", {1, 0, 0x10000000}},
      {"negative marks", {1, 0, -5}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TMemoryStream stream;
    for (std::int32_t v : c.ints) WriteStreamInt(stream, v);
    stream.SetPosition(0);
    TOrviReadList marks;
    // Caught by hand because the message matters too; EXPECT_THROW would check just the type.
    try {
      marks.LoadFromStream(stream, 103);
      ADD_FAILURE() << "no error";
    } catch (const EOrviError& e) {
      EXPECT_STREQ(e.what(), kDamagedData);
    }
  }
  // A record cut short raises the stream's own error.
  TMemoryStream cut;
  WriteStreamInt(cut, 1);
  // The stream ends where the number of marks should follow.
  WriteStreamString(cut, "k");
  cut.SetPosition(0);
  TOrviReadList marks;
  EXPECT_THROW(marks.LoadFromStream(cut, 103), EOrviError);
}

TEST(ReadMarksRecord, TheStatusEntryCarriesTheMarksThroughTextRead) {
  ParamMan = std::make_unique<TParamCollection>();
  DBMan.Clear();
  test::TMemoryPictureCache cache;
  TOrviReadList marks;
  Fill(marks);
  // TextRead holds the address of a local registry. The status entry is written from whichever
  // registry it points to and read back into it, so it is switched to the empty one between the
  // two calls.
  TextRead = &marks;
  TMemoryStream entry;
  ASSERT_TRUE(WriteStatusEntry(entry));

  TOrviReadList restored;
  TextRead = &restored;
  entry.SetPosition(0);
  EXPECT_EQ(ReadStatusEntry(entry), kStatusVersion);
  // The entry must be used up exactly; a part read too short or too long would shift whatever
  // follows it.
  EXPECT_EQ(entry.GetPosition(), entry.GetSize());
  EXPECT_TRUE(restored.IsRead("one.qsb", 1, 0));
  EXPECT_TRUE(restored.IsRead("one.qsb", 7, 2));
  EXPECT_TRUE(restored.IsRead("\x83\x41.qsb", 0, -1));
  EXPECT_EQ(restored.PendingWindow(), "sub");
  TMemoryStream a, b;
  marks.SaveToStream(a);
  restored.SaveToStream(b);
  EXPECT_TRUE(SameBytes(a, b));

  // Cleared before the registries go out of scope, so that the global does not keep the address of
  // a destroyed object.
  TextRead = nullptr;
  ParamMan.reset();
  DBMan.Clear();
}

}  // namespace
}  // namespace orvi
