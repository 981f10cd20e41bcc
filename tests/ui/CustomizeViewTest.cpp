/*
 * Exercises CustomizeView, the container on a RecordingScreen, in a shown 320 by 480 phone window.
 * Items are added by identifier and placed by a rule for each axis: points or fractions of the
 * layout rectangle, with anchors, scaling and truncation to whole points. Tests trigger the layout
 * pass by resizing the window. Other cases check content written and read as text for each control
 * type, the taps reported back to the screen's calls list, removal and lookup by identifier, and
 * helpers that size or line up items.
 */
#include "RecordingScreen.h"
#include "UiTest.h"

#include "platform/ui/Button.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewAnimation.h"

// A screen filling the phone window; its view is the container under test.
class CustomizeViewTest : public UiTest
{
protected:
    // Each test starts from a fresh RecordingScreen as root of a shown window. The assertions stop
    // early if the screen built no container or the container does not fill the phone window.
    void SetUp() override
    {
        UiTest::SetUp();
        screen = new RecordingScreen;
        window->setRootViewController(screen);
        showWindow();
        view = screen->m_customizeView;
        ASSERT_NE(view, nullptr);
        ASSERT_EQ(view->size(), QSize(320, 480));
    }

    // Dereferences the lookup, so it is only called with identifiers the test has already added.
    QRect frameOf(const QString &id) const { return view->getItemByIdentifier(id)->obj->geometry(); }

    RecordingScreen *screen = nullptr;
    CustomizeView *view = nullptr;
};

TEST_F(CustomizeViewTest, CentredFullSizeItemFillsLayoutRectAndFollowsRotation)
{
    // The 10 by 10 frame given here is overridden by the fraction rules below: centre at half the
    // width and height, size the whole layout rectangle. The trailing 0 places the item at once,
    // where a nonzero value animates, as AnimatedMoveEndsAtTheRuleFrame shows.
    CustomizeObj *item = view->addLabel("full", QRectF(5, 5, 10, 10), "x");
    item->posByPer(0.5, 0.5, 0);
    item->sizeByPer(1, 1, 0);
    EXPECT_EQ(frameOf("full"), QRect(0, 0, 320, 480));

    // The phone turned on its side: width and height swap.
    window->resize(480, 320);
    // The rule is kept, not the pixels: after the resize the same fractions give the full 480 by
    // 320 rectangle.
    EXPECT_EQ(frameOf("full"), QRect(0, 0, 480, 320));
}

TEST_F(CustomizeViewTest, LabelAtPointsWithWidthFraction)
{
    // Only the width becomes a fraction: half of 320 is 160, while x, y and height stay the points
    // given to addLabel.
    view->addLabel("half", QRectF(10, 20, 50, 30), "x")->wByPer(0.5, 0);
    EXPECT_EQ(frameOf("half"), QRect(10, 20, 160, 30));
}

// One row of the frame rule table. Each Type field picks points (0) or a fraction of the layout
// rectangle (1), centerX and centerY anchor the point that x and y name, scaleOn multiplies the
// size by scaleX and scaleY, and frameNoFloat set to 1 truncates to whole points.
struct FrameCase
{
    const char *name;
    int xType, yType, wType, hType;
    double x, y, w, h;
    double centerX, centerY;
    int scaleOn;
    double scaleX, scaleY;
    int frameNoFloat;
    QRectF expected; // in a 320 x 480 layout rectangle
};

void PrintTo(const FrameCase &c, std::ostream *os)
{
    *os << c.name;
}

class MakeRectTest : public CustomizeViewTest, public ::testing::WithParamInterface<FrameCase>
{
};

TEST_P(MakeRectTest, FrameFollowsTheRule)
{
    const FrameCase &c = GetParam();
    // The fields are set directly instead of through the helper methods, so the raw rule is what
    // makeRect sees.
    CustomizeObj *item = view->addLabel("item", QRectF(0, 0, 1, 1), "x");
    item->xType = c.xType;
    item->yType = c.yType;
    item->wType = c.wType;
    item->hType = c.hType;
    item->x = c.x;
    item->y = c.y;
    item->width = c.w;
    item->height = c.h;
    item->centerX = c.centerX;
    item->centerY = c.centerY;
    item->scaleOn = c.scaleOn;
    item->scaleX = c.scaleX;
    item->scaleY = c.scaleY;
    item->frameNoFloat = c.frameNoFloat;
    // makeRect is computed straight from the fields against the layout rectangle, without a layout
    // pass.
    EXPECT_EQ(item->makeRect(view->layoutRect()), c.expected);
    // The layout pass applies the same frame to the control.
    window->resize(321, 480);
    window->resize(320, 480);
    // Widget geometry holds whole pixels, so only the truncating cases can be compared against the
    // control.
    if (c.frameNoFloat == 1) {
        EXPECT_EQ(QRectF(item->obj->geometry()), c.expected);
    }
}

// Worked numbers for 320 by 480. Fractions give 0.25*320=80, 0.5*480=240, 0.5*320=160 and
// 0.25*480=120. CentreAnchor centres 100 by 50 on 160,240, giving 110,215. BottomRightAnchor puts
// the corner on 320,480, giving 220,430. Scaled gives 100*2 by 50*0.5. CutToWholePoints truncates
// 0.33*320=105.6 to 105 and the point height 10.9 to 10.
INSTANTIATE_TEST_SUITE_P(
    Cases, MakeRectTest,
    ::testing::Values(
        FrameCase{"Points", 0, 0, 0, 0, 10, 20, 30, 40, 0, 0, 0, 1, 1, 1, QRectF(10, 20, 30, 40)},
        FrameCase{"Fractions", 1, 1, 1, 1, 0.25, 0.5, 0.5, 0.25, 0, 0, 0, 1, 1, 1, QRectF(80, 240, 160, 120)},
        FrameCase{"CentreAnchor", 1, 1, 0, 0, 0.5, 0.5, 100, 50, 0.5, 0.5, 0, 1, 1, 1, QRectF(110, 215, 100, 50)},
        FrameCase{"BottomRightAnchor", 0, 0, 0, 0, 320, 480, 100, 50, 1, 1, 0, 1, 1, 1, QRectF(220, 430, 100, 50)},
        FrameCase{"Scaled", 0, 0, 0, 0, 0, 0, 100, 50, 0, 0, 1, 2, 0.5, 1, QRectF(0, 0, 200, 25)},
        FrameCase{"CutToWholePoints", 1, 0, 1, 0, 0.33, 0.7, 0.33, 10.9, 0, 0, 0, 1, 1, 1, QRectF(105, 0, 105, 10)},
        FrameCase{"FloatsKept", 0, 0, 0, 0, 0.5, 0.25, 10.5, 10.5, 0, 0, 0, 1, 1, 0, QRectF(0.5, 0.25, 10.5, 10.5)}),
    [](const ::testing::TestParamInfo<FrameCase> &info) { return std::string(info.param.name); });

TEST_F(CustomizeViewTest, InsetsShrinkTheFractionsButDoNotMoveTheOrigin)
{
    view->layoutAddrTop = 40;
    view->layoutAddrLeft = 20;
    CustomizeObj *item = view->addLabel("inset", QRectF(0, 0, 1, 1), "x");
    item->sizeByPer(1, 1, 0);
    window->resize(320, 481);
    window->resize(320, 480);
    // The insets move the layout rectangle to 20,40 and shrink it to 300 by 440. A full size item
    // takes that size but keeps its origin at 0,0.
    EXPECT_EQ(view->layoutRect(), QRectF(20, 40, 300, 440));
    EXPECT_EQ(frameOf("inset"), QRect(0, 0, 300, 440));
}

TEST_F(CustomizeViewTest, CutRectangleStripsAndResetsAtLayout)
{
    auto *panel = view->addCustomizeView("panel", QRectF(0, 0, 200, 100))->customizeView();
    panel->resize(200, 101);
    panel->resize(200, 100);
    // Each cut takes a strip off the remaining rectangle, and cutLast returns what is left: after
    // 40 from the top, 60 points remain from y 40.
    EXPECT_EQ(panel->cutTop(40), QRectF(0, 0, 200, 40));
    EXPECT_EQ(panel->cutLast(), QRectF(0, 40, 200, 60));
    // Asking for 80 when 60 remain gives an empty rectangle and leaves the remainder as it was.
    EXPECT_EQ(panel->cutTop(80), QRectF());
    // The bottom strip comes off the same remainder: 100 minus 20 gives y 80, which leaves 40
    // points from y 40.
    EXPECT_EQ(panel->cutBottom(20), QRectF(0, 80, 200, 20));
    EXPECT_EQ(panel->cutLast(), QRectF(0, 40, 200, 40));
    // A layout pass resets the remainder to the whole new bounds.
    panel->resize(200, 120);
    EXPECT_EQ(panel->cutLast(), QRectF(0, 0, 200, 120));
}

TEST_F(CustomizeViewTest, ResizeDelegatePlacingAnItemKeepsItThere)
{
    view->addLabel("mine", QRectF(0, 0, 10, 10), "x")->sizeByPer(1, 1, 0);
    view->addLabel("free", QRectF(0, 0, 10, 10), "x")->sizeByPer(1, 1, 0);
    // The screen's resize delegate sets delegateFrame for the named item. The layout pass leaves
    // that item there and places the others by their rules.
    screen->placedByDelegate = "mine";
    screen->delegateFrame = QRectF(7, 8, 9, 10);
    window->resize(400, 300);
    EXPECT_EQ(frameOf("mine"), QRect(7, 8, 9, 10));
    EXPECT_EQ(frameOf("free"), QRect(0, 0, 400, 300));
}

TEST_F(CustomizeViewTest, UseSelfFrameItemIsLeftAlone)
{
    CustomizeObj *item = view->addLabel("own", QRectF(0, 0, 10, 10), "x");
    item->sizeByPer(1, 1, 0);
    // With useSelfFrame set, layout records the new bounds in superRect but leaves the control at
    // the frame it got when it was sized.
    item->useSelfFrame = 1;
    window->resize(400, 300);
    EXPECT_EQ(frameOf("own"), QRect(0, 0, 320, 480));
    EXPECT_EQ(item->superRect, QRectF(0, 0, 400, 300));
}

struct ContentCase
{
    const char *name;
    QString type;
    QString set;
    QString expected; // null: "none"
};

void PrintTo(const ContentCase &c, std::ostream *os)
{
    *os << c.name;
}

class ContentTest : public CustomizeViewTest, public ::testing::WithParamInterface<ContentCase>
{
};

TEST_P(ContentTest, ContentAsText)
{
    const ContentCase &c = GetParam();
    const QRectF r(0, 0, 100, 30);
    // Each type is built with its own add call; the set text below then replaces the initial
    // value.
    if (c.type == CustomizeObj::kLabel) view->addLabel("i", r, "start");
    else if (c.type == CustomizeObj::kTextField) view->addTextField("i", r);
    else if (c.type == CustomizeObj::kSwitch) view->addSwitch("i", r, false);
    else if (c.type == CustomizeObj::kSelectBox) view->addSelectBox("i", r, "Pick");
    else if (c.type == CustomizeObj::kButton) view->addButton("i", r, "Go", "", "");
    else if (c.type == CustomizeObj::kImageView) view->addImageView("i", r, "");
    else if (c.type == CustomizeObj::kWait) view->addWaitView("i", r);
    view->setContentByIdentifier("i", c.set);
    const QString got = view->getContentByIdentifer("i");
    // Checked on its own because QString compares null and empty as equal, while the table tells
    // them apart.
    EXPECT_EQ(got.isNull(), c.expected.isNull()) << got.toStdString();
    EXPECT_EQ(got, c.expected);
}

// A switch reads back on only for the text on, and a select box true only for true; other texts
// give off and false. Buttons, image views and wait views read back null, while an empty label
// gives an empty string.
INSTANTIATE_TEST_SUITE_P(
    Types, ContentTest,
    ::testing::Values(ContentCase{"LabelText", CustomizeObj::kLabel, "hello", "hello"},
                      ContentCase{"LabelEmptyIsNotNone", CustomizeObj::kLabel, "", ""},
                      ContentCase{"TextField", CustomizeObj::kTextField, "typed", "typed"},
                      ContentCase{"SwitchOn", CustomizeObj::kSwitch, "on", "on"},
                      ContentCase{"SwitchIgnoresOtherTexts", CustomizeObj::kSwitch, "yes", "off"},
                      ContentCase{"SelectBoxTrue", CustomizeObj::kSelectBox, "true", "true"},
                      ContentCase{"SelectBoxIgnoresOtherTexts", CustomizeObj::kSelectBox, "1", "false"},
                      ContentCase{"ButtonHasNone", CustomizeObj::kButton, "Title", QString()},
                      ContentCase{"ImageViewHasNone", CustomizeObj::kImageView, "folder.png", QString()},
                      ContentCase{"OtherTypesHaveNone", CustomizeObj::kWait, "x", QString()}),
    [](const ::testing::TestParamInfo<ContentCase> &info) { return std::string(info.param.name); });

TEST_F(CustomizeViewTest, SetContentOfButtonAndPicturesChangesTheControl)
{
    view->addButton("b", QRectF(0, 0, 100, 30), "Old", "", "");
    // For a button, setting content changes the title, although reading it back gives null.
    view->setContentByIdentifier("b", "New");
    EXPECT_EQ(static_cast<platform::Button *>(view->getItemByIdentifier("b")->obj.data())->title(), "New");

    view->addImageView("pic", QRectF(0, 0, 30, 30), "");
    view->setContentByIdentifier("pic", "folder.png");
    EXPECT_FALSE(view->getItemByIdentifier("pic")->picture().isNull());

    auto *nested = view->addCustomizeView("panel", QRectF(0, 0, 50, 50))->customizeView();
    // For a nested container the text becomes the background picture file, loaded at once.
    view->setContentByIdentifier("panel", "folder.png");
    EXPECT_EQ(nested->m_bkImageFile, "folder.png");
    EXPECT_FALSE(nested->backgroundPicture().isNull());
}

TEST_F(CustomizeViewTest, SwitchTapReportsValueChangeWithoutItem)
{
    view->identifier = "main";
    view->addSwitch("sw", QRectF(10, 10, 79, 27), false);
    tap(view->getItemByIdentifier("sw")->obj);
    EXPECT_EQ(view->getContentByIdentifer("sw"), "on");
    // A switch reports with the container's identifier and nil in place of an item identifier.
    EXPECT_EQ(screen->calls, QStringList{"valueChange:main:nil"});
}

TEST_F(CustomizeViewTest, CheckBoxTapTogglesWithoutTellingTheDelegate)
{
    view->addSelectBox("box", QRectF(10, 10, 120, 30), "Remember");
    QWidget *control = view->getItemByIdentifier("box")->obj;
    tap(control);
    EXPECT_EQ(view->getContentByIdentifer("box"), "true");
    EXPECT_FALSE(static_cast<platform::Button *>(control)->image().isNull());
    tap(control);
    EXPECT_EQ(view->getContentByIdentifer("box"), "false");
    // A nonzero status is cleared by the next tap, and neither toggle reaches the screen.
    view->getItemByIdentifier("box")->status = 5;
    tap(control);
    EXPECT_EQ(view->getItemByIdentifier("box")->status, 0);
    EXPECT_TRUE(screen->calls.isEmpty());
}

TEST_F(CustomizeViewTest, ButtonsReportTheirItem)
{
    view->identifier = "main";
    view->addButton("go", QRectF(10, 10, 80, 30), "Go", "", "");
    view->addImageButton("pic", QRectF(100, 10, 40, 40), "folder.png");
    tap(view->getItemByIdentifier("go")->obj);
    tap(view->getItemByIdentifier("pic")->obj);
    // Title and picture buttons both report viewButton with the container and item identifiers, in
    // tap order.
    EXPECT_EQ(screen->calls, (QStringList{"viewButton:main:go", "viewButton:main:pic"}));
}

TEST_F(CustomizeViewTest, TouchesOnNestedPanelReportThePanel)
{
    view->identifier = "main";
    view->addCustomizeView("wifiNote", QRectF(20, 100, 200, 80));
    view->getItemByIdentifier("wifiNote")->customizeView()->addLabel("wifiText", QRectF(0, 0, 200, 80), "note");
    // A touch on the nested panel reports the panel's identifier with the point in the panel's own
    // coordinates.
    tap(view->getItemByIdentifier("wifiNote")->obj, QPoint(30, 40));
    tap(view, QPoint(5, 6));
    EXPECT_EQ(screen->calls, (QStringList{"touchBegan:wifiNote:0:30:40", "touchBegan:main:0:5:6"}));
}

TEST_F(CustomizeViewTest, FadedOutItemLetsTouchesThrough)
{
    view->identifier = "main";
    view->addButton("go", QRectF(10, 10, 80, 30), "Go", "", "");
    // Hiding with 0 sets alpha to zero at once, so no animation has to finish.
    view->alphaToHideByIdentifier("go", 0);
    EXPECT_EQ(platform::ViewAnimation::alpha(view->getItemByIdentifier("go")->obj), 0.0);
    // At alpha zero the button no longer takes the touch; the container under it reports its own
    // touchBegan.
    tap(view, QPoint(20, 20));
    EXPECT_EQ(screen->calls, QStringList{"touchBegan:main:0:20:20"});
    view->alphaToShowByIdentifier("go", 0);
    tap(view, QPoint(20, 20));
    EXPECT_EQ(screen->calls.last(), "viewButton:main:go");
}

TEST_F(CustomizeViewTest, AnimatedMoveEndsAtTheRuleFrame)
{
    CustomizeObj *item = view->addLabel("moving", QRectF(0, 0, 100, 40), "x");
    // Finishing the animation must leave the 100 by 40 item centred: 160-50 and 240-20.
    item->posByPer(0.5, 0.5, 0.5);
    platform::ViewAnimation::finish(item->obj);
    EXPECT_EQ(item->obj->geometry(), QRect(110, 220, 100, 40));
}

TEST_F(CustomizeViewTest, RemoveFindsItemsInNestedContainers)
{
    auto *panel = view->addCustomizeView("panel", QRectF(0, 0, 100, 100))->customizeView();
    panel->addLabel("inner", QRectF(0, 0, 10, 10), "x");
    view->addLabel("outer", QRectF(0, 0, 10, 10), "x");
    // Removal also searches nested containers and returns true once an item is found.
    EXPECT_TRUE(view->removeItemWithIdentifier("inner"));
    EXPECT_EQ(panel->getItemByIdentifier("inner"), nullptr);
    EXPECT_TRUE(view->removeItemWithIdentifier("outer"));
    EXPECT_FALSE(view->removeItemWithIdentifier("nothing"));
    // Only the panel is left in the outer list.
    EXPECT_EQ(view->m_objList.size(), 1u);
}

TEST_F(CustomizeViewTest, FirstItemWinsAndUnknownIdentifiersAreIgnored)
{
    view->addLabel("same", QRectF(0, 0, 10, 10), "first");
    view->addLabel("same", QRectF(0, 0, 10, 10), "second");
    // With two items under one identifier, lookups return the first one added.
    EXPECT_EQ(view->getContentByIdentifer("same"), "first");
    // Unknown identifiers are ignored; reads of them give a null string and an invalid variant.
    view->setContentByIdentifier("nothing", "x");
    view->posByPerByIdentifier("nothing", 0.5, 0.5, 0);
    EXPECT_TRUE(view->getContentByIdentifer("nothing").isNull());
    EXPECT_FALSE(view->getDataByIdentifier("nothing").isValid());
}

TEST_F(CustomizeViewTest, PictureAspectRatioDrivesTheOtherSide)
{
    CustomizeObj *item = view->addImageView("pic", QRectF(0, 0, 45, 10), "folder.png");
    const QImage picture = item->picture();
    ASSERT_FALSE(picture.isNull());
    // Keeps the width of 45 and derives the height from the picture's proportion with integer
    // division: a 90 by 60 picture gives 45*60/90 = 30.
    item->aspectRatioByImageHeight();
    EXPECT_EQ(item->obj->height(), 45 * picture.height() / picture.width());
    item->sizeByBackgroundImage();
    EXPECT_EQ(item->obj->size(), picture.size());
}

TEST_F(CustomizeViewTest, ButtonsSideBySide)
{
    view->addButton("a", QRectF(0, 0, 10, 10), "A", "", "");
    view->addLabel("l", QRectF(0, 0, 10, 10), "not a button");
    view->addButton("b", QRectF(0, 0, 10, 10), "B", "", "");
    // Buttons in list order share the 300 point width with a 20 point gap: (300-20)/2 = 140 each,
    // so the second starts at 10+140+20 = 170. The label keeps its frame.
    view->buttonAutoToHorizontal(QRectF(10, 400, 300, 40), 20);
    EXPECT_EQ(frameOf("a"), QRect(10, 400, 140, 40));
    EXPECT_EQ(frameOf("b"), QRect(170, 400, 140, 40));
    EXPECT_EQ(frameOf("l"), QRect(0, 0, 10, 10));
}

TEST_F(CustomizeViewTest, KeyboardDownEndsEditing)
{
    view->addTextField("name", QRectF(10, 10, 150, 30));
    auto *field = static_cast<platform::TextField *>(view->getItemByIdentifier("name")->obj.data());
    tap(field);
    ASSERT_TRUE(field->isEditing());
    view->keyboardDown();
    EXPECT_FALSE(field->isEditing());
}
