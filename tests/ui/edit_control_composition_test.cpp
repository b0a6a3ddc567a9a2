// The edit control while an input method composes: the composition is shown underlined at
// the caret and pushes the rest of the line aside, but the field's text holds only what the
// input method committed.
#include <QInputMethodEvent>
#include <cmath>

#include "tests/ui/edit_control_support.h"

namespace {

using namespace EditTest;
using Attribute = QInputMethodEvent::Attribute;

// Fixture for input method tests. compose sends a QInputMethodEvent to the window, which passes it
// on to the field that has the focus, so a test focuses the edit before it composes. The checks
// then compare two views of the field: `text` and layout() hold the committed text, while
// shownLayout() also holds the composition. The pixel helpers read back what was painted.
class EditCompositionTest : public EditFixture {
 protected:
  // This assignment replaces the callback the base constructor installed, so it has to count
  // `changes` itself as well as record the text.
  EditCompositionTest() {
    edit.changeCallback = [this](EditControl& e) {
      ++changes;
      seen.push_back(e.text);
    };
  }
  // What the input method sends to the window: the composition, what it commits, and
  // where it puts the caret.
  static void compose(const QString& preedit, const QString& commit = {},
                      const QList<Attribute>& attributes = {}) {
    // sendEvent delivers before it returns, so the event can live on the stack and the checks can
    // follow at once. An empty preedit without a commit string ends the composition with nothing
    // committed.
    QInputMethodEvent event(preedit, attributes);
    if (!commit.isEmpty()) event.setCommitString(commit);
    QApplication::sendEvent(window(), &event);
  }
  static std::string shownText(const EditControl& e) {
    return e.shownLayout().utf8();
  }
  // Whether some pixel row runs unbroken in a non-background colour from `left` to
  // `right`: an underline does, glyphs with their gaps between them do not.
  static bool unbrokenRow(int left, int right, int top, int bottom) {
    // Both ranges exclude their upper end. With `left` not below `right` the inner loop never runs
    // and the row counts as unbroken, so a caller has to make sure the strip has some width.
    for (int y = top; y < bottom; ++y) {
      bool unbroken = true;
      for (int x = left; x < right && unbroken; ++x) unbroken = pixel(x, y) != Colour::kBackground;
      if (unbroken) return true;
    }
    return false;
  }

  static bool anyInk(int left, int right, int top, int bottom) {
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x)
        if (pixel(x, y) != Colour::kBackground) return true;
    return false;
  }

  std::vector<std::u16string> seen;  // the text each change callback saw
};

TEST_F(EditCompositionTest, TheCompositionIsShownAtTheCaretAndCommittedAsOneEdit) {
  setText(u"abcd", 2);
  edit.setFocus(true);
  // Where "c" stands before composing. Three composed characters later move it from index 2 to
  // index 5 of the shown layout, and the two positions are compared.
  const float cBefore = edit.layout().hitTestTextPosition(2).left;

  compose(QStringLiteral("に"));
  compose(QStringLiteral("にほ"));
  compose(QStringLiteral("にほん"));
  EXPECT_EQ(edit.text, u"abcd") << "the stored text never holds the composition";
  EXPECT_EQ(edit.textUtf8(), "abcd");
  EXPECT_EQ(changes, 0) << "composing is no change of the value";
  EXPECT_EQ(edit.composition(), u"にほん");
  EXPECT_EQ(shownText(edit), "abにほんcd");
  // The range is half open and counts in the shown text: the caret at 2 plus three units gives 2
  // to 5.
  EXPECT_EQ(edit.shownLayout().underlined(), (std::pair<int32_t, int32_t>{2, 5}));
  EXPECT_EQ(edit.shownCaret(), 5) << "by default the caret follows the composition";
  EXPECT_GT(edit.shownLayout().hitTestTextPosition(5).left, cBefore + 10)
      << "the text after the caret moves right to make room";
  // textWidth measures the line with the composition in it, so it exceeds the width of the stored
  // text's layout.
  EXPECT_GT(edit.textWidth, static_cast<int32_t>(edit.layout().metrics().width));

  compose({}, QStringLiteral("日本"));
  EXPECT_EQ(edit.text, u"ab日本cd");
  EXPECT_EQ(edit.caret, 4);
  EXPECT_EQ(changes, 1) << "the commit is one edit";
  EXPECT_EQ(seen, (std::vector<std::u16string>{u"ab日本cd"}));
  EXPECT_TRUE(edit.composition().empty());
  // With nothing composed, shownLayout() returns the very same object as layout(), hence the
  // comparison of addresses.
  EXPECT_EQ(&edit.shownLayout(), &edit.layout());
  EXPECT_EQ(edit.shownLayout().underlined(), (std::pair<int32_t, int32_t>{0, 0}));
}

// The selection covers "bc" and the caret stands at its end, so the composition shows up behind
// the "c" while the selection stays in place. Cancelling leaves text, caret, selection and width
// as they were and reports no change.
TEST_F(EditCompositionTest, CancellingRestoresTheFieldAsItWas) {
  setText(u"abcd", 3);
  edit.setFocus(true);
  edit.anchor = 1;
  edit.selectStart = 1;
  edit.selectEnd = 3;
  const int32_t width = edit.textWidth;

  compose(QStringLiteral("かな"));
  EXPECT_EQ(shownText(edit), "abcかなd");
  compose({});
  EXPECT_EQ(edit.text, u"abcd");
  EXPECT_TRUE(edit.composition().empty());
  EXPECT_EQ(shownText(edit), "abcd");
  EXPECT_EQ(edit.caret, 3);
  EXPECT_EQ(edit.selectStart, 1) << "the selection waits for the commit";
  EXPECT_EQ(edit.selectEnd, 3);
  EXPECT_EQ(edit.textWidth, width);
  EXPECT_EQ(changes, 0);

  // A commit then replaces the selection, as typing does.
  compose(QStringLiteral("かな"));
  // The commit removes "bc" (1 to 3) and puts the two characters at 1, which counts as one change.
  compose({}, QStringLiteral("仮名"));
  EXPECT_EQ(edit.text, u"a仮名d");
  EXPECT_EQ(changes, 1);
}

// The composition is three units long and starts at the field's caret, 1. The shown caret is 1
// plus the attribute's position, limited to 3: position 2 gives 3, position 9 gives 4. An
// attribute of length 0 hides the caret, and its position is not used: the shown caret is 4, not
// 2.
TEST_F(EditCompositionTest, TheCaretStandsWhereTheInputMethodPutsIt) {
  setText(u"xy", 1);
  edit.setFocus(true);
  struct Case {
    QList<Attribute> attributes;
    int32_t shownCaret;
    bool caretShown;
  };
  const Case cases[] = {
      {{}, 4, true},  // no caret attribute: after the composition
      {{Attribute(QInputMethodEvent::Cursor, 0, 1)}, 1, true},
      {{Attribute(QInputMethodEvent::Cursor, 2, 1)}, 3, true},
      {{Attribute(QInputMethodEvent::Cursor, 9, 1)}, 4, true},  // beyond: at its end
      {{Attribute(QInputMethodEvent::Cursor, 1, 0)}, 4, false},  // hidden
  };
  for (const Case& c : cases) {
    compose(QStringLiteral("へんかん").left(3), {}, c.attributes);
    EXPECT_EQ(edit.shownCaret(), c.shownCaret);
    EXPECT_EQ(edit.caretShown(), c.caretShown);
    EXPECT_EQ(edit.caret, 1) << "the field's own caret stays before the composition";
  }

  // The input method's candidate window goes to that caret.
  compose(QStringLiteral("へん"), {}, {Attribute(QInputMethodEvent::Cursor, 1, 1)});
  // Index 2 is the field's caret, 1, plus the attribute's position, 1. The 4 added to x below is
  // the inset of the text from the field's edge.
  const auto box = edit.shownLayout().hitTestTextPosition(2);
  EXPECT_EQ(mice().imeComposition().x,
            edit.fullRect.x + static_cast<int32_t>(std::lround(box.left)) - edit.scrollX + 4);
  const QRect reported = window()->inputMethodQuery(Qt::ImCursorRectangle).toRect();
  EXPECT_EQ(reported.x(), mice().imeComposition().x);
  EXPECT_TRUE(window()->inputMethodQuery(Qt::ImEnabled).toBool());
  compose({});
}

// One event can carry both a commit and a new composition. The commit goes in first and moves the
// caret from 2 to 4, so the remaining character is shown and underlined from 4 to 5.
TEST_F(EditCompositionTest, APartialCommitGoesInAndTheRestGoesOnComposing) {
  setText(u"ab", 2);
  edit.setFocus(true);
  compose(QStringLiteral("にほんご"));
  compose(QStringLiteral("ご"), QStringLiteral("日本"));
  EXPECT_EQ(edit.text, u"ab日本");
  EXPECT_EQ(shownText(edit), "ab日本ご");
  EXPECT_EQ(edit.shownLayout().underlined(), (std::pair<int32_t, int32_t>{4, 5}));
  EXPECT_EQ(changes, 1);
}

TEST_F(EditCompositionTest, AClickOrTheFocusLeavingKeepsWhatWasComposed) {
  setText(u"abcd", 2);
  click(edit.fullRect.x + 5, edit.fullRect.y + 10);
  // The first click gave the field the focus but left the caret at 0, so it is set back to 2 for
  // the composition.
  edit.caret = 2;
  compose(QStringLiteral("にほん"));
  // The commit has to come before the click moves the caret. In the other order the composed text
  // would land at 0, in front of "ab".
  click(edit.fullRect.x + 5, edit.fullRect.y + 10);
  EXPECT_EQ(edit.text, u"abにほんcd") << "committed where it was shown";
  EXPECT_EQ(edit.caret, 0) << "then the click placed the caret";
  EXPECT_TRUE(edit.composition().empty());

  compose(QStringLiteral("か"));
  mice().killFocus();
  EXPECT_EQ(edit.text, u"かabにほんcd");
  EXPECT_TRUE(edit.composition().empty());
  EXPECT_EQ(changes, 2);
  EXPECT_FALSE(window()->inputMethodQuery(Qt::ImEnabled).toBool())
      << "without a focused field nothing composes";
}

TEST_F(EditCompositionTest, PaintingUnderlinesTheCompositionAtTheCaret) {
  setText(u"ab", 2);
  edit.setFocus(true);
  compose(QStringLiteral("にほん"));
  edit.procPaint();
  const auto from = edit.shownLayout().hitTestTextPosition(2);
  const auto to = edit.shownLayout().hitTestTextPosition(5);
  // 54 is the field's origin, 50, plus the text inset of 4. Rounding inwards and dropping one more
  // pixel on each side keeps the strip inside the composed characters.
  const int left = 54 - edit.scrollX + static_cast<int>(std::ceil(from.left)) + 1;
  const int right = 54 - edit.scrollX + static_cast<int>(std::floor(to.left)) - 1;
  // The search for the line covers the lower half of the text line and three pixels below it,
  // where an underline runs.
  const int top = 54 - edit.scrollY + static_cast<int>(from.top + from.height / 2);
  const int bottom = 54 - edit.scrollY + static_cast<int>(from.top + from.height) + 3;
  ASSERT_LT(left + 10, right);
  EXPECT_TRUE(anyInk(left, right, 54, bottom)) << "the composed glyphs";
  EXPECT_TRUE(unbrokenRow(left, right, top, bottom)) << "underlined";

  // The same text committed is drawn without the line.
  compose({}, QStringLiteral("にほん"));
  // The committed characters take the same indexes, 2 to 5, so the strip measured while composing
  // still covers them.
  edit.procPaint();
  EXPECT_TRUE(anyInk(left, right, 54, bottom));
  EXPECT_FALSE(unbrokenRow(left, right, top, bottom));
}

}  // namespace
