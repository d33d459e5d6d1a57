// The tree text file ("#File of Dir"), the tree error log and the small
// integer stack the writer walks with.
//
// File layout, lines ended by CR LF, names written as they are (not
// escaped) in the code page of the tree:
//   #File of Dir / #  version:1.1 / #  Type Save: 0 (Save to text) /
//   #  Size Date: <nodes below> / #  Name Tree: <name> / (empty) /
//   AUTO <counter> / > <name> / node lines
// A node line is one "|" per level below the saved node, "+" (group), "-"
// (leaf) or "#" (empty slot), a blank and the node's text.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

class TreeClass;

// The tree text file cannot be created, opened, read or written.
class TreeFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A number in the tree text file that is not one.
class TreeConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Kind 0 is the text file; 1 does nothing; 2 and up call the pair Kind - 2
// of a TTree's FormatHandlers. Append adds a section to an existing file.
void SaveTree(TreeClass& Node, const std::string& FileName, uint8_t Kind, bool Append);
// Unless Keep, first drops Node's children (without destroying them). Kind 0
// needs a TTree and adds the file's nodes to it; a line that descends below
// a leaf throws TreeCastError, a bad AUTO value TreeConvertError. The nodes
// read before an error stay.
void LoadTree(TreeClass& Node, const std::string& FileName, uint8_t Kind, bool Keep);

// Appends a line to the tree error log. The first line of a run opens the
// log and is preceded by "# open in [h:nn:ss/dd.mm.yyyy]". Throws when the
// log cannot be opened or written.
void WriteTreeErrorLog(const std::string& Line);

// Where the log's lines go (each without its line end). An empty sink means
// "ErrorFileLog.log" in the current folder. Setting a sink closes the file
// and makes the next line open the log anew.
using TreeErrorSink = std::function<void(const std::string& Line)>;
void SetTreeErrorSink(TreeErrorSink Sink);

// Stack of signed 64-bit integers.
class BufferClass {
public:
    void Push(int64_t Value) { Items_.push_back(Value); }
    // The top's low 32 bits as a signed number; 0 and no change when empty.
    int32_t Pop();
    int64_t Top() const { return Items_.empty() ? 0 : Items_.back(); }
    void SetTop(int64_t Value) {
        if (!Items_.empty()) Items_.back() = Value;
    }
    // Counted from the bottom; 0 when Index is not below the count.
    int64_t Item(int64_t Index) const;
    int64_t Count() const { return static_cast<int64_t>(Items_.size()); }

private:
    std::vector<int64_t> Items_;
};
