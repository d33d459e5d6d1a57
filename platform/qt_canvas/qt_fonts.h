// The faces the windows ask for by name, and what stands for them here:
// "Tahoma" from the file fonts-wine ships when it is there, else DejaVu
// Sans; "Times New Roman" as Liberation Serif. Needs a QGuiApplication.
#pragma once

#include <QFont>
#include <string>

namespace platform {

// The family that is used for the face Name.
QString FontFamilyFor(const std::string& Name);
// An aliased font of that face; Size in points at 96 dots per inch.
QFont MakeFont(const std::string& Name, int Size);

}  // namespace platform
