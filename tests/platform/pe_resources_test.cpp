// The PE resource reader, on images that the test builds byte by byte.

#include "platform/pe_resources.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "platform/resources.h"
#include "support/pe_writer.h"
#include "support/temp_dir.h"

namespace {

using orvi::platform::FindPeResource;
using orvi::platform::TPeResourceKey;
using orvi::platform::TPeStatus;
using orvi::test::BuildPeImage;
using orvi::test::TPeResource;
using Bytes = std::vector<std::uint8_t>;

// Looks resources up by type and name in PE images built in memory and checks the status, the
// bytes and the error text that come back. One shared set of resources feeds the tests: intact
// images must give the exact bytes, while cut, altered or looping ones may fail but must never
// yield data outside their buffer. A result's data is a view into the image passed in, so that
// image has to outlive it. The last test repeats the lookup through a file on disk.
const std::vector<TPeResource>& SampleResources() {
  static const std::vector<TPeResource> resources = {
      {u"BINTYPE", 0, u"DUMMY", 0, {'v', 'f', 1, 2, 3}},
      {u"BINTYPE", 0, u"OTHER", 0, {9}},
      {u"", 10, u"", 5, {7, 7}},  // RT_RCDATA, id 5
      {u"", 14, u"MAINICON", 0, Bytes(300, 0xAB)},
  };
  return resources;
}

TPeResourceKey Key(const char* text) {
  return TPeResourceKey::FromText(text);
}

TEST(PeResources, FindsByNameAndIdInBothFormats) {
  struct Case {
    const char* type;
    const char* name;
    Bytes expected;  // empty: not there
  };
  // The misses matter as much as the hits: "DUMM" shows that a prefix is no match, and "RCDATA" is
  // taken as a plain name, not as another spelling of type id 10.
  const Case cases[] = {
      {"BINTYPE", "DUMMY", {'v', 'f', 1, 2, 3}},
      {"bintype", "dummy", {'v', 'f', 1, 2, 3}},  // names compare without regard to case
      {"BINTYPE", "OTHER", {9}},
      {"#10", "#5", {7, 7}},
      {"#14", "MainIcon", Bytes(300, 0xAB)},
      {"BINTYPE", "DUMM", {}},
      {"BINTYPE", "#5", {}},
      {"#10", "#6", {}},
      {"RCDATA", "#5", {}},
  };
  for (bool plus : {false, true}) {
    // Both header layouts are built from the same resources, so the cases must come out alike.
    const Bytes image = BuildPeImage(SampleResources(), {.Pe32Plus = plus});
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.type) + "/" + c.name + (plus ? " PE32+" : " PE32"));
      const auto r = FindPeResource(image, Key(c.type), Key(c.name));
      // Empty bytes mean "not there", so a resource of zero length cannot be listed in this table.
      if (c.expected.empty()) {
        EXPECT_EQ(r.Status, TPeStatus::Missing) << r.Error;
      } else {
        ASSERT_EQ(r.Status, TPeStatus::Found) << r.Error;
        EXPECT_EQ(Bytes(r.Data.begin(), r.Data.end()), c.expected);
      }
    }
  }
}

TEST(PeResources, KeysFromText) {
  EXPECT_TRUE(Key("#123").IsId);
  EXPECT_EQ(Key("#123").Id, 123);
  EXPECT_FALSE(Key("#").IsId);
  EXPECT_FALSE(Key("#12a").IsId);
  // Ids have 16 bits; 70000 is above 65535, so the text stays a name.
  EXPECT_FALSE(Key("#70000").IsId);
  EXPECT_EQ(Key("ＡＢ").Name, u"ＡＢ");  // CP932 names become UTF-16
}

TEST(PeResources, NonPeAndDamagedImages) {
  EXPECT_EQ(FindPeResource(Bytes{}, Key("A"), Key("B")).Status, TPeStatus::NotPe);
  EXPECT_EQ(FindPeResource(Bytes(100, 'M'), Key("A"), Key("B")).Status, TPeStatus::NotPe);

  Bytes image = BuildPeImage(SampleResources());
  // The data entry of the first resource points far outside the file.
  const auto found = FindPeResource(image, Key("BINTYPE"), Key("DUMMY"));
  ASSERT_EQ(found.Status, TPeStatus::Found);
  // The data lies inside `image` itself, which makes the pointer difference its file offset.
  const std::size_t dataAt = static_cast<std::size_t>(found.Data.data() - image.data());
  for (std::size_t i = 0x200; i + 4 <= image.size(); i += 4) {
    // Find the data entry: it holds the RVA of the data (section RVA + offset in the section).
    const std::uint32_t rva = 0x1000 + static_cast<std::uint32_t>(dataAt - 0x200);
    // Numbers are stored low byte first. Data at file offset 0x2A0 would have RVA 0x10A0, bytes A0
    // 10 00 00; the 5 after them is the low byte of the size and tells DUMMY's entry from other
    // matches.
    if (image[i] == (rva & 0xFF) && image[i + 1] == ((rva >> 8) & 0xFF) && image[i + 2] == 0 &&
        image[i + 3] == 0 && image[i + 4] == 5) {
      image[i + 6] = 0x7F;  // size 0x7F0005
      break;
    }
  }
  const auto damaged = FindPeResource(image, Key("BINTYPE"), Key("DUMMY"));
  EXPECT_EQ(damaged.Status, TPeStatus::Damaged);
  EXPECT_FALSE(damaged.Error.empty());

  // A directory whose entry points back at the root stops after three levels.
  Bytes looped = BuildPeImage({{u"", 1, u"", 1, {1}}});
  // The root's header takes 16 bytes and its first entry starts with a 4-byte id, so the entry's
  // offset field begins at 16 + 4. Its top bit, the 0x80 written last, marks a subdirectory.
  looped[0x200 + 16 + 4] = 0x00;  // root entry -> subdirectory at offset 0 (the root itself)
  looped[0x200 + 16 + 5] = 0x00;
  looped[0x200 + 16 + 6] = 0x00;
  looped[0x200 + 16 + 7] = 0x80;
  const auto loop = FindPeResource(looped, Key("#1"), Key("#1"));
  EXPECT_NE(loop.Status, TPeStatus::Found);
}

TEST(PeResources, EveryTruncationAndCorruptionIsSafe) {
  const Bytes image = BuildPeImage(SampleResources());
  for (std::size_t n = 0; n < image.size(); ++n) {
    const Bytes cut(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(n));
    const auto r = FindPeResource(cut, Key("BINTYPE"), Key("DUMMY"));
    // A cut image may still give a result if the data survived; then the view must lie within the
    // shortened copy.
    if (r.Status == TPeStatus::Found) {
      EXPECT_GE(r.Data.data(), cut.data());
      EXPECT_LE(r.Data.data() + r.Data.size(), cut.data() + cut.size());
    }
  }
  // The fixed seed repeats the same corruptions on each run, so a failing round can be reproduced.
  std::mt19937 rng(7);
  for (int round = 0; round < 3000; ++round) {
    Bytes bad = image;
    // The range covers the headers and the first 0x100 bytes from 0x200 on, where the directories
    // start. Positions may repeat, so a round changes at most four bytes.
    for (int k = 0; k < 4; ++k) bad[rng() % 0x300] = static_cast<std::uint8_t>(rng());
    const auto r = FindPeResource(bad, Key("#14"), Key("MAINICON"));
    if (r.Status == TPeStatus::Found) {
      EXPECT_LE(r.Data.data() + r.Data.size(), bad.data() + bad.size());
    }
  }
}

TEST(PeResources, FileModule) {
  orvi::test::TTempDir dir;
  const std::string exe = dir.File("game.exe");
  orvi::test::WriteFileBytes(exe, BuildPeImage(SampleResources()));
  std::string error;
  auto module = orvi::platform::TPeFileModule::Open(exe, &error);
  ASSERT_NE(module, nullptr) << error;
  const auto data = module->Find("BINTYPE", "DUMMY");
  ASSERT_TRUE(data.has_value());
  EXPECT_EQ(Bytes(data->begin(), data->end()), (Bytes{'v', 'f', 1, 2, 3}));
  EXPECT_FALSE(module->Find("BINTYPE", "NONE").has_value());

  const std::string text = dir.File("readme.txt");
  orvi::test::WriteFileBytes(text, {'h', 'e', 'l', 'l', 'o'});
  // A readable file that is no PE image gives null and a message; for a file that does not exist
  // only the null is checked.
  EXPECT_EQ(orvi::platform::TPeFileModule::Open(text, &error), nullptr);
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(orvi::platform::TPeFileModule::Open(dir.File("none.exe"), &error), nullptr);
}

}  // namespace
