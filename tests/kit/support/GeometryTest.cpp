/*
 * Tests BRect and BPoint under an inclusive-edge rule: the right and bottom coordinates belong to
 * the rectangle, so widths run edge to edge and touching edges overlap. Data-driven slots carry
 * rectangles and points through QTest columns, which is why both types are declared metatypes and
 * BRect gets a toString for failure messages. Later slots cover in-place versus copying
 * transforms, point clamping and rgb_color equality.
 */
#include <GraphicsDefs.h>
#include <Point.h>
#include <Rect.h>

#include <QtTest>

Q_DECLARE_METATYPE(BRect)
Q_DECLARE_METATYPE(BPoint)

// QtTest prints rectangles that differ through this.
char* toString(const BRect& rect);
// QtTest takes ownership of the returned string, which QTest::toString allocates.
char* toString(const BRect& rect)
{
    return QTest::toString(QStringLiteral("BRect(%1, %2, %3, %4)")
                               .arg(rect.left)
                               .arg(rect.top)
                               .arg(rect.right)
                               .arg(rect.bottom));
}

class GeometryTest final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void measuresEdgeToEdge_data()
    {
        QTest::addColumn<BRect>("rect");
        QTest::addColumn<float>("width");
        QTest::addColumn<int>("integerWidth");
        QTest::addColumn<bool>("valid");
        // Width is right minus left, so columns 0 to 9 give 9 even though they cover ten pixels.
        QTest::newRow("ten pixels") << BRect(0, 0, 9, 4) << 9.0f << 9 << true;
        QTest::newRow("one pixel") << BRect(5, 5, 5, 5) << 0.0f << 0 << true;
        // IntegerWidth rounds up: 2.25 becomes 3.
        QTest::newRow("fraction rounds up") << BRect(0, 0, 2.25f, 1) << 2.25f << 3 << true;
        // A default rectangle measures -1 wide and is invalid.
        QTest::newRow("default is invalid") << BRect() << -1.0f << -1 << false;
        // Top below bottom makes it invalid even though its width is still positive.
        QTest::newRow("upside down") << BRect(0, 5, 10, 4) << 10.0f << 10 << false;
    }

    void measuresEdgeToEdge()
    {
        QFETCH(BRect, rect);
        QFETCH(float, width);
        QFETCH(int, integerWidth);
        QFETCH(bool, valid);
        QCOMPARE(rect.Width(), width);
        QCOMPARE(rect.IntegerWidth(), integerWidth);
        QCOMPARE(rect.IsValid(), valid);
        // Height follows the same rule on the other axis.
        const BRect turned(rect.top, rect.left, rect.bottom, rect.right);
        QCOMPARE(turned.Height(), width);
        QCOMPARE(turned.IntegerHeight(), integerWidth);
    }

    void containsItsEdges_data()
    {
        QTest::addColumn<BPoint>("point");
        QTest::addColumn<bool>("inside");
        QTest::newRow("left top corner") << BPoint(10, 20) << true;
        // The right and bottom edges at 19 and 29 are inside; half a pixel beyond is not.
        QTest::newRow("right bottom corner") << BPoint(19, 29) << true;
        QTest::newRow("middle") << BPoint(15, 25) << true;
        QTest::newRow("just right") << BPoint(19.5f, 25) << false;
        QTest::newRow("just above") << BPoint(15, 19.5f) << false;
        QTest::newRow("just left") << BPoint(9.5f, 25) << false;
        QTest::newRow("just below") << BPoint(15, 29.5f) << false;
    }

    void containsItsEdges()
    {
        QFETCH(BPoint, point);
        QFETCH(bool, inside);
        const BRect rect(10, 20, 19, 29);
        QCOMPARE(rect.Contains(point), inside);
        // A zero-size rectangle at the point follows the same rule as the point itself.
        QCOMPARE(rect.Contains(BRect(point, point)), inside);
    }

    void intersectsAndCombines_data()
    {
        QTest::addColumn<BRect>("other");
        QTest::addColumn<bool>("intersects");
        QTest::addColumn<BRect>("intersection");
        QTest::addColumn<BRect>("combined");
        const BRect base(0, 0, 9, 9);
        QTest::newRow("overlap") << BRect(5, 5, 14, 14) << true << BRect(5, 5, 9, 9)
                                 << BRect(0, 0, 14, 14);
        // Both rectangles include column 9, so they overlap in a one-pixel-wide strip.
        QTest::newRow("shared edge")
            << BRect(9, 0, 20, 9) << true << BRect(9, 0, 9, 9) << BRect(0, 0, 20, 9);
        QTest::newRow("shared corner")
            << BRect(9, 9, 12, 12) << true << BRect(9, 9, 9, 9) << BRect(0, 0, 12, 12);
        // Starting at 10 leaves no shared column; the intersection comes out with left past right,
        // so it is invalid.
        QTest::newRow("adjacent, apart")
            << BRect(10, 0, 20, 9) << false << BRect(10, 0, 9, 9) << BRect(0, 0, 20, 9);
        QTest::newRow("inside") << BRect(2, 3, 4, 5) << true << BRect(2, 3, 4, 5) << base;
        // An invalid rectangle leaves the union as the base.
        QTest::newRow("invalid other") << BRect(5, 5, 4, 4) << false << BRect(5, 5, 4, 4) << base;
    }

    void intersectsAndCombines()
    {
        QFETCH(BRect, other);
        QFETCH(bool, intersects);
        QFETCH(BRect, intersection);
        QFETCH(BRect, combined);
        const BRect base(0, 0, 9, 9);
        QCOMPARE(base.Intersects(other), intersects);
        QCOMPARE(other.Intersects(base), intersects);
        QCOMPARE(base & other, intersection);
        QCOMPARE((base & other).IsValid(), intersects);
        QCOMPARE(base | other, combined);
    }

    void insetsAndMoves()
    {
        BRect rect(10, 10, 29, 19);
        rect.InsetBy(2, 3);
        // Insetting moves each side inward: left and right by 2, top and bottom by 3.
        QCOMPARE(rect, BRect(12, 13, 27, 16));
        rect.InsetBy(BPoint(-2, -3));
        QCOMPARE(rect, BRect(10, 10, 29, 19));
        rect.OffsetBy(5, -5);
        QCOMPARE(rect, BRect(15, 5, 34, 14));
        rect.OffsetTo(B_ORIGIN);
        QCOMPARE(rect, BRect(0, 0, 19, 9));
        QCOMPARE(rect.OffsetToCopy(100, 200), BRect(100, 200, 119, 209));
        QCOMPARE(rect.InsetByCopy(1, 1), BRect(1, 1, 18, 8));
        QCOMPARE(rect.OffsetByCopy(BPoint(1, 2)), BRect(1, 2, 20, 11));
        // The Copy forms return new rectangles and leave this one as it was.
        QCOMPARE(rect, BRect(0, 0, 19, 9));
        // The Self forms return the rectangle itself, so calls chain: the offset gives 1,1,20,10,
        // then the inset gives 2,2,19,9.
        QCOMPARE(rect.OffsetBySelf(1, 1).InsetBySelf(1, 1), BRect(2, 2, 19, 9));
        QCOMPARE(rect.LeftBottom(), BPoint(2, 9));
        QCOMPARE(rect.RightTop(), BPoint(19, 2));
        rect.SetRightBottom(BPoint(40, 50));
        QCOMPARE(rect, BRect(BPoint(2, 2), BPoint(40, 50)));
    }

    void pointArithmeticAndConstraint()
    {
        BPoint point(3, 4);
        point += BPoint(1, 1);
        QCOMPARE(point, BPoint(4, 5));
        QCOMPARE(point - BPoint(4, 5), B_ORIGIN);
        QCOMPARE(-point + point, B_ORIGIN);
        point.ConstrainTo(BRect(0, 0, 3, 9));
        // ConstrainTo clamps each coordinate separately: x 4 becomes 3, y 5 stays.
        QCOMPARE(point, BPoint(3, 5));
        point.Set(-7, 20);
        point.ConstrainTo(BRect(0, 0, 3, 9));
        QCOMPARE(point, BPoint(0, 9));
    }

    void colorsCompareAllChannels()
    {
        rgb_color color = { 216, 216, 216, 255 };
        rgb_color other = color;
        QVERIFY(color == other);
        other.alpha = 0;
        QVERIFY(color != other);
        // set_to without alpha brings alpha back to 255, so the colours compare equal again.
        other.set_to(216, 216, 216);
        QVERIFY(color == other);
        QVERIFY(B_TRANSPARENT_32_BIT != other);
    }
};

QTEST_APPLESS_MAIN(GeometryTest)
#include "GeometryTest.moc"
