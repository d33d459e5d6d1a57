// A block of cell values: what the value of a range of several cells is,
// rows by columns, 1-based, as the automation array of the spreadsheet
// program is. Handed out and taken back inside an object variant.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/automation/automation_object.h"

namespace platform {

class VariantBlock : public AutomationObject {
public:
    VariantBlock(int32_t rows, int32_t cols);

    int32_t Rows() const { return rows_; }
    int32_t Cols() const { return cols_; }
    const Variant& At(int32_t row, int32_t col) const { return cells_[Index(row, col)]; }
    Variant& At(int32_t row, int32_t col) { return cells_[Index(row, col)]; }

    // "Item"(row, column), read and written.
    Variant Dispatch(std::string_view member, CallKind kind, std::span<const Variant> args) override;

    // The block a variant holds, or none.
    static std::shared_ptr<VariantBlock> Of(const Variant& v);

private:
    size_t Index(int32_t row, int32_t col) const;

    int32_t rows_, cols_;
    std::vector<Variant> cells_;
};

}  // namespace platform
