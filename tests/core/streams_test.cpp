// The memory, file and resource streams.

#include "core/streams.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "core/errors.h"
#include "platform/resources.h"
#include "support/error_of.h"
#include "support/temp_dir.h"

namespace {

using orvi::EOrviError;
using orvi::TMemoryStream;
using Bytes = std::vector<std::uint8_t>;

using orvi::test::ErrorOf;

// Exercises the three stream kinds through their shared calls for seeking, reading and sizing. The
// memory stream tests cover positions past the end and growth; the file tests cover open modes,
// error texts and saving a memory stream over an existing file; the resource test reads embedded
// bytes that cannot be written. Contents copies a memory stream's bytes from its start, whatever
// the position, so checking them does not disturb later reads.
Bytes Contents(TMemoryStream& s) {
  return Bytes(s.Memory(), s.Memory() + s.GetSize());
}

TEST(MemoryStream, PositionsBeyondTheEnd) {
  TMemoryStream s;
  s.Write("ab", 2);
  EXPECT_EQ(s.Seek(3, orvi::soFromCurrent), 5);
  std::uint8_t b[4];
  EXPECT_EQ(s.Read(b, 4), 0);
  s.Write("c", 1);  // the gap is filled with zeros
  EXPECT_EQ(Contents(s), (Bytes{'a', 'b', 0, 0, 0, 'c'}));
  // The size is now 6, so 6 - 100 is held at 0, and the next seek gives 6 - 2 = 4.
  EXPECT_EQ(s.Seek(-100, orvi::soFromEnd), 0);
  EXPECT_EQ(s.Seek(-2, orvi::soFromEnd), 4);
  EXPECT_EQ(s.Seek(7, 99), 4);  // an unknown origin leaves the position
  // Shrinking below the position of 4 pulls it back to the new end, 2.
  s.SetSize(2);
  EXPECT_EQ(s.GetPosition(), 2);
  EXPECT_EQ(s.Read(b, 4), 0);
}

TEST(MemoryStream, WriteFromItsOwnMemoryWhileGrowing) {
  TMemoryStream s;
  s.Write("xyz", 3);
  // The source pointer lies in the very buffer being enlarged, so the bytes must still be
  // reachable after it moves.
  s.Write(s.Memory(), 3);  // the memory moves while the stream grows
  EXPECT_EQ(Contents(s), (Bytes{'x', 'y', 'z', 'x', 'y', 'z'}));
}

TEST(FileStream, OpenCreateAndErrors) {
  orvi::test::TTempDir dir;
  const std::string name = dir.File("a.bin");
  // A result of 0 from rfind with start 0 means the message begins with this text; whatever
  // follows the prefix is not checked.
  EXPECT_EQ(ErrorOf([&] {
              orvi::TFileStream(name, orvi::fmOpenRead);
            }).rfind("Cannot open file \"" + name + "\". ", 0),
            0u);
  {
    // The inner scope closes the writer before the file is opened again for reading.
    orvi::TFileStream out(name, orvi::fmCreate);
    out.WriteBuffer("hello", 5);
  }
  orvi::TFileStream in(name, orvi::fmOpenRead | orvi::fmShareDenyWrite);
  EXPECT_EQ(in.GetSize(), 5);
  EXPECT_EQ(in.Seek(-2, orvi::soFromEnd), 3);
  char b[8] = {};
  // Eight bytes are asked for but two remain after position 3; the zeroed array supplies the
  // terminator for the string comparison.
  EXPECT_EQ(in.Read(b, 8), 2);
  EXPECT_STREQ(b, "lo");
  EXPECT_EQ(in.Write("x", 1), 0);  // opened for reading only
  EXPECT_EQ(ErrorOf([&] {
              orvi::TFileStream(dir.File("no/such/folder"), orvi::fmCreate);
            }).rfind("Cannot create file", 0),
            0u);
}

TEST(FileStream, MemorySaveReplacesTheFileWhole) {
  orvi::test::TTempDir dir;
  const std::string name = dir.File("save.dat");
  // The old file is longer than the new data, so leftover bytes would be noticed.
  orvi::test::WriteFileBytes(name, Bytes(100, 7));
  TMemoryStream s;
  s.Write("new", 3);
  s.SaveToFile(name);
  EXPECT_EQ(orvi::test::ReadFileBytes(name), (Bytes{'n', 'e', 'w'}));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}),
            1);  // no temporary left
  TMemoryStream back;
  back.LoadFromFile(name);
  EXPECT_EQ(Contents(back), (Bytes{'n', 'e', 'w'}));
  EXPECT_EQ(back.GetPosition(), 0);
  // A save that cannot be written leaves the old file as it was.
  EXPECT_THROW(s.SaveToFile(dir.File("no/such/folder/save.dat")), EOrviError);
  std::filesystem::create_directory(dir.File("folder"));
  EXPECT_THROW(s.SaveToFile(dir.File("folder")), EOrviError);  // a folder is not replaced
  EXPECT_TRUE(std::filesystem::is_directory(dir.File("folder")));
}

TEST(ResourceStream, ReadOnlyView) {
  static const std::uint8_t data[] = {1, 2, 3, 4};
  orvi::platform::TEmbeddedResources module;
  module.Add("BINTYPE", "DUMMY", data);
  // The lookup ignores letter case: the resource was added under upper-case names.
  orvi::TResourceStream s(module, "dummy", "bintype");
  EXPECT_EQ(s.GetSize(), 4);
  std::uint8_t b[8];
  EXPECT_EQ(s.Seek(1, orvi::soFromBeginning), 1);
  EXPECT_EQ(s.Read(b, 8), 3);
  EXPECT_EQ(b[0], 2);
  EXPECT_EQ(ErrorOf([&] { s.Write(b, 1); }), "Can't write to a read-only resource stream");
  EXPECT_EQ(ErrorOf([&] { orvi::TResourceStream(module, "OTHER", "BINTYPE"); }),
            "Resource OTHER not found");
}

}  // namespace
