/*
 * Writes and reads the tree text file, routes the other save and load kinds to a TTree's format
 * handlers, and keeps the shared tree error log. WriteTextFile walks the nodes depth first with a
 * BufferClass holding each level's next child index and a vector of the matching groups.
 * ReadTextFile rebuilds the nesting from the '|' count of each marker and keeps a path string, one
 * '>' part per level, that AddNew and SetText receive. The log object is made on first use, opened
 * by its first line and reset by SetTreeErrorSink.
 */
#include "foundation/tree/tree_file.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iterator>

#include "foundation/tree/tree_store.h"
#include "platform/files/os_path.h"
#include "platform/locale/number_text.h"
#include "platform/locale/case_tables.h"
#include "platform/locale/trim_text.h"

namespace {

const char* const kLineEnd = "\r\n";

// Lines end at CR LF, LF or a lone CR.
std::vector<std::string> SplitLines(const std::string& text) {
    // A final line end adds no empty line and empty text gives none: "a\r\nb\rc\n" gives "a", "b",
    // "c", while "\n\n" gives two empty lines.
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n') continue;
        lines.push_back(text.substr(start, i - start));
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

// Called after each write, so the error names the file as soon as the stream fails.
void Check(const std::ostream& out, const std::string& FileName) {
    if (!out) throw TreeFileError("Cannot write the tree file \"" + FileName + "\"");
}

void WriteTextFile(TreeClass& Node, const std::string& FileName, bool Append) {
    const std::string osName = platform::OsPath(FileName);
    if (Append) {
        // Appending must not create a file: opening it for reading first makes a missing file an
        // error.
        std::ifstream probe(osName, std::ios::binary);
        if (!probe) throw TreeFileError("Cannot open the tree file \"" + FileName + "\" to append to it");
    }
    std::ofstream out(osName, std::ios::binary | (Append ? std::ios::app : std::ios::trunc));
    if (!out) throw TreeFileError("Cannot create the tree file \"" + FileName + "\"");

    TreeDir* top = dynamic_cast<TreeDir*>(&Node);
    out << "#File of Dir" << kLineEnd << "#  version:1.1" << kLineEnd
        << (Append ? "#  Type Save: 0 (\"add\" Save to text)" : "#  Type Save: 0 (Save to text)") << kLineEnd
        << "#  Size Date: " << (top ? top->CountAll() : 0) << kLineEnd << "#  Name Tree: " << Node.Name
        << kLineEnd;
    // An appended section carries only the header; the AUTO counter and the tree name line are
    // written just for a new file.
    if (!Append) out << kLineEnd << "AUTO " << AutoCounter << kLineEnd << "> " << Node.Name << kLineEnd;
    Check(out, FileName);
    if (!top) return;

    // Depth-first, each group before its children. Positions holds, per
    // level, the child to write next; groups the group of each level.
    BufferClass positions;
    positions.Push(0);
    std::vector<TreeDir*> groups{top};
    std::string text;
    // The bottom entry is the top group's next child, so the walk ends once it passes the last
    // one.
    while (positions.Item(0) < static_cast<int64_t>(top->Items.size())) {
        TreeDir* current = groups.back();
        TreeClass* child = current->Items[static_cast<size_t>(positions.Top())];
        const int32_t depth = static_cast<int32_t>(positions.Count() - 1);
        TreeDir* childGroup = dynamic_cast<TreeDir*>(child);
        std::string prefix(static_cast<size_t>(std::min(depth, 255)), '|');
        prefix += !child ? '#' : childGroup ? '+' : '-';
        if (child)
            child->GetText(depth, prefix, text);
        else
            text = "Null";
        out << prefix << ' ' << text << kLineEnd;
        Check(out, FileName);

        if (childGroup) {
            groups.push_back(childGroup);
            // Entering a group pushes -1 so that the increment just below makes it 0, the group's
            // first child.
            positions.Push(-1);
        }
        positions.SetTop(positions.Top() + 1);
        // Finished levels are popped and their parent advanced, the bottom level excepted. For a
        // top holding a group A with x, then a leaf b: "+ A" at [0], then [0,0] writes "|- x",
        // [0,1] pops to [1] for "- b", and [2] ends the loop; an empty group is popped as soon as
        // it is entered.
        while (positions.Count() > 1 && positions.Top() >= static_cast<int64_t>(groups.back()->Items.size())) {
            positions.Pop();
            groups.pop_back();
            positions.SetTop(positions.Top() + 1);
        }
    }
    out.close();
    Check(out, FileName);
}

void ReadTextFile(TTree& Tree, const std::string& FileName) {
    std::ifstream in(platform::OsPath(FileName), std::ios::binary);
    if (!in) throw TreeFileError("Cannot open the tree file \"" + FileName + "\"");
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw TreeFileError("Cannot read the tree file \"" + FileName + "\"");

    std::string path;               // ">n" per level below the tree
    std::vector<TreeDir*> groups;   // the group of each of those levels
    for (const std::string& line : SplitLines(content)) {
        std::string marker, text;
        const size_t blank = line.find(' ');
        // A line without a blank, or one starting with '#', is all marker, so header lines and
        // empty lines are skipped below.
        if (blank == std::string::npos || (!line.empty() && line[0] == '#')) {
            marker = platform::Trim(line);
        } else {
            marker = platform::Trim(line.substr(0, blank));
            text = platform::Trim(line.substr(blank + 1));
        }
        if (marker.empty() || marker[0] == '#') continue;

        // AUTO matches in any case of its Latin letters. The value must be the whole text: a
        // leading '+' is skipped first, since from_chars takes only '-', and empty text or
        // trailing characters throw.
        if (platform::UpperLatin(marker) == "AUTO") {
            int64_t value = 0;
            const char* b = text.data();
            const char* e = b + text.size();
            if (b != e && *b == '+') ++b;
            auto res = std::from_chars(b, e, value);
            if (b == e || res.ec != std::errc() || res.ptr != e)
                throw TreeConvertError("'" + text + "' is not a valid integer value");
            AutoCounter = value;
            continue;
        }
        if (marker == ">") {
            Tree.SetName(text);
            continue;
        }

        // A one-character marker ('+' or '-') is level 0; longer ones count their '|'. At level 0,
        // path and groups start again from the tree itself.
        const size_t depth = marker.size() > 1 ? static_cast<size_t>(std::count(marker.begin(), marker.end(), '|')) : 0;
        if (depth == 0) {
            path.clear();
            groups.clear();
        } else if (groups.size() < depth) {
            // One level down, into the last child added, which must be a group.
            TreeDir* current = groups.empty() ? &Tree : groups.back();
            // A line deeper than the levels held descends exactly one level, however many '|' it
            // has, and path gains '>' and the Count of the group it descends from.
            TreeDir* next = current->Items.empty() ? nullptr : dynamic_cast<TreeDir*>(current->Items.back());
            if (!next) throw TreeCastError();
            path += '>';
            path += std::to_string(current->Count);
            groups.push_back(next);
        } else {
            // Going back up trims one '>' part of path per level left, so path and groups keep the
            // same length.
            while (groups.size() > depth) {
                path.erase(path.rfind('>'));
                groups.pop_back();
            }
        }

        // A '+' anywhere in the marker makes a group; a null result from AddNew skips SetText.
        const bool isGroup = marker.find('+') != std::string::npos;
        if (TreeClass* added = Tree.AddNew(text, path, isGroup)) added->SetText(marker, path, text);
    }
}

const TreeFormatHandler* FormatHandlerFor(TreeClass& Node, uint8_t Kind) {
    auto* tree = dynamic_cast<TTree*>(&Node);
    // Kinds 0 and 1, any Kind past the end of the handler list, or a node that is not a TTree give
    // no handler.
    if (!tree || Kind < 2 || static_cast<size_t>(Kind - 2) >= tree->FormatHandlers.size()) return nullptr;
    return &tree->FormatHandlers[Kind - 2];
}

}  // namespace

void SaveTree(TreeClass& Node, const std::string& FileName, uint8_t Kind, bool Append) {
    if (Kind == 0) {
        WriteTextFile(Node, FileName, Append);
    } else if (const TreeFormatHandler* handler = FormatHandlerFor(Node, Kind)) {
        if (handler->Save) handler->Save(Node, FileName);
    }
}

void LoadTree(TreeClass& Node, const std::string& FileName, uint8_t Kind, bool Keep) {
    // Children are dropped before Kind is checked, so an unhandled Kind or a file that cannot be
    // opened still leaves the node empty.
    if (!Keep)
        if (auto* group = dynamic_cast<TreeDir*>(&Node)) group->ClearItems();
    if (Kind == 0) {
        auto* tree = dynamic_cast<TTree*>(&Node);
        if (!tree) throw TreeCastError();
        ReadTextFile(*tree, FileName);
    } else if (const TreeFormatHandler* handler = FormatHandlerFor(Node, Kind)) {
        if (handler->Load) handler->Load(Node, FileName);
    }
}

// ---------------------------------------------------------------------------
// Error log

namespace {

struct TreeErrorLog {
    TreeErrorSink sink;
    bool open = false;
    std::ofstream file;  // closed at the end of the program; errors there are ignored

    void Write(const std::string& line) {
        if (sink) {
            sink(line);
            return;
        }
        file << line << kLineEnd;
        // Flushing after each line puts it in the file at once and lets a write failure show on
        // the very next check.
        file.flush();
        if (!file) throw TreeFileError("Cannot write the tree error log ErrorFileLog.log");
    }
};

TreeErrorLog& ErrorLog() {
    static TreeErrorLog log;
    return log;
}

}  // namespace

void WriteTreeErrorLog(const std::string& Line) {
    TreeErrorLog& log = ErrorLog();
    if (!log.open) {
        if (!log.sink) {
            log.file.clear();
            log.file.open("ErrorFileLog.log", std::ios::binary | std::ios::app);
            if (!log.file) throw TreeFileError("Cannot open the tree error log ErrorFileLog.log");
        }
        log.Write("# open in [" + platform::TimeToText(platform::Now()) + "/" +
                  platform::DateToText(platform::Today()) + "]");
        log.open = true;
    }
    log.Write(Line);
}

void SetTreeErrorSink(TreeErrorSink Sink) {
    TreeErrorLog& log = ErrorLog();
    if (log.file.is_open()) log.file.close();
    log.open = false;
    log.sink = std::move(Sink);
}

// ---------------------------------------------------------------------------

int32_t BufferClass::Pop() {
    if (Items_.empty()) return 0;
    const int64_t top = Items_.back();
    Items_.pop_back();
    // Through uint32_t the high 32 bits are dropped: 0x100000005 pops as 5 and 0xFFFFFFFF as -1.
    return static_cast<int32_t>(static_cast<uint32_t>(top));
}

int64_t BufferClass::Item(int64_t Index) const {
    return Index >= 0 && Index < Count() ? Items_[static_cast<size_t>(Index)] : 0;
}
