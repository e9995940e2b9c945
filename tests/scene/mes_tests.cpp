// The message window: pages, reveal, events, links and the read-mark and history ties.

#include <gtest/gtest.h>

#include "scene/qitemex/mes.h"

namespace orvi {
namespace {

TEST(MesWindow, StartsEmpty) {
  TOrviMes window;
  EXPECT_EQ(window.GetCompoType(), 13);
  EXPECT_EQ(window.GetCount(), 0);
  EXPECT_EQ(window.GetIndex(), 0);
  EXPECT_EQ(window.SourceMode(), 0);
}

}  // namespace
}  // namespace orvi
