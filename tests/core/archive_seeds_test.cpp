// The saved seeds of the archive fuzz entry points open as the entry points open them and load
// every member: a seed whose members fail to load would leave the inflater, the unscrambler and
// the range streams unfuzzed.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "fuzz/archive_forms.h"
#include "support/temp_dir.h"

namespace {

using orvi::fuzz::TArchiveForm;

TEST(ArchiveFuzzSeeds, EverySeedLoadsEveryMember) {
  struct Case {
    const char* folder;
    TArchiveForm form;
  };
  const Case cases[] = {
      {"archive", TArchiveForm::Plain},
      {"archive_trailer", TArchiveForm::Trailer},
      {"archive_side_index", TArchiveForm::SideIndex},
      {"resource_archive", TArchiveForm::Resource},
  };
  for (const Case& c : cases) {
    const std::filesystem::path folder = std::filesystem::path(ORVI_FUZZ_CORPUS) / c.folder;
    std::vector<std::filesystem::path> seeds;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      if (entry.path().filename().string().rfind("seed-", 0) == 0) seeds.push_back(entry.path());
    }
    std::sort(seeds.begin(), seeds.end());
    ASSERT_FALSE(seeds.empty()) << folder;
    std::set<int> types;
    for (const auto& seed : seeds) {
      SCOPED_TRACE(seed.string());
      const std::vector<std::uint8_t> bytes = orvi::test::ReadFileBytes(seed.string());
      orvi::fuzz::TScratchFolder scratch;
      orvi::TVrFileCollection archive;
      orvi::fuzz::OpenArchiveForm(scratch, c.form, bytes.data(), bytes.size(), archive);
      ASSERT_TRUE(archive.ArchiveStream);
      orvi::fuzz::TMemberCounts counts;
      EXPECT_TRUE(orvi::fuzz::ReadEveryMember(archive, counts));
      EXPECT_EQ(counts.Failed, 0);
      EXPECT_EQ(counts.Loaded, archive.Count() - 1);  // all but the sentinel
      EXPECT_GE(counts.Loaded, 2);
      for (int i = 0; i < archive.Count() - 1; ++i) types.insert(archive.GetFile(i).StorageType);
    }
    // Each form reaches the inflater, the unscrambler and both kinds of range stream.
    EXPECT_EQ(types, (std::set<int>{0, 1, 2, 3})) << c.folder;
  }
}

}  // namespace
