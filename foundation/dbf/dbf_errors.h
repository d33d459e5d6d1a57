// Errors the dBase engine raises: values it cannot convert, and input and
// output failures of its journal, memo file and whole-table operations.
// Everything else below the script objects reports by status.
#pragma once

#include <stdexcept>
#include <string>

class EConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class EInOutError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
