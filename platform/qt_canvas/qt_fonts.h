// The faces the windows ask for by name, and what stands for them here:
// "Tahoma" from the file fonts-wine ships when it is there, else DejaVu
// Sans; "Times New Roman" as Liberation Serif. Needs a QGuiApplication.
#pragma once

#include <QFont>
#include <cstdint>
#include <string>

namespace platform {

// The family that is used for the face Name.
QString FontFamilyFor(const std::string& Name);
// An aliased font of that face; Size in points at 96 dots per inch.
QFont MakeFont(const std::string& Name, int Size);

// The cell of a text line: the baseline lies Ascent pixels below its top,
// the cell is Ascent + Descent pixels high.
struct LineCell {
    int32_t Ascent = 0;
    int32_t Descent = 0;
};
// The cell of the face Name in Font (made by MakeFont): for the faces the
// front-ends name, the Windows text metric of that face, from its design
// ascent and descent scaled to the font's pixel size and rounded, whichever
// face stands in for it; for any other face, what its font measures.
LineCell LineCellFor(const std::string& Name, const QFont& Font);

}  // namespace platform
