#pragma once

// Test doubles of the object kinds that the script engine reaches through the small scene
// interfaces (scene/meswindow_link.h, scene/prevmenu_link.h), until those kinds are built: they
// record what the engine asks of them.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "scene/meswindow_link.h"
#include "scene/prevmenu_link.h"
#include "scene/qitems/objecttypes.h"
#include "scene/qitems/orvicontrol.h"

namespace orvi::test {

// A control whose item operations record the index each was given and answer from per-index
// states; its type id is set by the test (a list box's, say).
class TTestItemControl : public TOrviControl {
 public:
  std::int32_t GetCompoType() const override { return TypeId; }
  bool GetItemCheck(std::int32_t i) const override { return Ask("check", i, Checked); }
  void SetItemCheck(std::int32_t i, bool v) override { Tell("check", i, v, Checked); }
  bool GetItemEnabled(std::int32_t i) const override { return Ask("enabled", i, Enabled); }
  void SetItemEnabled(std::int32_t i, bool v) override { Tell("enabled", i, v, Enabled); }
  bool GetItemVisible(std::int32_t i) const override { return Ask("visible", i, Shown); }
  void SetItemVisible(std::int32_t i, bool v) override { Tell("visible", i, v, Shown); }
  bool GetItemSelected(std::int32_t i) const override { return Ask("selected", i, Selected); }
  void SetItemSelected(std::int32_t i, bool v) override { Tell("selected", i, v, Selected); }
  std::int32_t GetItemGroupIndex(std::int32_t i) const override {
    Log.push_back("group " + std::to_string(i));
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(i) * 10u);  // any index
  }
  std::string GetItemText(std::int32_t i) const override {
    Log.push_back("text " + std::to_string(i));
    return "item" + std::to_string(i);
  }
  std::string GetText() const override { return Text; }
  void SetText(const std::string& v) override { Text = v; }

  std::int32_t TypeId = QT_MENU;
  std::string Text;
  std::map<std::int32_t, bool> Checked, Enabled, Shown, Selected;
  // "enabled 2", "set enabled -1 1", ... in call order.
  mutable std::vector<std::string> Log;

 private:
  bool Ask(const char* what, std::int32_t i, const std::map<std::int32_t, bool>& states) const {
    Log.push_back(std::string(what) + " " + std::to_string(i));
    const auto it = states.find(i);
    return it != states.end() && it->second;
  }
  void Tell(const char* what, std::int32_t i, bool v, std::map<std::int32_t, bool>& states) {
    Log.push_back(std::string("set ") + what + " " + std::to_string(i) + " " + (v ? "1" : "0"));
    states[i] = v;
  }
};

// A preview menu (type id 25) with named items.
class TTestPrevMenu : public TTestItemControl, public TPrevMenuLink {
 public:
  TTestPrevMenu() { TypeId = QT_PREVMENU; }
  std::int32_t IndexOfItem(const std::string& name) const override {
    for (std::size_t i = 0; i < Items.size(); ++i) {
      if (Items[i] == name) return static_cast<std::int32_t>(i);
    }
    return -1;
  }
  std::vector<std::string> Items;
};

// A message window (type id 13) that logs its source-mode and text writes in order.
class TTestMessageWindow : public TOrviControl, public TMessageWindowLink {
 public:
  std::int32_t GetCompoType() const override { return QT_MES; }
  void SetSourceMode(std::int32_t mode) override {
    SourceMode = mode;
    Log.push_back("mode " + std::to_string(mode));
  }
  std::string GetText() const override { return Text; }
  void SetText(const std::string& v) override {
    Text = v;
    Log.push_back("text " + v);
  }
  void SetMessageKey(const std::string& pageName) override { Log.push_back("key " + pageName); }
  void SetCommandIndex(std::int32_t index) override {
    Log.push_back("command " + std::to_string(index));
  }
  void SetPacked(bool packed) override {
    Packed = packed;
    Log.push_back(packed ? "packed 1" : "packed 0");
  }
  void SetFirstRow(std::int32_t offset) override {
    Log.push_back("first row " + std::to_string(offset));
  }
  void ClearRows() override { Log.push_back("clear rows"); }
  void AddRow(const std::string& pageName, std::int32_t commandIndex, std::int32_t first,
              std::int32_t last, std::int32_t height, const std::string& variableText) override {
    Log.push_back("row " + pageName + " " + std::to_string(commandIndex) + " " +
                  std::to_string(first) + " " + std::to_string(last) + " " +
                  std::to_string(height) + " [" + variableText + "]");
  }
  // The pages the rebuild leaves: PagesAfterRebuild.
  void RebuildPages(bool withStart) override {
    Count = PagesAfterRebuild;
    Log.push_back(withStart ? "rebuild 1" : "rebuild 0");
  }
  std::int32_t GetCount() const override { return Count; }
  std::int32_t GetIndex() const override { return Index; }
  void SetIndex(std::int32_t v) override {
    Index = v;
    Log.push_back("index " + std::to_string(v));
  }
  std::int32_t SourceMode = 1;
  std::string Text;
  bool Packed = false;
  std::int32_t Count = 0;
  std::int32_t Index = -1;
  std::int32_t PagesAfterRebuild = 0;
  std::vector<std::string> Log;
};

// An edit control (type id 5): the one kind whose input method opens.
class TTestEdit : public TOrviControl {
 public:
  std::int32_t GetCompoType() const override { return QT_EDIT; }
  bool GetImeOpened() const override { return ImeOpened; }
  void SetImeOpened(bool v) override { ImeOpened = v; }
  bool ImeOpened = false;
};

}  // namespace orvi::test
