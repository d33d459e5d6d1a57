#include "platform/qt_canvas/qt_fonts.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QStringList>

namespace platform {

namespace {

// Loads the Tahoma file of fonts-wine once; empty when it is not there.
QString LoadedTahoma() {
    static const QString family = [] {
        const int id = QFontDatabase::addApplicationFont("/usr/share/wine/fonts/tahoma.ttf");
        const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
        return families.isEmpty() ? QString() : families.front();
    }();
    return family;
}

}  // namespace

QString FontFamilyFor(const std::string& Name) {
    if (Name == "Tahoma") {
        const QString tahoma = LoadedTahoma();
        return tahoma.isEmpty() ? QString("DejaVu Sans") : tahoma;
    }
    if (Name == "Times New Roman") return "Liberation Serif";
    return Name.empty() ? QString("DejaVu Sans") : QString::fromStdString(Name);
}

QFont MakeFont(const std::string& Name, int Size) {
    QFont font(FontFamilyFor(Name));
    font.setPixelSize(Size > 0 ? (Size * 96 + 36) / 72 : 11);
    font.setStyleStrategy(QFont::NoAntialias);
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}

namespace {

// The line metrics a face was designed with: its ascent and descent for
// Windows (the usWinAscent and usWinDescent of its OS/2 table) in units of
// its em.
struct FaceDesign {
    const char* Name;
    int32_t UnitsPerEm;
    int32_t Ascent;
    int32_t Descent;
};

constexpr FaceDesign kFaceDesigns[] = {
    {"Tahoma", 2048, 2049, 423},
    {"Times New Roman", 2048, 1825, 443},
};

}  // namespace

LineCell LineCellFor(const std::string& Name, const QFont& Font) {
    const int32_t pixels = Font.pixelSize();
    for (const FaceDesign& f : kFaceDesigns) {
        if (Name != f.Name || pixels <= 0) continue;
        auto scaled = [&](int32_t units) { return (units * pixels + f.UnitsPerEm / 2) / f.UnitsPerEm; };
        return LineCell{scaled(f.Ascent), scaled(f.Descent)};
    }
    const QFontMetrics m(Font);
    return LineCell{m.ascent(), m.descent()};
}

}  // namespace platform
