// Reading a workbook package (.xlsx) into the in-memory model. What the
// model does not hold is kept as read, so that saving gives it back.
#pragma once

#include <memory>
#include <string>

#include "platform/xlsx/workbook_model.h"

namespace platform::xlsx {

// Fails with an automation error whose text names the file as SHOWN (1251):
// a missing file, an old binary workbook, a damaged package.
std::shared_ptr<BookModel> ReadWorkbookFile(const std::string& osPath, const std::string& shown);
std::shared_ptr<BookModel> ReadWorkbookBytes(const std::string& bytes, const std::string& shown);

}  // namespace platform::xlsx
