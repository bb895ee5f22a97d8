// IconMenuItem and MenuUtils: the item's measures beside its picture, where the label is
// drawn, the picture over or blended into the menu, ownership, and one-call menu entries.
#include "SharedTestSupport.h"

#include <IconMenuItem.h>
#include <MenuUtils.h>

#include <Application.h>
#include <Bitmap.h>
#include <Menu.h>
#include <MenuItem.h>
#include <Message.h>

#include <cmath>
#include <cstring>

namespace {

constexpr uint32 kMsgConnect = 'Tcon';

// Opens up the item's protected hooks and notes where drawing left the menu's pen.
class ProbeItem : public IconMenuItem {
public:
    ProbeItem(const char* label, BBitmap* bitmap, char shortcut = 0)
        : IconMenuItem(label, new BMessage(kMsgConnect), shortcut, 0, bitmap)
    {
    }

    void Measure(float* width, float* height) { GetContentSize(width, height); }

    void DrawContent() override
    {
        location = ContentLocation();
        IconMenuItem::DrawContent();
        penAfter = Menu()->PenLocation();
        drawn = true;
    }

    BPoint location;
    BPoint penAfter;
    bool drawn = false;
};

class PlainProbe : public BMenuItem {
public:
    explicit PlainProbe(const char* label)
        : BMenuItem(label, nullptr)
    {
    }

    void Measure(float* width, float* height) { GetContentSize(width, height); }
};

class TrackedBitmap : public BBitmap {
public:
    explicit TrackedBitmap(bool* deleted)
        : BBitmap(BRect(0, 0, 15, 15), B_RGB32)
        , fDeleted(deleted)
    {
    }
    ~TrackedBitmap() override { *fDeleted = true; }

private:
    bool* fDeleted;
};

// A 16 by 16 picture of pure red.
BBitmap* RedPicture()
{
    auto* bitmap = new BBitmap(BRect(0, 0, 15, 15), B_RGB32);
    auto* bits = static_cast<uint8*>(bitmap->Bits());
    for (int32 pixel = 0; pixel < 16 * 16; pixel++) {
        uint8* bgra = bits + pixel * 4;
        bgra[0] = 0;
        bgra[1] = 0;
        bgra[2] = 255;
        bgra[3] = 255;
    }
    return bitmap;
}

// The menu font size whose labels are `height` high, or 0 when there is none.
float SizeForLabelHeight(BMenu* menu, float height)
{
    PlainProbe plain("Connect");
    menu->AddItem(&plain);
    float found = 0;
    for (float size = 4; size <= 40 && found == 0; size += 0.25f) {
        menu->SetFontSize(size);
        float width = 0;
        float measured = 0;
        plain.Measure(&width, &measured);
        if (measured == height)
            found = size;
    }
    menu->RemoveItem(&plain);
    return found;
}

} // namespace

class IconMenuItemTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void measuresBesideThePicture_data();
    void measuresBesideThePicture();
    void picturesOverOrBlendedIntoTheMenu();
    void shortcutSitsOnTheLabelsBaseline();
    void deletesItsPicture();
    void addMenuItemBuildsTargetedItems_data();
    void addMenuItemBuildsTargetedItems();

private:
    BApplication* fApplication = nullptr;
};

void IconMenuItemTest::initTestCase()
{
    fApplication = new BApplication("application/x-vnd.kit-icon-menu-item-test");
}

void IconMenuItemTest::cleanupTestCase()
{
    delete fApplication;
}

void IconMenuItemTest::measuresBesideThePicture_data()
{
    QTest::addColumn<float>("labelHeight");
    QTest::addColumn<float>("itemHeight");
    QTest::addColumn<float>("offset");
    QTest::addColumn<float>("penShift");

    // Shorter than the picture: raised to its height, the label moved down to its middle.
    QTest::newRow("12 high") << 12.0f << 16.0f << 4.0f << 2.0f;
    // Taller: the item keeps the label's height, the label moves up (ceil of -1).
    QTest::newRow("18 high") << 18.0f << 18.0f << -2.0f << -1.0f;
    QTest::newRow("as high as the picture") << 16.0f << 16.0f << 0.0f << 0.0f;
}

void IconMenuItemTest::measuresBesideThePicture()
{
    QFETCH(float, labelHeight);
    QFETCH(float, itemHeight);
    QFETCH(float, offset);
    QFETCH(float, penShift);

    auto* window = new BWindow(BRect(100, 100, 399, 299), "Menu", B_TITLED_WINDOW, 0);
    auto* menu = new BMenu("menu");
    float size = SizeForLabelHeight(menu, labelHeight);
    QVERIFY2(size > 0, "no font size gives that label height");
    menu->SetFontSize(size);

    auto* plain = new PlainProbe("Connect");
    auto* item = new ProbeItem("Connect", RedPicture());
    auto* bare = new ProbeItem("Connect", nullptr);
    menu->AddItem(plain);
    menu->AddItem(item);
    menu->AddItem(bare);

    float plainWidth = 0;
    float plainHeight = 0;
    plain->Measure(&plainWidth, &plainHeight);
    QCOMPARE(plainHeight, labelHeight);
    for (ProbeItem* probe : { item, bare }) {
        // With or without a picture, the room for one is kept.
        float width = 0;
        float height = 0;
        probe->Measure(&width, &height);
        QCOMPARE(width, plainWidth + 20);
        QCOMPARE(height, itemHeight);
        QCOMPARE(probe->LabelOffset(), offset);
    }

    // Drawn, the label starts 20 right of the picture, moved by half the offset; it hangs
    // below the pen like any label, so the pen ends one ascent lower, after the text.
    window->Lock();
    window->AddChild(menu);
    menu->ResizeToPreferred();
    window->Show();
    window->Unlock();
    QVERIFY(WaitUntilShown(window));
    QVERIFY(QTest::qWaitFor([item] { return item->drawn; }, 5000));
    font_height metrics;
    menu->GetFontHeight(&metrics);
    BPoint expected(item->location.x + 20 + menu->StringWidth("Connect"),
        item->location.y + penShift + std::ceil(metrics.ascent));
    QCOMPARE(item->penAfter, expected);
    // Without a picture the label stays where the menu put it.
    QCOMPARE(bare->penAfter.y, bare->location.y + std::ceil(metrics.ascent));

    window->Lock();
    window->Quit();
}

void IconMenuItemTest::picturesOverOrBlendedIntoTheMenu()
{
    auto* window = new BWindow(BRect(100, 100, 399, 299), "Menu", B_TITLED_WINDOW, 0);
    auto* menu = new BMenu("menu");
    auto* enabled = new ProbeItem("Connect", RedPicture());
    auto* disabled = new ProbeItem("Connect", RedPicture());
    disabled->SetEnabled(false);
    menu->AddItem(enabled);
    menu->AddItem(disabled);
    window->Lock();
    window->AddChild(menu);
    menu->ResizeToPreferred();
    window->Show();
    window->Unlock();
    QVERIFY(WaitUntilShown(window));
    QVERIFY(QTest::qWaitFor([disabled] { return disabled->drawn; }, 5000));

    QImage image = WindowGrab(window);
    auto middle = [&](ProbeItem* item) {
        BPoint where = menu->ConvertToParent(item->location) + BPoint(8, 8);
        return image.pixelColor(int(where.x), int(where.y));
    };
    QColor over = middle(enabled);
    QCOMPARE(over, QColor(255, 0, 0));
    // Blended: half way between the picture and the menu's background.
    QColor blended = middle(disabled);
    QVERIFY2(
        blended.red() > blended.green() + 40 && blended.green() > 40, qPrintable(blended.name()));

    window->Lock();
    window->Quit();
}

void IconMenuItemTest::shortcutSitsOnTheLabelsBaseline()
{
    auto* window = new BWindow(BRect(100, 100, 399, 299), "Menu", B_TITLED_WINDOW, 0);
    auto* menu = new BMenu("menu");
    // The label is shorter than the picture, so it is moved down to the picture's middle.
    auto* item = new ProbeItem("Connect", RedPicture(), 'K');
    menu->AddItem(item);
    window->Lock();
    window->AddChild(menu);
    menu->ResizeToPreferred();
    window->Show();
    window->Unlock();
    QVERIFY(WaitUntilShown(window));
    QVERIFY(QTest::qWaitFor([item] { return item->drawn; }, 5000));
    QVERIFY(item->LabelOffset() > 0);

    // Neither "Connect" nor "Ctrl+K" reaches below the baseline: their lowest inked rows
    // are the baselines.
    QImage image = WindowGrab(window);
    BRect frame = menu->ConvertToParent(item->Frame());
    float labelLeft = menu->ConvertToParent(item->location).x + 20;
    float labelRight = labelLeft + menu->StringWidth("Connect");
    auto lowestInk = [&](float left, float right) {
        int lowest = -1;
        for (int y = int(frame.top); y <= int(frame.bottom); y++) {
            for (int x = int(left); x <= int(right); x++) {
                if (image.pixelColor(x, y).lightness() < 100)
                    lowest = y;
            }
        }
        return lowest;
    };
    int label = lowestInk(labelLeft, labelRight);
    int shortcut = lowestInk(labelRight + 8, frame.right);
    QVERIFY(label >= 0 && shortcut >= 0);
    QCOMPARE(shortcut, label);

    window->Lock();
    window->Quit();
}

void IconMenuItemTest::deletesItsPicture()
{
    bool deleted = false;
    auto* item = new IconMenuItem("Trash", nullptr, 0, 0, new TrackedBitmap(&deleted));
    QVERIFY(!deleted);
    delete item;
    QVERIFY(deleted);
}

void IconMenuItemTest::addMenuItemBuildsTargetedItems_data()
{
    QTest::addColumn<bool>("withPicture");
    QTest::addColumn<char>("shortcut");
    QTest::newRow("plain, no shortcut") << false << char(0);
    QTest::newRow("with a picture and a shortcut") << true << 'K';
}

void IconMenuItemTest::addMenuItemBuildsTargetedItems()
{
    QFETCH(bool, withPicture);
    QFETCH(char, shortcut);
    auto* window = new BWindow(BRect(100, 100, 399, 299), "Menu", B_TITLED_WINDOW, 0);
    auto* handler = new BHandler("target");
    window->Lock();
    window->AddHandler(handler);
    window->Unlock();

    BMenu menu("File");
    menu.AddItem(new BMenuItem("First", nullptr));
    BBitmap* picture = withPicture ? RedPicture() : nullptr;
    MenuUtils().AddMenuItem(
        &menu, "Connect", kMsgConnect, handler, window, shortcut, B_SHIFT_KEY, picture);

    QCOMPARE(menu.CountItems(), 2);
    BMenuItem* item = menu.ItemAt(1);
    QCOMPARE(item->Label(), "Connect");
    auto* iconItem = dynamic_cast<IconMenuItem*>(item);
    QCOMPARE(iconItem != nullptr, withPicture);
    if (iconItem != nullptr)
        QCOMPARE(iconItem->Bitmap(), static_cast<const BBitmap*>(picture));
    QVERIFY(item->Message() != nullptr);
    QCOMPARE(item->Message()->what, kMsgConnect);
    BLooper* looper = nullptr;
    QCOMPARE(item->Target(&looper), handler);
    QCOMPARE(looper, static_cast<BLooper*>(window));
    uint32 modifiers = 0;
    QCOMPARE(item->Shortcut(&modifiers), shortcut);
    if (shortcut != 0)
        QCOMPARE(modifiers & B_SHIFT_KEY, uint32(B_SHIFT_KEY));

    window->Lock();
    window->RemoveHandler(handler);
    delete handler;
    window->Quit();
}

QTEST_APPLESS_MAIN(IconMenuItemTest)

#include "IconMenuItemTest.moc"
