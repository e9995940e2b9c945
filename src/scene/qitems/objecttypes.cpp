/*
 * Keeps one maker slot per type id; registering and lookup share the same id check, so a refused
 * id never indexes the table.
 */
#include "scene/qitems/objecttypes.h"

#include <array>
#include <utility>

namespace orvi {

// The display name of a type sits kObjectTypeCount further on: QT_MES is 13, its display name 13 +
// 28 = 41.
const char* const ObjectTypeNames[2 * kObjectTypeCount] = {
    "QT_NONE",
    "QT_AUDIO",
    "QT_BOX",
    "QT_BUTTON",
    "QT_CINEMA",
    "QT_EDIT",
    "QT_FIRE",
    "QT_HTTP",
    "QT_IMAGES",
    "QT_LABEL",
    "QT_MAP",
    "QT_MEMO",
    "QT_MENU",
    "QT_MES",
    "QT_PARTICLE",
    "QT_TIMER",
    "QT_VIDEO",
    "QT_SOUND",
    "QT_MAPIMG",
    "QT_WAVE",
    "QT_TILE",
    "QT_SLIDER",
    "QT_SCROLLBAR",
    "QT_GAUGE",
    "QT_CGLABEL",
    "QT_PREVMENU",
    "QT_PROPMOTION",
    "QT_CABINET",
    "なし",
    "オーディオ",
    "矩形サーフェス",
    "ボタン",
    "シネマサーフェス",
    "エディット",
    "炎サーフェス",
    "HTTP",
    "画像サーフェス",
    "キャプション",
    "マップ",
    "メモ",
    "メニュー",
    "メッセージボックス",
    "パーティクルサーフェス",
    "タイマー",
    "ムービー",
    "サウンド",
    "選択画像",
    "ウェーブサーフェス",
    "タイルサーフェス",
    "スライダー",
    "スクロールバー",
    "ゲージ",
    "画像キャプション",
    "プレビューメニュー",
    "プロパティモーション",
    "キャビネット",
};

namespace {
std::array<TKindMaker, kObjectTypeCount>& Makers() {
  // Built on the first call, so a kind registering during static initialization finds the table
  // ready.
  static std::array<TKindMaker, kObjectTypeCount> makers;
  return makers;
}
}  // namespace

bool IsBuildableType(std::int32_t typeId) {
  return typeId > QT_AUDIO && typeId < kObjectTypeCount && typeId != QT_MAP;
}

TKindMaker RegisterKind(std::int32_t typeId, TKindMaker maker) {
  // An empty result means either a refused id or a slot that was empty.
  if (!IsBuildableType(typeId)) return TKindMaker();
  return std::exchange(Makers()[static_cast<std::size_t>(typeId)], std::move(maker));
}

const TKindMaker& KindMaker(std::int32_t typeId) {
  // Static because the function returns a reference, which must outlive the call.
  static const TKindMaker none;
  if (!IsBuildableType(typeId)) return none;
  return Makers()[static_cast<std::size_t>(typeId)];
}

}  // namespace orvi
