// Building a document's glyphs from message markup.

#include <memory>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/jstrm.h"
#include "core/sysutils.h"
#include "core/textutil.h"
#include "script/params/vartable.h"
#include "text/zuwords/tag.h"
#include "text/zuwords/tagvals.h"
#include "text/zuwords/zuword.h"

namespace orvi {

namespace {

constexpr const char* kNoHref = "<A>タグにHREF値がありません";

// Turns an alignment code into a one-bit mask, so that several codes can be joined with | and
// handed to GetAlign as one set. A code must be below 8, because the cast keeps only the low eight
// bits.
constexpr std::uint8_t AlignBit(std::uint8_t align) {
  return static_cast<std::uint8_t>(1u << align);
}
constexpr std::uint8_t kParagraphAligns =
    AlignBit(AL_LEFT) | AlignBit(AL_RIGHT) | AlignBit(AL_CENTER);
constexpr std::uint8_t kPictureAligns =
    AlignBit(AL_CENTER) | AlignBit(AL_TOP) | AlignBit(AL_BOTTOM);

// The style values the state gives a character, a variable or a history-only glyph.
TDecorateValues StyleOf(const TTagValList& state) {
  // Gathers the tops of the stacks and the plain flag, no-break and ruby fields into one value, so
  // later changes to the state don't reach glyphs already made.
  TDecorateValues v;
  v.Size = state.Size.Top();
  v.Color = state.Color.Top();
  v.BorderColor = state.BorderColor.Top();
  v.ShadowColor = state.ShadowColor.Top();
  v.Face = state.Face.Top();
  v.Flags = state.Flags;
  v.NoBreak = state.NoBreak;
  v.Ruby = state.Ruby;
  v.BorderWidth = state.BorderWidth.Top();
  v.ShadowOffset = state.ShadowOffset.Top();
  return v;
}

// BORDER and SHADOW: absent keeps the current value, present without a number is 1, below 0 is 0.
std::int32_t WidthAttr(const TTag& tag, const char* name, const TIntStack& stack) {
  // With a current width of 2, a tag without the attribute gives 2, one with text that is no
  // number gives 1, and -3 gives 0.
  if (tag.IndexOfAttr(name) < 0) return stack.Top();
  const std::int32_t n = StrToIntDef(tag.GetValue(name, ""), 1);
  return n < 0 ? 0 : n;
}

void SetFlag(std::uint8_t& flags, std::uint8_t bit, bool on) {
  flags = static_cast<std::uint8_t>(on ? (flags | bit) : (flags & ~bit));
}

}  // namespace

// Each token either changes the running state or appends a glyph that copies what it needs from
// that state. Glyph order is therefore token order, and a tag affects only what comes after it.
void TZuWord::SetMarkup(const std::vector<std::string>& lines) {
  Clear();
  // Tokenize rewrites the list it is given, so it works on a copy of the caller's lines.
  std::vector<std::string> tokens = lines;
  Tokenize(tokens);

  // The state lives for one call: a tag left open at the end of the markup has no effect on the
  // next document.
  TTagValList state;
  state.Wait.Default = DefaultTextWait;
  TTag tag;
  for (const std::string& token : tokens) {
    tag.Parse(token);
    const std::uint8_t kind = tag.GetKind();
    switch (kind) {
      case MK_TEXT: {
        const std::string& text = tag.GetText();
        // No tag can occur inside a text token, so one style serves all its characters.
        const TDecorateValues style = StyleOf(state);
        for (std::size_t i = 0; i < text.size();) {
          const std::size_t len = CharByteLength(text, i);
          auto ch = std::make_unique<TWdChar>(*this);
          // A two-byte character is stored lead byte first: 0x82 0xA0 becomes 0x82 * 256 + 0xA0 =
          // 0x82A0. The unsigned casts keep bytes above 127 from turning negative. A single byte
          // is its own code, which the line-breaking rules compare with 32 and 33..255.
          ch->Code =
              static_cast<std::uint16_t>(len == 2 ? static_cast<unsigned char>(text[i]) * 256 +
                                                        static_cast<unsigned char>(text[i + 1])
                                                  : static_cast<unsigned char>(text[i]));
          Styles.ChangeStyle(ch->Style, style);
          ch->Link = state.Link;
          ch->Wait = state.Wait.Top();
          AddGlyph(std::move(ch));
          i += len;
        }
        break;
      }
      case MK_A: {
        const std::string href = tag.GetValue("HREF", "");
        // Glyphs made from earlier tokens are already in the document when this is raised.
        if (href.empty()) throw EOrviError(kNoHref);
        state.Link = UnescapeText(href);
        break;
      }
      case MK_END_A:
        state.Link.clear();
        break;
      case MK_B:
      case MK_END_B:
        // These styles are bits, not counters: after two opening tags, the first closing tag
        // already turns the style off.
        SetFlag(state.Flags, kStyleBold, kind == MK_B);
        break;
      case MK_I:
      case MK_END_I:
        SetFlag(state.Flags, kStyleItalic, kind == MK_I);
        break;
      case MK_U:
      case MK_END_U:
        SetFlag(state.Flags, kStyleUnderline, kind == MK_U);
        break;
      case MK_S:
      case MK_END_S:
        SetFlag(state.Flags, kStyleStrikeOut, kind == MK_S);
        break;
      case MK_FONT:
        // All seven stacks are pushed even for attributes the tag lacks, repeating the current
        // value, so that the closing tag can pop all seven without knowing which were given. A
        // push added here needs its pop there.
        state.Size.Push(StrToIntDef(tag.GetValue("SIZE", ""), state.Size.Top()));
        state.Color.Push(tag.GetColor("COLOR", state.Color.Top()));
        state.BorderColor.Push(tag.GetColor("BCOLOR", state.BorderColor.Top()));
        state.ShadowColor.Push(tag.GetColor("SCOLOR", state.ShadowColor.Top()));
        state.Face.Push(tag.GetValue("NAME", state.Face.Top()));
        state.BorderWidth.Push(WidthAttr(tag, "BORDER", state.BorderWidth));
        state.ShadowOffset.Push(WidthAttr(tag, "SHADOW", state.ShadowOffset));
        break;
      case MK_END_FONT:
        state.Size.Pop();
        state.Color.Pop();
        state.BorderColor.Pop();
        state.ShadowColor.Pop();
        state.Face.Pop();
        state.BorderWidth.Pop();
        state.ShadowOffset.Pop();
        break;
      case MK_NOBR:
      case MK_END_NOBR:
        state.NoBreak = kind == MK_NOBR ? 1 : 0;
        break;
      case MK_RUBY:
        // CanBreakBefore keeps neighbouring glyphs with the same non-empty ruby together, so two
        // adjacent groups with equal readings also hold together as one.
        state.Ruby = tag.GetValue("VALUE", "");
        break;
      case MK_END_RUBY:
        state.Ruby.clear();
        break;
      case MK_DIV:
      case MK_END_DIV: {
        if (kind == MK_DIV) {
          state.Align.Push(tag.GetAlign(kParagraphAligns, AL_LEFT));
        } else {
          state.Align.Pop();
        }
        // Layout reads alignment from glyphs, not from this state, so both tags emit one with the
        // alignment now in force. Closing a right-aligned block inside a centred one emits centre.
        auto align = std::make_unique<TWdOpeAlign>(*this);
        align->Align = state.Align.Top();
        AddGlyph(std::move(align));
        break;
      }
      case MK_INDENT:
        AddGlyph(std::make_unique<TWdOpeIndent>(*this));
        break;
      case MK_UNDENT:
        AddGlyph(std::make_unique<TWdOpeUndent>(*this));
        break;
      case MK_BR:
      case MK_CLEAR: {
        auto ret = std::make_unique<TWdOpeReturn>(*this);
        // A nonzero Clear makes Layout end the page after this row. The attribute's presence is
        // enough; its value is not read.
        ret->Clear = (kind == MK_CLEAR || tag.IndexOfAttr("CLEAR") >= 0) ? 1 : 0;
        AddGlyph(std::move(ret));
        break;
      }
      case MK_EVENT: {
        auto event = std::make_unique<TWdOpeEvent>(*this);
        event->Name = UnescapeText(tag.GetValue("VALUE", ""));
        // An end event is told by its name; its end byte stays 0.
        if (tag.IndexOfAttr("END") >= 0) event->Name.insert(0, 1, '\x01');
        AddGlyph(std::move(event));
        break;
      }
      case MK_WAIT:
        // A missing or unreadable number pushes the current wait again, which keeps the closing
        // tag's pop matched.
        state.Wait.Push(StrToIntDef(tag.GetValue("VALUE", ""), state.Wait.Top()));
        break;
      case MK_END_WAIT:
        state.Wait.Pop();
        break;
      case MK_VAR:
      case MK_HISTCHAR: {
        const std::string expression = tag.GetValue(kind == MK_VAR ? "NAME" : "VALUE", "");
        if (expression.empty()) break;
        // Both kinds share the path below through the base pointer, differing only in the class
        // created and the attribute read.
        std::unique_ptr<TWdOpeVar> var = kind == MK_VAR ? std::make_unique<TWdOpeVar>(*this)
                                                        : std::make_unique<TWdOpeHistChar>(*this);
        var->Expression = expression;
        // The expression is stored unevaluated, so the style, link and wait in force at the tag
        // are kept with it.
        Styles.ChangeStyle(var->Style, StyleOf(state));
        var->Link = state.Link;
        var->Wait = state.Wait.Top();
        AddGlyph(std::move(var));
        break;
      }
      case MK_IMG: {
        const std::string source = tag.GetValue("SRC", "");
        if (source.empty()) break;
        auto img = std::make_unique<TWdImg>(*this);
        img->Source = source;
        img->VerticalAlign = tag.GetAlign(kPictureAligns, AL_BOTTOM);
        img->Link = state.Link;
        img->Wait = state.Wait.Top();
        AddGlyph(std::move(img));
        break;
      }
      default:
        // Tags outside the vocabulary, comments and script or style blocks show nothing.
        break;
    }
  }
}

}  // namespace orvi
