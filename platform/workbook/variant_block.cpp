/*
 * Keeps the block row-major in one vector and offers automation callers a single Item member: a
 * read takes row and column, a write takes row, column and the value. Every access goes through
 * Index, so an index outside 1..Rows or 1..Cols throws kBadIndex before the vector is touched.
 */
#include "platform/workbook/variant_block.h"

#include "platform/workbook/object_support.h"

namespace platform {

VariantBlock::VariantBlock(int32_t rows, int32_t cols)
    : rows_(rows), cols_(cols), cells_(static_cast<size_t>(rows) * static_cast<size_t>(cols)) {}

size_t VariantBlock::Index(int32_t row, int32_t col) const {
    if (row < 1 || row > rows_ || col < 1 || col > cols_) throw AutomationError(xlsx::kBadIndex);
    // Row-major: in a block of 3 columns, (2, 1) is (2-1)*3 + 0 = 3.
    return static_cast<size_t>(row - 1) * static_cast<size_t>(cols_) + static_cast<size_t>(col - 1);
}

Variant VariantBlock::Dispatch(std::string_view member, CallKind kind, std::span<const Variant> args) {
    using namespace xlsx;
    if (!SameMember(member, "Item")) UnknownMember(member);
    if (kind == CallKind::Put) {
        ArgCount(args, 3, 3);
        At(static_cast<int32_t>(ToInteger(args[0])), static_cast<int32_t>(ToInteger(args[1]))) = args[2];
        return Variant();
    }
    ArgCount(args, 2, 2);
    return At(static_cast<int32_t>(ToInteger(args[0])), static_cast<int32_t>(ToInteger(args[1])));
}

// Null for a variant holding no object or an object of another type.
std::shared_ptr<VariantBlock> VariantBlock::Of(const Variant& v) {
    if (v.Kind() != VarKind::Object) return nullptr;
    return std::dynamic_pointer_cast<VariantBlock>(v.ObjectValue());
}

}  // namespace platform
