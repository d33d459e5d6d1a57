#include "platform/qt_canvas/qt_canvas.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <cstdlib>
#include <memory>

#include "platform/qt_canvas/qt_fonts.h"

namespace {

QGuiApplication& App() {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "qt_canvas_test";
    static char* argv[] = {name, nullptr};
    // Never destroyed: Qt's own thread storage is gone by the time static
    // objects are.
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    return *app;
}

uint32_t At(const QImage& image, int x, int y) {
    const QColor c = image.pixelColor(x, y);
    return static_cast<uint32_t>(c.red()) | static_cast<uint32_t>(c.green()) << 8 |
           static_cast<uint32_t>(c.blue()) << 16;
}

}  // namespace

// Edges, line ends, the opaque text background and the colour order, as
// the tree drawing's coordinates assume them.
TEST(QtCanvas, PixelsWhereTheConventionsPutThem) {
    App();
    QImage image(80, 40, QImage::Format_RGB32);
    platform::QtCanvas c(image);
    c.SetBrushColour(0xFFFFFF);
    c.FillRect(0, 0, 80, 40);

    c.SetBrushStyle(platform::BrushStyle::Clear);
    c.Rectangle(10, 4, 20, 14);
    c.SetBrushStyle(platform::BrushStyle::Solid);
    c.SetPenColour(0x000080);  // maroon: red 128
    c.MoveTo(2, 30);
    c.LineTo(8, 30);
    c.SetBrushColour(0xFFC000);
    c.TextOut(40, 2, "\xC0");  // "A" in Cyrillic on the highlight colour
    c.SetPixel(79, 39, 0x0000FF);

    struct Case {
        int x, y;
        uint32_t colour;
    } cases[] = {
        {10, 4, 0x000000},  {19, 13, 0x000000}, {19, 4, 0x000000}, {20, 14, 0xFFFFFF}, {20, 4, 0xFFFFFF},
        {15, 9, 0xFFFFFF},  {2, 30, 0x000080},  {7, 30, 0x000080}, {8, 30, 0xFFFFFF},  {40, 2, 0xFFC000},
        {79, 39, 0x0000FF}, {0, 0, 0xFFFFFF},
    };
    for (const Case& k : cases) EXPECT_EQ(At(image, k.x, k.y), k.colour) << k.x << "," << k.y;
    EXPECT_GT(c.TextHeight("T"), 8);
    EXPECT_EQ(c.TextHeight(""), 0);
    EXPECT_GT(c.TextWidth("\xC0\xC0"), c.TextWidth("\xC0"));
}

TEST(QtCanvas, FacesAndTheirStandIns) {
    App();
    EXPECT_EQ(platform::FontFamilyFor("Times New Roman"), "Liberation Serif");
    const QString tahoma = platform::FontFamilyFor("Tahoma");
    EXPECT_TRUE(tahoma == "Tahoma" || tahoma == "DejaVu Sans") << tahoma.toStdString();
    EXPECT_EQ(platform::MakeFont("Tahoma", 8).pixelSize(), 11);
    EXPECT_EQ(platform::MakeFont("Tahoma", 8).styleStrategy() & QFont::NoAntialias, QFont::NoAntialias);
}

// Rows are as high as the named face's line, whichever face stands in for
// it: Tahoma at 8 points is 11 pixels above the baseline and 2 below. The
// highlighted cell covers those 13 rows and a "T" stands on the baseline.
TEST(QtCanvas, LinesAsHighAsTheNamedFace) {
    App();
    QImage image(40, 30, QImage::Format_RGB32);
    platform::QtCanvas c(image);
    c.SetFont("Tahoma", 8);
    EXPECT_EQ(c.TextHeight("T"), 13);
    EXPECT_EQ(c.TextHeight("\xC0\xFF"), 13);
    const platform::LineCell cell = platform::LineCellFor("Tahoma", platform::MakeFont("Tahoma", 8));
    EXPECT_EQ(cell.Ascent, 11);
    EXPECT_EQ(cell.Descent, 2);

    c.SetBrushColour(0xFFFFFF);
    c.FillRect(0, 0, 40, 30);
    c.SetBrushColour(0xFFC000);
    c.TextOut(5, 4, "T");
    auto inkInRow = [&](int y) {
        for (int x = 5; x < 5 + c.TextWidth("T"); ++x)
            if (At(image, x, y) == 0x000000) return true;
        return false;
    };
    EXPECT_EQ(At(image, 5, 4 + 12), 0xFFC000u);
    EXPECT_EQ(At(image, 5, 4 + 13), 0xFFFFFFu);
    EXPECT_TRUE(inkInRow(4 + 10));
    EXPECT_FALSE(inkInRow(4 + 11));
}
