#include "core/objlist.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Records its own destruction, so that a test sees who freed what and in which order.
struct TProbe {
  TProbe(std::string name, std::vector<std::string>* log) : Name(std::move(name)), Log(log) {}
  ~TProbe() { Log->push_back(Name); }
  std::string Name;
  std::vector<std::string>* Log;
};

using TProbeList = orvi::TObjList<TProbe>;

TEST(ObjList, OwnershipOfEveryOperation) {
  std::vector<std::string> freed;
  {
    TProbeList list;
    for (const char* name : {"a", "b", "c", "d", "e"}) {
      list.Add(std::make_unique<TProbe>(name, &freed));
    }
    list.Insert(0, std::make_unique<TProbe>("first", &freed));
    EXPECT_EQ(list.Count(), 6);
    EXPECT_EQ(list.First()->Name, "first");
    EXPECT_EQ(list.Last()->Name, "e");

    // Delete frees.
    list.Delete(1);  // a
    EXPECT_EQ(freed, std::vector<std::string>{"a"});

    // Remove and Extract hand the object back and free nothing.
    TProbe* c = list[2];
    std::unique_ptr<TProbe> removed = list.Remove(c);
    ASSERT_EQ(removed.get(), c);
    EXPECT_EQ(list.IndexOf(c), -1);
    EXPECT_EQ(list.Remove(c), nullptr);
    std::unique_ptr<TProbe> extracted = list.Extract(0);  // first
    EXPECT_EQ(extracted->Name, "first");
    EXPECT_EQ(freed, std::vector<std::string>{"a"});
    EXPECT_EQ(list.Count(), 3);  // b d e
    EXPECT_EQ(list.IndexOf(list[1]), 1);

    list.Add(nullptr);  // a null slot is allowed and frees nothing
    EXPECT_EQ(list.Count(), 4);
    freed.clear();
  }
  // The handed-back objects die with their owners (the newer first); the list, destroyed last,
  // frees its objects from the first to the last.
  EXPECT_EQ(freed, (std::vector<std::string>{"first", "c", "b", "d", "e"}));
}

TEST(ObjList, ClearFreesFirstToLast) {
  std::vector<std::string> freed;
  TProbeList list;
  for (const char* name : {"1", "2", "3"}) list.Add(std::make_unique<TProbe>(name, &freed));
  list.Clear();
  EXPECT_EQ(freed, (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_EQ(list.Count(), 0);
}

TEST(ObjList, IndexErrors) {
  std::vector<std::string> freed;
  TProbeList list;
  list.Add(std::make_unique<TProbe>("x", &freed));
  EXPECT_THROW(list.Items(1), orvi::EOrviError);
  EXPECT_THROW(list.Delete(-1), orvi::EOrviError);
  EXPECT_THROW(list.Extract(1), orvi::EOrviError);
  EXPECT_THROW(list.Insert(2, nullptr), orvi::EOrviError);
  EXPECT_EQ(list.Count(), 1);
  std::vector<std::string> names;
  for (TProbe* p : list) names.push_back(p->Name);
  EXPECT_EQ(names, std::vector<std::string>{"x"});
}

}  // namespace
