#include "scene/qitems/property_catalogue.h"

namespace orvi {

using enum TPropertyAccess;
using enum TBaseRule;
using enum TCreationRule;

// Columns: access, pair index, base rule, base number, base source (PR_NAME where the rule reads
// none), creation rule, creation number. Flags are 0/1; strings answer and default to empty.
// clang-format off
const TCatalogueEntry PropertyCatalogue[kPropertyCount] = {
    {Pair, -1, Constant, 0, PR_NAME, NonEmpty, 0},  // 0 PR_NAME: an empty name keeps the automatic one
    {Pair, -1, Constant, 0, PR_NAME, ActiveLayer, 0},  // 1 PR_PARENT: no parent; an unknown name means the active layer
    {Pair, -1, Constant, 0, PR_NAME, Default, 0},  // 2 PR_SOURCE
    {Pair, -1, Constant, 0, PR_NAME, Default, 0},  // 3 PR_LEFT
    {Pair, -1, Constant, 0, PR_NAME, Default, 0},  // 4 PR_TOP
    {Pair, -1, Constant, 0, PR_NAME, Default, 0},  // 5 PR_WIDTH
    {Pair, -1, Constant, 0, PR_NAME, Default, 0},  // 6 PR_HEIGHT
    {Pair, -1, Constant, 256, PR_NAME, NoDefault, 0},  // 7 PR_ZOOMX: no default: an empty expression keeps the kind's own zoom
    {Pair, -1, Constant, 0xFFFFFF, PR_NAME, Default, -1},  // 8 PR_COLOR: -1 = no colour
    {Pair, -1, Constant, 0, PR_NAME, Default, 0},  // 9 PR_BORDERWIDTH
    {Pair, -1, Constant, -1, PR_NAME, Default, -1},  // 10 PR_BORDERCOLOR
    {Pair, -1, Constant, 255, PR_NAME, Default, 255},  // 11 PR_ALPHA
    {Field, -1, Constant, 0, PR_NAME, Default, 0},  // 12 PR_PRIORITY: a field, written through SetPriority so the sub-order follows
    {Pair, -1, Constant, 0, PR_NAME, Default, 0},  // 13 PR_OFFSETX
    {Pair, -1, Constant, 0, PR_NAME, Default, 0},  // 14 PR_OFFSETY
    {Pair, -1, Constant, 0, PR_NAME, Default, 0},  // 15 PR_FONTNAME
    {Pair, -1, Constant, 0, PR_NAME, Default, 16},  // 16 PR_FONTHEIGHT
    {Pair, -1, Constant, 0, PR_NAME, Default, 0},  // 17 PR_FONTSTYLE
    {Pair, -1, Constant, 0, PR_NAME, Default, 0},  // 18 PR_LINESPACE
    {Pair, -1, Constant, 0, PR_NAME, Default, 0},  // 19 PR_FONTCOLOR
    {Pair, -1, Constant, 0, PR_NAME, Default, 0},  // 20 PR_FONTLINKCOLOR
    {Pair, -1, Constant, 0, PR_NAME, Default, 0},  // 21 PR_FONTBORDERCOLOR
    {Pair, -1, Constant, 0, PR_NAME, Default, 0},  // 22 PR_FONTHOVERCOLOR
    {Pair, -1, Constant, 0, PR_NAME, Default, 0},  // 23 PR_FONTHOVERSTYLE
    {Pair, -1, Constant, -1, PR_NAME, Default, -1},  // 24 PR_HOVERCOLOR
    {Pair, -1, Constant, 0, PR_NAME, Default, 0},  // 25 PR_ANTIALIAS
    {Pair, -1, Constant, 0, PR_NAME, Default, 0},  // 26 PR_DELAY
    {Pair, -1, Constant, 0, PR_NAME, Default, 0},  // 27 PR_PAUSED
    {Pair, -1, Constant, 0, PR_NAME, Default, 1000},  // 28 PR_VOLUME
    {Pair, -1, Constant, 0, PR_NAME, Default, 0},  // 29 PR_REPEAT
    {Pair, -1, Constant, 0, PR_NAME, Default, 0},  // 30 PR_BALANCE
    {Pair, -1, Constant, 0, PR_NAME, NoDefault, 0},  // 31 PR_ANGLE: no default, as for the zoom; 255 units a turn
    {Pair, -1, Constant, 0, PR_NAME, Default, 0},  // 32 PR_ONPLAYING
    {Pair, -1, Constant, 0, PR_NAME, Default, 0},  // 33 PR_ONNOTIFY
    {Pair, -1, Constant, 0, PR_NAME, Default, 0},  // 34 PR_ONMOUSEMOVE
    {Pair, -1, Constant, 0, PR_NAME, Default, 0},  // 35 PR_ONMOUSEOUT
    {Pair, -1, Constant, 0, PR_NAME, Default, 0},  // 36 PR_ONLBTNDOWN
    {Pair, -1, Constant, 0, PR_NAME, Default, 0},  // 37 PR_ONLBTNUP
    {Pair, -1, Constant, 0, PR_NAME, Default, 0},  // 38 PR_ONRBTNDOWN
    {Pair, -1, Constant, 0, PR_NAME, Default, 0},  // 39 PR_ONRBTNUP
    {Pair, -1, Constant, 0, PR_NAME, Default, 0},  // 40 PR_ONWHEELDOWN
    {Pair, -1, Constant, 0, PR_NAME, Default, 0},  // 41 PR_ONWHEELUP
    {Pair, -1, Constant, 255, PR_NAME, Default, 0},  // 42 PR_BRIGHTNESS
    {Pair, -1, Constant, 0, PR_NAME, Default, 0},  // 43 PR_ONPLAYEND
    {Pair, -1, Constant, -1, PR_NAME, Default, 0},  // 44 PR_INDEX: -1 tells "no item" to kinds without items
    {Pair, -1, Constant, 0, PR_NAME, Default, 0},  // 45 PR_COUNT
    {Pair, -1, Constant, 0, PR_NAME, Default, 0},  // 46 PR_ONLINK
    {Pair, -1, Constant, 0, PR_NAME, Default, 1},  // 47 PR_VISIBLE
    {Pair, -1, Constant, 0, PR_NAME, Default, 1},  // 48 PR_COLCOUNT
    {Pair, -1, Constant, 0, PR_NAME, Default, 1},  // 49 PR_ROWCOUNT
    {Pair, -1, Constant, 0, PR_NAME, Default, 0},  // 50 PR_TEXT
    {Pair, -1, Constant, 0, PR_NAME, Default, 0},  // 51 PR_MARGINX
    {Pair, -1, Constant, 0, PR_NAME, Default, 0},  // 52 PR_MARGINY
    {Pair, -1, Constant, 0, PR_NAME, Default, 0},  // 53 PR_HALIGN
    {BorderSource, 0, Constant, 0, PR_NAME, Default, 0},  // 54 PR_BORDERSOURCETL
    {BorderSource, 1, Constant, 0, PR_NAME, Default, 0},  // 55 PR_BORDERSOURCETC
    {BorderSource, 2, Constant, 0, PR_NAME, Default, 0},  // 56 PR_BORDERSOURCETR
    {BorderSource, 3, Constant, 0, PR_NAME, Default, 0},  // 57 PR_BORDERSOURCECL
    {BorderSource, 4, Constant, 0, PR_NAME, Default, 0},  // 58 PR_BORDERSOURCECC
    {BorderSource, 5, Constant, 0, PR_NAME, Default, 0},  // 59 PR_BORDERSOURCECR
    {BorderSource, 6, Constant, 0, PR_NAME, Default, 0},  // 60 PR_BORDERSOURCEBL
    {BorderSource, 7, Constant, 0, PR_NAME, Default, 0},  // 61 PR_BORDERSOURCEBC
    {BorderSource, 8, Constant, 0, PR_NAME, Default, 0},  // 62 PR_BORDERSOURCEBR
    {BorderHAlign, 1, Constant, 0, PR_NAME, Default, 0},  // 63 PR_BORDERHALIGNT
    {BorderHAlign, 4, Constant, 0, PR_NAME, Default, 0},  // 64 PR_BORDERHALIGNC
    {BorderHAlign, 7, Constant, 0, PR_NAME, Default, 0},  // 65 PR_BORDERHALIGNB
    {BorderVAlign, 3, Constant, 0, PR_NAME, Default, 0},  // 66 PR_BORDERVALIGNL
    {BorderVAlign, 4, Constant, 0, PR_NAME, Default, 0},  // 67 PR_BORDERVALIGNC
    {BorderVAlign, 5, Constant, 0, PR_NAME, Default, 0},  // 68 PR_BORDERVALIGNR
    {Pair, -1, Constant, 0, PR_NAME, Default, 0},  // 69 PR_SCROLLSOURCE
    {Pair, -1, Constant, 0, PR_NAME, Default, 0},  // 70 PR_CHECKSOURCE
    {Pair, -1, Constant, 0, PR_NAME, Default, 0},  // 71 PR_AUTOSCRAP
    {Pair, -1, Constant, 0, PR_NAME, Default, 0},  // 72 PR_ONSELECT
    {Pair, -1, Constant, 0, PR_NAME, Default, 0},  // 73 PR_RCLICKSCRAP
    {Pair, -1, Constant, 0, PR_NAME, Default, 0},  // 74 PR_ONOPENING
    {Pair, -1, Constant, 0, PR_NAME, Default, 0},  // 75 PR_ONOPENED
    {Pair, -1, Constant, 0, PR_NAME, Default, 0},  // 76 PR_ONCLOSING
    {Pair, -1, Constant, 0, PR_NAME, Default, 0},  // 77 PR_ONCLOSED
    {ReadOnly, -1, Constant, 0, PR_NAME, Skipped, 0},  // 78 PR_CARETX: the x of GetCaretPos
    {ReadOnly, -1, Constant, 0, PR_NAME, Skipped, 0},  // 79 PR_CARETY: the y of GetCaretPos
    {Pair, -1, Constant, 0, PR_NAME, Default, 0},  // 80 PR_IGNOREMOUSE
    {Pair, -1, Constant, 0, PR_NAME, Default, 0},  // 81 PR_TEXTPAUSED
    {Pair, -1, Constant, 256, PR_NAME, Default, 256},  // 82 PR_TEXTDELAY
    {Pair, -1, Constant, 0, PR_NAME, Default, 0},  // 83 PR_HOVERSOURCE
    {Pair, -1, Constant, 0, PR_NAME, Default, 0},  // 84 PR_PRESSEDSOURCE
    {Pair, -1, Constant, 0, PR_NAME, Default, 0},  // 85 PR_GROUPINDEX
    {Pair, -1, Constant, 0, PR_NAME, Default, 0},  // 86 PR_ALLOWALLUP
    {Pair, -1, Constant, 0, PR_NAME, Default, 0},  // 87 PR_SELECTED
    {Pair, -1, Constant, 0, PR_NAME, Default, 0},  // 88 PR_CAPTUREMASK
    {Pair, -1, Constant, 0, PR_NAME, Default, 0},  // 89 PR_POWER
    {Pair, -1, SameAs, 0, PR_WIDTH, Default, 0},  // 90 PR_ORIGWIDTH: a kind without an original size answers its size
    {Pair, -1, SameAs, 0, PR_HEIGHT, Default, 0},  // 91 PR_ORIGHEIGHT: a kind without an original size answers its size
    {None, -1, Constant, 0, PR_NAME, Skipped, 0},  // 92 PR_APPEARX: only the particle emitter reads its expression, itself
    {None, -1, Constant, 0, PR_NAME, Skipped, 0},  // 93 PR_APPEARY: only the particle emitter reads its expression, itself
    {Pair, -1, Constant, 1, PR_NAME, Default, 0},  // 94 PR_PARTMOTION
    {Param, 0, Constant, 0, PR_NAME, Default, 0},  // 95 PR_PARAM1
    {Param, 1, Constant, 0, PR_NAME, Default, 0},  // 96 PR_PARAM2
    {Pair, -1, Constant, 0, PR_NAME, Default, 0},  // 97 PR_TOPINDEX
    {Pair, -1, Constant, 0, PR_NAME, Default, 0},  // 98 PR_READONLY
    {Pair, -1, Constant, 0, PR_NAME, Default, 0},  // 99 PR_CURSOR
    {Pair, -1, Constant, 0, PR_NAME, Default, 0},  // 100 PR_POSZOOMED
    {Pair, -1, Constant, 0, PR_NAME, Default, 0},  // 101 PR_ONPLAYSTART
    {Param, 2, Constant, 0, PR_NAME, Default, 0},  // 102 PR_PARAM3
    {Pair, -1, Constant, 0, PR_NAME, Default, 0},  // 103 PR_ONMOUSEIN
    {Pair, -1, Constant, 0, PR_NAME, Default, 0},  // 104 PR_ONMAPIN
    {Pair, -1, Constant, 0, PR_NAME, Default, 0},  // 105 PR_ONMAPOUT
    {Pair, -1, Constant, 0, PR_NAME, Default, 0},  // 106 PR_MAPSOURCE
    {Pair, -1, Constant, 0, PR_NAME, Default, 1},  // 107 PR_AMP
    {Pair, -1, Constant, 0, PR_NAME, Default, 100},  // 108 PR_WAVELEN
    {Pair, -1, Constant, 0, PR_NAME, Default, 0},  // 109 PR_SCROLLX
    {Pair, -1, Constant, 0, PR_NAME, Default, 0},  // 110 PR_SCROLLY
    {Pair, -1, Constant, 0, PR_NAME, Default, 0},  // 111 PR_FLIPH
    {Pair, -1, Constant, 0, PR_NAME, Default, 0},  // 112 PR_FLIPV
    {Pair, -1, Constant, 0, PR_NAME, Default, 0},  // 113 PR_ONIDLE
    {Pair, -1, Constant, 0, PR_NAME, Default, 0},  // 114 PR_DISTANCEX
    {Pair, -1, Constant, 0, PR_NAME, Default, 0},  // 115 PR_DISTANCEY
    {Pair, -1, Constant, 0, PR_NAME, Default, 0},  // 116 PR_CLIPLEFT
    {Pair, -1, Constant, 0, PR_NAME, Default, 0},  // 117 PR_CLIPTOP
    {Pair, -1, Constant, 0, PR_NAME, Default, 0},  // 118 PR_CLIPWIDTH
    {Pair, -1, Constant, 0, PR_NAME, Default, 0},  // 119 PR_CLIPHEIGHT
    {Pair, -1, Constant, 0, PR_NAME, Default, 0},  // 120 PR_DURATION
    {Pair, -1, Constant, 0, PR_NAME, Default, 0},  // 121 PR_THUMBSOURCE
    {Pair, -1, Constant, 0, PR_NAME, Default, 0},  // 122 PR_BUTTONSOURCE
    {Pair, -1, Constant, 0, PR_NAME, Default, 0},  // 123 PR_MIN
    {Pair, -1, Constant, 0, PR_NAME, Default, 0},  // 124 PR_MAX
    {Pair, -1, Constant, 0, PR_NAME, Default, 0},  // 125 PR_VALUE
    {Pair, -1, Constant, 0, PR_NAME, Default, 0},  // 126 PR_ORIENTATION
    {Pair, -1, Constant, 1, PR_NAME, Default, 1},  // 127 PR_SMALLCHANGE
    {Pair, -1, Constant, 1, PR_NAME, Default, 1},  // 128 PR_LARGECHANGE
    {Pair, -1, Constant, 0, PR_NAME, Default, 0},  // 129 PR_MAPTEXT
    {Pair, -1, Constant, 0, PR_NAME, Default, 1},  // 130 PR_GLYPHWIDTH
    {Pair, -1, Constant, 0, PR_NAME, Default, 1},  // 131 PR_GLYPHHEIGHT
    {Pair, -1, Constant, 256, PR_NAME, NoDefault, 0},  // 132 PR_ZOOMY: no default, as for ZOOMX
    {Pair, -1, Constant, 0, PR_NAME, Default, 0},  // 133 PR_CLICKEDSOURCE
    {Pair, -1, Constant, 0, PR_NAME, Default, 0},  // 134 PR_ANIPAUSED
    {Pair, -1, Constant, 0, PR_NAME, Default, 0},  // 135 PR_ONHOLD
    {Pair, -1, Constant, 0, PR_NAME, Default, 0},  // 136 PR_ONRELEASE
    {Pair, -1, Constant, 0, PR_NAME, Default, 0},  // 137 PR_REVERSE
    {ReadOnly, -1, Constant, 0, PR_NAME, Skipped, 0},  // 138 PR_PLAYING
    {Pair, -1, Constant, 1, PR_NAME, Default, 0},  // 139 PR_REWINDONLOAD
    {ReadOnly, -1, Constant, 0, PR_NAME, Skipped, 0},  // 140 PR_COMPOTYPE: the type id of the kind
    {Pair, -1, Constant, 0, PR_NAME, Default, 0},  // 141 PR_FONTSHADOWCOLOR
    {Pair, -1, Constant, 0, PR_NAME, Default, 0},  // 142 PR_FONTBORDER
    {Pair, -1, Constant, 0, PR_NAME, Default, 0},  // 143 PR_FONTSHADOW
    {Pair, -1, Constant, 0, PR_NAME, Default, 0},  // 144 PR_ONKEYDOWN
    {Pair, -1, Constant, 0, PR_NAME, Default, 0},  // 145 PR_ONKEYUP
    {Pair, -1, Constant, 0, PR_NAME, Default, 0},  // 146 PR_ONKEYREPEAT
    {Pair, -1, Constant, 0, PR_NAME, Default, 0},  // 147 PR_HANDLEKEY
    {Pair, -1, Constant, 0, PR_NAME, Default, 0},  // 148 PR_ONFOCUSIN
    {Pair, -1, Constant, 0, PR_NAME, Default, 0},  // 149 PR_ONFOCUSOUT
    {Pair, -1, Constant, 1, PR_NAME, Default, 1},  // 150 PR_OVERLAY
    {Field, -1, Constant, 0, PR_NAME, Default, 0},  // 151 PR_TAG: a field, assigned directly
    {Pair, -1, Constant, 0, PR_NAME, Default, 0},  // 152 PR_CAPTURELINK
    {Pair, -1, Constant, 0, PR_NAME, Default, 0},  // 153 PR_FONTHOVERBORDER
    {Pair, -1, Constant, 0, PR_NAME, Default, 0},  // 154 PR_FONTHOVERBORDERCOLOR
    {Pair, -1, Constant, 0, PR_NAME, Default, 0},  // 155 PR_FONTHOVERSHADOW
    {Pair, -1, Constant, 0, PR_NAME, Default, 0},  // 156 PR_FONTHOVERSHADOWCOLOR
    {Pair, -1, Constant, 0, PR_NAME, Default, 0},  // 157 PR_BARSIZE
    {Pair, -1, Constant, 0, PR_NAME, Default, 0},  // 158 PR_MUTEONLOAD
    {Pair, -1, Constant, 0, PR_NAME, Skipped, 0},  // 159 PR_PLUSX: added to the screen position, never applied at creation
    {Pair, -1, Constant, 0, PR_NAME, Skipped, 0},  // 160 PR_PLUSY: added to the screen position, never applied at creation
    {ReadOnly, -1, Constant, 0, PR_NAME, Skipped, 0},  // 161 PR_CARETHEIGHT
    {Pair, -1, Constant, 0, PR_NAME, Default, 0},  // 162 PR_REPEATPOS
    {Pair, -1, Constant, 0, PR_NAME, Default, 0},  // 163 PR_BLURSPAN
    {Pair, -1, Constant, 0, PR_NAME, Default, 0},  // 164 PR_BLURDELAY
    {Pair, -1, Constant, 1, PR_NAME, Default, 1},  // 165 PR_FONTCHANGEABLED
    {Pair, -1, Constant, 3, PR_NAME, Default, 3},  // 166 PR_IMEMODE
    {Pair, -1, AngleView, 0, PR_ANGLE, Default, 0},  // 167 PR_FLOATANGLE: float view of ANGLE
    {Pair, -1, ZoomView, 0, PR_ZOOMX, Default, 1},  // 168 PR_FLOATZOOMX: float view of ZOOMX
    {Pair, -1, ZoomView, 0, PR_ZOOMY, Default, 1},  // 169 PR_FLOATZOOMY: float view of ZOOMY
    {Pair, -1, Constant, 255, PR_NAME, Default, 128},  // 170 PR_CAPMASKLEVEL
};
// clang-format on

}  // namespace orvi
