// The install record: hand-built old versions, our writer's round trip, and damaged counts.

#include "core/install.h"

#include <gtest/gtest.h>

#include <cstring>

#include "core/records.h"
#include "support/error_of.h"
#include "support/temp_dir.h"

namespace {

using orvi::TMemoryStream;
using orvi::TOrviInstallSet;

// Writes rows 2 to 16 with recognisable values.
void WriteHead(TMemoryStream& s, std::int32_t discNumber, std::int32_t discCount) {
  // Row 1, the version tag, is left to the caller, who writes it before calling this or omits it
  // for version 0.
  orvi::WriteStreamInt(s, discNumber);
  orvi::WriteStreamString(s, "PROJ-001");
  for (const char* t : {"タイトル", "会社", "v1"}) orvi::WriteStreamString(s, t);
  orvi::WriteStreamByte(s, 7);
  orvi::WriteStreamString(s, "row8");
  orvi::WriteStreamByte(s, 9);
  // This count fixes the length of row 17, so the caller must follow with values for exactly that
  // many discs, unless the test wants a damaged record.
  orvi::WriteStreamInt(s, discCount);
  orvi::WriteStreamString(s, "row11");
  orvi::WriteStreamInt(s, 12);
  orvi::WriteStreamByte(s, 13);
  orvi::WriteStreamByte(s, 14);
  orvi::WriteStreamString(s, "row15");
  orvi::WriteStreamString(s, "row16");
}

// With no "is" tag the stream starts straight at the disc number, and the loader takes that as
// version 0, whose last row is 19.
TEST(UtilInstall, VersionZeroWithTwoDiscs) {
  TMemoryStream s;
  WriteHead(s, 1, 2);
  // The stream holds all four values of disc 0, then those of disc 1, while DiscValues is indexed
  // by value first and disc second. So DiscValues[0] collects -1 and -5, and DiscValues[3]
  // collects -4 and -8.
  for (std::int32_t v = 1; v <= 8; ++v) orvi::WriteStreamInt(s, -v);  // row 17: 2 discs x 4 int32
  for (std::int32_t v = 1; v <= 4; ++v) orvi::WriteStreamInt(s, 100 + v);
  orvi::WriteStreamByte(s, 19);
  s.SetPosition(0);
  TOrviInstallSet r;
  r.Byte20 = 55;  // rows absent in the version keep their values
  r.LoadFromStream(s);
  EXPECT_EQ(r.Version, 0);
  EXPECT_EQ(r.DiscNumber, 1);
  EXPECT_EQ(r.ProjectId, "PROJ-001");
  EXPECT_EQ(r.Strings4to6[0], "タイトル");
  EXPECT_EQ(r.DiscCount, 2);
  EXPECT_EQ(r.DiscValues[0], (std::vector<std::int64_t>{-1, -5}));  // widened with their sign
  EXPECT_EQ(r.DiscValues[3], (std::vector<std::int64_t>{-4, -8}));
  EXPECT_EQ(r.Values18[3], 104);
  EXPECT_EQ(r.Byte19, 19);
  EXPECT_EQ(r.Byte20, 55);
  EXPECT_TRUE(r.CreatedFiles.empty());
  EXPECT_EQ(r.NoDiscNeeded, 0);
  // Ending exactly at the end shows that no row was read too long or too short.
  EXPECT_EQ(s.GetPosition(), s.GetSize());
}

TMemoryStream Version105() {
  TMemoryStream s;
  // The tag is five bare bytes, with neither a length before it nor a NUL after it.
  s.WriteBuffer("is105", 5);
  WriteHead(s, 0, 1);
  // One disc, so four values, each now 64 bits wide. With the low half first, the third is 0x12
  // and 1, which reads as 0x100000012.
  for (int i = 0; i < 4; ++i) {
    orvi::WriteStreamInt(s, 0x10 + i);  // int64: low, high
    orvi::WriteStreamInt(s, 1);
  }
  // Row 18 as four 64-bit zeros, where version 0 has four int32.
  for (int i = 0; i < 8; ++i) orvi::WriteStreamInt(s, 0);
  orvi::WriteStreamByte(s, 19);
  orvi::WriteStreamByte(s, 20);
  orvi::WriteStreamInt(s, 3);  // CreatedFiles: one empty entry is skipped
  orvi::WriteStreamString(s, "save\\a.txt");
  orvi::WriteStreamString(s, "");
  orvi::WriteStreamString(s, "B.TXT");
  orvi::WriteStreamByte(s, 1);  // NoDiscNeeded
  orvi::WriteStreamByte(s, 23);
  orvi::WriteStreamByte(s, 24);
  s.SetPosition(0);
  return s;
}

TEST(UtilInstall, Version105AndWritingItBack) {
  TMemoryStream s = Version105();
  TOrviInstallSet r;
  // Version 105 ends before this list, yet loading must empty it, unlike Byte20 in the version 0
  // test, which keeps its old value.
  r.ExtraList = {"stale"};
  r.LoadFromStream(s);
  EXPECT_EQ(r.Version, 105);
  EXPECT_EQ(r.DiscValues[2], (std::vector<std::int64_t>{0x100000012ll}));
  EXPECT_EQ(r.CreatedFiles, (std::vector<std::string>{"save\\a.txt", "B.TXT"}));
  EXPECT_EQ(r.NoDiscNeeded, 1);
  EXPECT_EQ(r.Byte24, 24);
  EXPECT_TRUE(r.ExtraList.empty());  // cleared before reading
  EXPECT_EQ(s.GetPosition(), s.GetSize());

  // Our writer: version 108, rows 25 to 28 empty, and it reads back the same.
  TMemoryStream out;
  r.SaveToStream(out);
  // The writer stamps its own version, although r was loaded as 105.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.Memory()), 5), "is108");
  out.SetPosition(0);
  TOrviInstallSet back;
  back.LoadFromStream(out);
  EXPECT_EQ(back.Version, 108);
  EXPECT_EQ(back.CreatedFiles, r.CreatedFiles);
  EXPECT_EQ(back.DiscValues, r.DiscValues);
  EXPECT_EQ(back.Strings4to6, r.Strings4to6);
  EXPECT_EQ(back.Byte24, 24);
  EXPECT_TRUE(back.ExtraList.empty());
  EXPECT_EQ(back.String28, "");
  // Saving the reloaded record must give the same bytes again, which also covers fields that have
  // no check of their own above.
  TMemoryStream again;
  back.SaveToStream(again);
  EXPECT_EQ(again.GetSize(), out.GetSize());
  EXPECT_EQ(std::memcmp(again.Memory(), out.Memory(), static_cast<std::size_t>(out.GetSize())), 0);
}

TEST(UtilInstall, FilesAndDamagedCounts) {
  TOrviInstallSet r;
  r.AddFile("Save\\A.txt");
  r.AddFile("save\\a.TXT");  // differs only in case: nothing added
  EXPECT_EQ(r.CreatedFiles.size(), 1u);
  EXPECT_EQ(r.IndexOfFile("SAVE\\A.TXT"), 0);
  EXPECT_EQ(r.IndexOfFile("other"), -1);

  // The stream ends right after the head. Even 1000, an ordinary number, cannot be true: row 17
  // would need 1000 x 4 x 8 = 32000 bytes.
  for (std::int32_t discs : {-1, 0x7FFFFFFF, 1000}) {
    SCOPED_TRACE(discs);
    TMemoryStream s;
    s.WriteBuffer("is108", 5);
    WriteHead(s, 0, discs);
    s.SetPosition(0);
    TOrviInstallSet bad;
    EXPECT_EQ(orvi::test::ErrorOf([&] { bad.LoadFromStream(s); }), "damaged data");
  }
  TMemoryStream s = Version105();
  // The last 30 bytes are the three single bytes (3), "B.TXT" (4 + 5), the empty entry (4) and
  // "save\\a.txt" (4 + 10). What is left ends with the count 3 and no entry behind it.
  s.SetSize(s.GetSize() - 30);  // cut inside CreatedFiles
  TOrviInstallSet cut;
  EXPECT_NE(orvi::test::ErrorOf([&] { cut.LoadFromStream(s); }), "");
}

TEST(UtilInstall, FileSavesWholeAndNeverDowngradesANewerRecord) {
  orvi::test::TTempDir dir;
  const std::string name = dir.File("install.dat");
  TOrviInstallSet r;
  r.ProjectId = "ID";
  // This sizes the lists in DiscValues, so it has to come before the index [1][1] is used.
  r.SetDiscCount(2);
  r.DiscValues[1][1] = 77;
  ASSERT_TRUE(r.SaveToFile(name));
  TOrviInstallSet back;
  back.LoadFromFile(name);
  EXPECT_EQ(back.ProjectId, "ID");
  EXPECT_EQ(back.DiscValues[1][1], 77);

  // A record of version 109 carries fields we do not know: it is left as it is.
  TMemoryStream newer = Version105();
  // Overwrites the digits of the "is105" tag, so the same body now claims to be version 109.
  newer.Memory()[2] = '1';
  newer.Memory()[3] = '0';
  newer.Memory()[4] = '9';
  orvi::test::WriteFileBytes(
      name, std::vector<std::uint8_t>(newer.Memory(), newer.Memory() + newer.GetSize()));
  TOrviInstallSet future;
  EXPECT_THROW(future.LoadFromFile(name), orvi::EOrviError);  // it ends before rows 25 to 28
  // The load above raised part way, so the version is set by hand and the test does not depend on
  // what the load left behind.
  future.Version = 109;
  EXPECT_FALSE(future.SaveToFile(name));
  // The size on disk is unchanged, so the refused save neither cut the file short nor put our
  // shorter or longer form in its place.
  EXPECT_EQ(orvi::test::ReadFileBytes(name).size(), static_cast<std::size_t>(newer.GetSize()));
}

}  // namespace
