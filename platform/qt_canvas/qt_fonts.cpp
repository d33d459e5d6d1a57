#include "platform/qt_canvas/qt_fonts.h"

#include <QFontDatabase>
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

}  // namespace platform
