// The compiler: the token list, the second pass that turns it into
// instructions in source order, block ends, and the lowering of loops to
// labels, conditions and jumps.

#include <charconv>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/compiler/func_var.h"
#include "engine/compiler/tokenizer.h"
#include "engine/errors/script_error.h"
#include "engine/values/literals.h"
#include "foundation/text/text_utils.h"
#include "platform/console/console.h"
#include "platform/locale/case_tables.h"
#include "platform/locale/cp1251_literal.h"

namespace {

using namespace platform::literals;

// ---- warnings --------------------------------------------------------------

CompilerTextSink& WarningSink() {
    // Empty until SetCompilerWarningSink stores one; while it is empty, Warn writes to standard
    // output.
    static CompilerTextSink sink;
    return sink;
}

// True until SetCompilerConsole clears it; several warnings are shown only while it is set.
bool& ConsolePresent() {
    static bool present = true;
    return present;
}

// One warning line: to the sink when one is set, otherwise converted by WinToDos and written to
// standard output in code page 866 with CR LF.
void Warn(const std::string& line) {
    if (WarningSink()) {
        WarningSink()(line);
        return;
    }
    try {
        platform::WriteStdout(WinToDos(line) + "\r\n", platform::CodePage::Cp866);
    } catch (const std::exception&) {
        // a warning that cannot be shown does not stop the compilation
    }
}

// Warning texts (code page 1251).
const char kWarnPrefix[] = ">> ERROR: ";
const std::string kCondBroken{"Цикл был оборван без окончания описания условия"_cp1251};
const std::string kLoopsOpen{"Не все циклы имеют конец описания (кол-во: "_cp1251};
const std::string kBlocksOpen{"Некоторые блоки были описаны без определения их конца"_cp1251};
const std::string kBlocksAuto{"Автоматическое описание конца всех блоков (кол-во вставок: "_cp1251};
const std::string kStrayEnd{"Конец блока без его начала"_cp1251};
const std::string kNoLabelName{" без имени метки в конце текста"_cp1251};

// Error texts (code page 1251).
const char kCompileError[] = "compilings Error";
const std::string kBlocksTooDeep{"Слишком глубокое вложение блоков (больше 512)"_cp1251};
const std::string kPoolFull{"Слишком много констант в скрипте (больше 65536)"_cp1251};
const std::string kHeadersTooDeep{"Слишком глубокое вложение заголовков циклов"_cp1251};

// OpenBlock raises at the 513th open block.
constexpr std::size_t kMaxBlockDepth = 512;
// Pool indexes are 16 bits, so 65536 entries is the most Intern can hand out.
constexpr std::size_t kMaxPoolEntries = 65536;
// Loop headers compile their pieces as scripts of their own; a header inside
// a header nests that compilation.
constexpr int kMaxHeaderNesting = 64;
// The number of Splice calls under way in the process; each piece compilation raises it for the
// time of CFuncVar::Create and lowers it again, whether or not that fails.
int g_headerNesting = 0;

// ---- the token list ------------------------------------------------------

enum class EntryKind { Word, Char };

// A word from NextToken, or an operator character that ended one.
struct Entry {
    EntryKind kind;
    std::string text;
};

// The UTF-8 byte-order mark that some editors put before a text.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Splits the source once, before the second pass. The tokenizer works on 1-based positions: 1 is
// the first byte, and 4 the first byte after the three-byte mark.
std::vector<Entry> BuildEntries(const std::string& source) {
    std::vector<Entry> entries;
    // A mark at the start would be read as the start of the first word.
    std::size_t position = source.starts_with(kByteOrderMark) ? kByteOrderMark.size() + 1 : 1;
    while (position <= source.size()) {
        const std::size_t before = position;
        std::string token = NextToken(source, position, false);
        if (!token.empty()) entries.push_back({EntryKind::Word, std::move(token)});
        // NextTokenEnd holds the character that stopped the token; only characters IsOperatorChar
        // accepts become entries.
        if (NextTokenEnd != 0 && IsOperatorChar(NextTokenEnd))
            entries.push_back({EntryKind::Char, std::string(1, NextTokenEnd)});
        // If NextToken did not advance, one byte is skipped so the loop always ends.
        if (position <= before) position = before + 1;  // never stands still
    }
    return entries;
}

int Classify(const std::string& text) { return ClassifyLiteral(text, true, true); }

// An integer literal beyond 64 bits would read as 0: it is a Float, as
// the same digits with a point are.
std::string IntegerConstant(std::string text) {
    // std::from_chars takes no leading plus sign, so the sign is stripped for the range test only
    // and the emitted text keeps it. "99999999999999999999" is out of range and becomes
    // "99999999999999999999.0".
    const std::string_view digits = !text.empty() && text[0] == '+' ? std::string_view(text).substr(1) : text;
    int64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error == std::errc::result_out_of_range) text += ".0";
    return text;
}

// ---- the second pass -----------------------------------------------------

enum class LoopKind { Guard, While, Until, Do, Repeat, KeyEach, Each, For, IFor };

// One open loop: the label its jumps target, and the block depth at which its body ends.
struct LoopRecord {
    std::string label;       // the hidden name
    std::size_t position;    // code position of the label
    // -1 marks the guard and do/repeat loops, which CloseLoops ends by their trailing condition
    // instead of by depth.
    int depth;               // block depth of the body; -1 for none
    LoopKind kind;
    std::string variable;    // V of the headers
};

// How the word being processed came about.
enum class WordKind {
    Source,  // a word of the source
    Brace,   // "{" or "}" turned into "begin" or "end"
    Close,   // ")" or "]", which compiles to the closing instruction
};

// What a compilation produces; moved into the script when it succeeds.
struct CompiledParts {
    std::vector<Instruction> Code;
    std::vector<CodeLabel> Labels;
    std::vector<std::string> Pool;
};

// Turns the entry list into instructions in one pass with the cursor i_. ProcessWord and
// ProcessChar each advance i_, and loop headers jump it forward; open blocks and loops are kept on
// stacks that statement ends and block ends close.
class Compiler {
public:
    Compiler(CompiledParts& script, std::vector<Entry> entries)
        : f_(script), e_(std::move(entries)) {}

    void Run();

private:
    // entries
    bool IsChar(std::size_t j, char c) const {
        return j < e_.size() && e_[j].kind == EntryKind::Char && e_[j].text[0] == c;
    }
    bool IsWord(std::size_t j, std::string_view w) const {
        return j < e_.size() && e_[j].kind == EntryKind::Word && e_[j].text == w;
    }
    std::string TextAt(std::size_t j) const { return j < e_.size() ? e_[j].text : std::string(); }

    // emission
    uint16_t Intern(const std::string& text);
    // Operandless instructions carry index 0, the absent-operand entry.
    void Emit(uint16_t opcode) { f_.Code.push_back({0, opcode}); }
    void Emit(uint16_t opcode, const std::string& operand) {
        f_.Code.push_back({Intern(operand), opcode});
    }
    void EmitEnd() { Emit(OpStatementEnd); }
    // The label points at the statement end emitted with it, so a jump always lands on an
    // instruction.
    void PlaceLabel(const std::string& name) {
        f_.Labels.push_back({name, static_cast<uint32_t>(f_.Code.size())});
        EmitEnd();
    }
    // The position the next instruction will get, as pool text for a block end.
    std::string Here() const { return std::to_string(f_.Code.size()); }

    // second pass
    void ProcessWord(const std::string& word, WordKind kind);
    void ProcessChar(char c);
    bool Assemble(bool atSourceWord);
    void Keyword(const std::string& lower);
    void OpenBlock();
    void CloseBlock();

    // loops
    std::string HiddenName(const char* kind) {
        // Names start with byte 0x0F and carry the counter, so each loop in one compilation gets
        // its own name; WhileLike also reads the kind word back.
        return std::string("\x0F") + kind + std::to_string(hiddenCounter_++);
    }
    void WhileLike(bool until);
    void DoLike(bool repeat);
    void CloseLoops();
    void EachHeader();
    void ForHeader();
    std::string Collect(std::size_t& j, std::string_view stops, char* stoppedAt);
    void Splice(const std::string& pieceText);
    void EmitTail(const LoopRecord& record);

    CompiledParts& f_;
    std::vector<Entry> e_;
    std::size_t i_ = 0;  // the entry being processed
    std::unordered_map<std::string, uint16_t> poolIndex_;
    int64_t statementCounter_ = 0;
    // Operator characters gathered until Assemble emits them as one operator.
    std::string pending_;
    // Code positions of the open begins, innermost last, patched when their block closes.
    std::vector<std::size_t> blocks_;
    // The guard that Run pushes stays at the bottom, so back() is always valid.
    std::vector<LoopRecord> loops_;
    uint64_t hiddenCounter_ = 0;
    // Set from a while/until until the do/repeat or statement end that finishes its condition.
    bool conditionFlag_ = false;
};

// Identical texts share one entry: interning "x" twice returns the same index, and only new texts
// are appended.
uint16_t Compiler::Intern(const std::string& text) {
    auto found = poolIndex_.find(text);
    if (found != poolIndex_.end()) return found->second;
    if (f_.Pool.size() >= kMaxPoolEntries) RaiseScriptError(kPoolFull);
    const auto index = static_cast<uint16_t>(f_.Pool.size());
    f_.Pool.push_back(text);
    poolIndex_.emplace(text, index);
    return index;
}

void Compiler::Run() {
    f_.Code.clear();
    f_.Labels.clear();
    // Entry 0 is the absent operand, as LoadFromBytes requires.
    f_.Pool.assign(1, kAbsentOperand);
    poolIndex_.clear();
    poolIndex_.emplace(kAbsentOperand, 0);
    // A guard record with depth -1 and kind Guard, which CloseLoops never closes.
    loops_.push_back({HiddenName(""), 0, -1, LoopKind::Guard, std::string()});

    while (i_ < e_.size()) {
        const Entry& entry = e_[i_];
        if (entry.kind == EntryKind::Word) {
            ProcessWord(entry.text, WordKind::Source);
        } else {
            ProcessChar(entry.text[0]);
        }
    }
    // An operator left at the end of the source is still emitted.
    Assemble(false);

    const bool console = CompilerConsole();
    if (conditionFlag_ && console) Warn(std::string(kWarnPrefix) + kCondBroken);
    // Open loops are reported even without a console; they are left without their jump back.
    if (loops_.size() > 1)
        Warn(std::string(kWarnPrefix) + kLoopsOpen + std::to_string(loops_.size() - 1) + ")");
    if (!blocks_.empty() && console) {
        Warn(std::string(kWarnPrefix) + kBlocksOpen);
        Warn(std::string(">> ") + kBlocksAuto + std::to_string(blocks_.size()) + ")");
    }
    while (!blocks_.empty()) CloseBlock();
    Emit(OpHalt);
}

// Characters collect in pending_, so '<' followed by '=' makes the operator "<="; the rules below
// decide when the gathered text must be emitted first.
void Compiler::ProcessChar(char c) {
    // A ';' never joins an earlier operator.
    if (c == ';' && !pending_.empty()) Assemble(false);
    if (c == '(') Assemble(false);
    if (c == ')' || c == ']') {
        ProcessWord(std::string(1, c), WordKind::Close);
        return;
    }
    if (c == '{' || c == '}') {
        ProcessWord(c == '{' ? "begin" : "end", WordKind::Brace);
        return;
    }
    if (!pending_.empty()) {
        // Emit first when the pending text holds '=' and C is not '=', when it is an opening
        // bracket or a comma, or when C is '[' after anything but ':', so that ":[" stays one
        // operator.
        const bool trigger =
            (pending_.find('=') != std::string::npos && c != '=') || pending_ == "(" ||
            pending_ == "[" || pending_ == ":[" || pending_ == "," ||
            (pending_ != ":" && c == '[');
        if (trigger) Assemble(false);
    }
    pending_ += c;
    ++i_;
    // A following '-' starts an operator of its own: in "a:=-b" this gives ":=" and then "-".
    if (IsChar(i_, '-')) Assemble(false);
}

// Emits the pending operator; true when it took the current entry as a
// member name (the caller then goes on after it).
bool Compiler::Assemble(bool atSourceWord) {
    if (pending_.empty()) return false;
    const std::string op = std::move(pending_);
    pending_.clear();
    if (op == ";") {
        ++statementCounter_;
        Emit(OpStatementEnd, std::to_string(statementCounter_));
        CloseLoops();
        return false;
    }
    if (op == ".") {
        if (atSourceWord) {
            Emit(OpMember, e_[i_].text);
            return true;
        }
        // A '.' that is not followed by a source word emits a member with the empty name.
        Emit(OpMember, std::string());
        return false;
    }
    const int opcode = OpcodeOfOperator(op);
    if (opcode >= 0) Emit(static_cast<uint16_t>(opcode));
    return false;
}

void Compiler::ProcessWord(const std::string& word, WordKind kind) {
    // When Assemble used this word as the member name, the word is consumed here.
    if (!pending_.empty() && Assemble(kind == WordKind::Source)) {
        ++i_;
        return;
    }
    if (kind == WordKind::Close) {
        Emit(OpClose);
        ++i_;
        return;
    }
    const int cls = Classify(word);
    if (cls == kLiteralInt) {
        std::string text = word;
        // Joins a following '+', '-' or '.' and the word after it for as long as the result
        // classifies as a Float; the first join that does not stops the loop and leaves those
        // entries for later.
        while (i_ + 2 < e_.size() && e_[i_ + 1].kind == EntryKind::Char &&
               (e_[i_ + 1].text == "+" || e_[i_ + 1].text == "-" || e_[i_ + 1].text == ".") &&
               e_[i_ + 2].kind == EntryKind::Word) {
            std::string joined = text + e_[i_ + 1].text + e_[i_ + 2].text;
            if (Classify(joined) != kLiteralFloat) break;
            text = std::move(joined);
            i_ += 2;
        }
        // Still an Int: IntegerConstant may turn an out-of-range value into Float text.
        Emit(OpConstant, Classify(text) == kLiteralInt ? IntegerConstant(std::move(text)) : text);
        ++i_;
        return;
    }
    if (cls == kLiteralFloat || cls == kLiteralBool) {
        Emit(OpConstant, word);
        ++i_;
        return;
    }
    // A text in matching quotes is emitted with its quotes.
    if (word.size() >= 1 && (word.front() == '"' || word.front() == '\'') &&
        word.back() == word.front()) {
        Emit(OpString, word);
        ++i_;
        return;
    }
    // Keywords match in any Latin case; a variable keeps its source spelling.
    Keyword(platform::LowerLatin(word));
}

// A word that is no literal: a keyword, or else a variable name.
void Compiler::Keyword(const std::string& lower) {
    // Both take the next entry's text as the name, whatever its kind; at the end of the source the
    // word is dropped.
    if (lower == "label" || lower == "goto") {
        if (i_ + 1 >= e_.size()) {
            if (CompilerConsole()) Warn(std::string(kWarnPrefix) + "\"" + lower + "\"" + kNoLabelName);
            ++i_;
            return;
        }
        if (lower == "label")
            PlaceLabel(e_[i_ + 1].text);
        else
            Emit(OpGoto, e_[i_ + 1].text);
        i_ += 2;
        return;
    }
    if (lower == "begin") {
        OpenBlock();
    } else if (lower == "end") {
        if (blocks_.empty()) {
            if (CompilerConsole()) Warn(std::string(kWarnPrefix) + kStrayEnd);
        } else {
            // A block end may finish the loop whose body it was.
            CloseBlock();
            CloseLoops();
        }
    } else if (lower == "if") {
        Emit(OpIf);
    } else if (lower == "then") {
        Emit(OpThen);
    } else if (lower == "else") {
        Emit(OpElse);
    } else if (lower == "elsif") {
        // elsif compiles as else followed by if.
        Emit(OpElse);
        Emit(OpIf);
    } else if (lower == "halt") {
        Emit(OpHalt);
    } else if (lower == "while" || lower == "until") {
        WhileLike(lower == "until");
    } else if (lower == "do" || lower == "repeat") {
        DoLike(lower == "repeat");
    } else if (lower == "each") {
        EachHeader();
        return;  // the header moved past its entries
    } else if (lower == "for") {
        ForHeader();
        return;
    } else {
        Emit(OpVariable, e_[i_].text);
    }
    ++i_;
}

void Compiler::OpenBlock() {
    if (blocks_.size() >= kMaxBlockDepth) RaiseScriptError(kBlocksTooDeep);
    blocks_.push_back(f_.Code.size());
    Emit(OpBegin);
}

// Points the innermost open block's begin at the block end emitted here.
void Compiler::CloseBlock() {
    const std::size_t begin = blocks_.back();
    blocks_.pop_back();
    // A begin at 5 closed when 12 instructions exist gets the operand text "12", the position of
    // the OpEnd emitted next.
    f_.Code[begin].Operand = Intern(Here());
    Emit(OpEnd);
}

// ---- loops ---------------------------------------------------------------

void Compiler::WhileLike(bool until) {
    // A while/until directly under an open do/repeat is that loop's trailing condition and places
    // no label. Otherwise it starts a loop whose label is checked again on each pass, with a body
    // depth one above now: the block that DoLike opens.
    const char* waitingFor = until ? "repeat" : "do";
    if (loops_.back().label.find(waitingFor) == std::string::npos) {
        const std::string name = HiddenName(until ? "until" : "while");
        loops_.push_back({name, f_.Code.size(), static_cast<int>(blocks_.size()) + 1,
                          until ? LoopKind::Until : LoopKind::While, std::string()});
        PlaceLabel(name);
    }
    Emit(OpIf);
    conditionFlag_ = true;
    if (until) {
        // until X compiles as if not( X, closed by the OpClose that repeat or the statement end
        // adds.
        Emit(OpNot);
        Emit(OpParen);
    }
}

void Compiler::DoLike(bool repeat) {
    // After a while/until condition this ends the condition with then and opens the body block;
    // otherwise it starts a do/repeat loop whose condition comes after the body.
    if (conditionFlag_) {
        if (repeat) Emit(OpClose);
        Emit(OpThen);
        OpenBlock();
    } else {
        const std::string name = HiddenName(repeat ? "repeat" : "do");
        loops_.push_back({name, f_.Code.size(), -1, repeat ? LoopKind::Repeat : LoopKind::Do,
                          std::string()});
        PlaceLabel(name);
    }
    conditionFlag_ = false;
}

// Closes at most the innermost loop, after a statement end or a block end.
void Compiler::CloseLoops() {
    const LoopRecord& top = loops_.back();
    // The loop ends once the block count is back to its body depth: after one statement, or after
    // the braced block that forms the body. In while c do { a; b; } the ';' after a still has one
    // more block open, and only '}' closes the loop.
    if (top.depth >= 0 && static_cast<std::size_t>(top.depth) == blocks_.size()) {
        switch (top.kind) {
            case LoopKind::While:
            case LoopKind::Until: {
                // A while loop jumps back to its label; then the then-block opened by DoLike is
                // closed.
                Emit(OpGoto, top.label);
                loops_.pop_back();
                EmitEnd();
                CloseBlock();
                EmitEnd();
                break;
            }
            case LoopKind::KeyEach:
            case LoopKind::Each:
            case LoopKind::For:
            case LoopKind::IFor: {
                const LoopRecord record = top;
                EmitTail(record);
                loops_.pop_back();
                break;
            }
            default:
                break;
        }
        return;
    }
    // A do/repeat closes at the statement end of its trailing condition: do a; while c; jumps back
    // while c holds, and repeat a; until c; jumps back while c does not.
    if ((top.kind == LoopKind::Do || top.kind == LoopKind::Repeat) && conditionFlag_) {
        if (top.kind == LoopKind::Repeat) Emit(OpClose);
        Emit(OpThen);
        Emit(OpGoto, top.label);
        EmitEnd();
        loops_.pop_back();
        conditionFlag_ = false;
    }
}

// Collects the entries from J up to a stop character at parenthesis depth 0
// as a text (a blank after every word) and moves J past the stop.
std::string Compiler::Collect(std::size_t& j, std::string_view stops, char* stoppedAt) {
    std::string text;
    int depth = 0;
    if (stoppedAt) *stoppedAt = 0;
    for (; j < e_.size(); ++j) {
        const Entry& entry = e_[j];
        if (entry.kind == EntryKind::Word) {
            text += entry.text;
            // The blank keeps neighbouring words apart when the text is tokenized again.
            text += ' ';
            continue;
        }
        const char c = entry.text[0];
        if (depth == 0 && stops.find(c) != std::string_view::npos) {
            if (stoppedAt) *stoppedAt = c;
            ++j;
            return text;
        }
        if (c == '(') ++depth;
        if (c == ')') --depth;
        text += c;
    }
    return text;
}

// Compiles a header piece as a script of its own and appends its code
// without the final HALT, its operands moved into this script's pool.
void Compiler::Splice(const std::string& pieceText) {
    // Each level recurses through Create into a new Compiler; the nesting count bounds that
    // recursion at 64 levels.
    if (g_headerNesting >= kMaxHeaderNesting) RaiseScriptError(kHeadersTooDeep);
    ++g_headerNesting;
    std::unique_ptr<CFuncVar> piece;
    try {
        piece = CFuncVar::Create(std::string(), pieceText);
    } catch (...) {
        --g_headerNesting;
        throw;
    }
    --g_headerNesting;
    const std::size_t offset = f_.Code.size();
    // Create's code ends with the HALT that Run emits, which is left out.
    const std::size_t count = piece->Code.empty() ? 0 : piece->Code.size() - 1;
    for (std::size_t k = 0; k < count; ++k) {
        const Instruction& in = piece->Code[k];
        std::string text = piece->Pool[in.Operand];
        // Begin operands are positions, so they move by the offset: a piece's "4" spliced at 30
        // becomes "34". Other operands are interned again by text into this pool.
        if (in.Opcode == OpBegin) text = std::to_string(std::stoull(text) + offset);
        f_.Code.push_back({Intern(text), in.Opcode});
    }
}

void Compiler::EachHeader() {
    std::size_t j = i_ + 1;
    if (IsChar(j, '(')) ++j;
    const std::string name = HiddenName("keyEach");
    const std::string v = TextAt(j++);
    std::string k = name + "K";
    if (IsChar(j, ',')) {
        ++j;
        k = TextAt(j++);
    }
    ++j;  // "in"
    const std::string e = Collect(j, ")", nullptr);
    i_ = j;

    const std::string o = name + "O";
    const std::string idx = name + "I";
    // Comma-joined calls run left to right, so the instructions appear in the order written.
    Emit(OpVariable, o), Emit(OpAssign), Splice(e), EmitEnd();
    Emit(OpVariable, name), Emit(OpAssign), Emit(OpVariable, o), Emit(OpMember, "Keys"), EmitEnd();
    Emit(OpVariable, idx), Emit(OpAssign), Emit(OpConstant, "0"), EmitEnd();
    const std::size_t at = f_.Code.size();
    PlaceLabel(name);
    Emit(OpVariable, k), Emit(OpAssign), Emit(OpVariable, name), Emit(OpIndex),
        Emit(OpVariable, idx), Emit(OpClose), EmitEnd();
    Emit(OpVariable, v), Emit(OpAssign), Emit(OpVariable, o), Emit(OpIndex), Emit(OpVariable, k),
        Emit(OpClose), EmitEnd();
    // The body depth is the current block count: the loop ends after the next statement or block.
    loops_.push_back({name, at, static_cast<int>(blocks_.size()), LoopKind::KeyEach, v});
}

void Compiler::ForHeader() {
    // Three forms, told apart by shape. V in E and V, K in E walk E with First, Element and
    // Position; V = A, B[, S] counts; anything else walks E with no variable.
    std::size_t j = i_ + 1;
    if (IsChar(j, '(')) ++j;

    // The word "in" matches in lower case only.
    if (IsWord(j + 1, "in") || IsWord(j + 3, "in")) {
        const bool withKey = !IsWord(j + 1, "in");
        const std::string name = HiddenName("each");
        const std::string v = TextAt(j);
        const std::string k = withKey ? TextAt(j + 2) : std::string();
        j += withKey ? 4 : 2;
        const std::string e = Collect(j, ")", nullptr);
        i_ = j;
        Emit(OpVariable, name), Emit(OpAssign), Splice(e), EmitEnd();
        Emit(OpVariable, name), Emit(OpFirst), EmitEnd();
        const std::size_t at = f_.Code.size();
        PlaceLabel(name);
        Emit(OpVariable, v), Emit(OpAssign), Emit(OpVariable, name), Emit(OpMember, "Element"),
            EmitEnd();
        if (withKey)
            Emit(OpVariable, k), Emit(OpAssign), Emit(OpVariable, name),
                Emit(OpMember, "Position"), EmitEnd();
        loops_.push_back({name, at, static_cast<int>(blocks_.size()), LoopKind::Each, v});
        return;
    }

    if (IsChar(j + 1, '=')) {
        const std::string name = HiddenName("for");
        const std::string v = TextAt(j);
        j += 2;
        const std::string a = Collect(j, ",", nullptr);
        char stop = 0;
        const std::string b = Collect(j, ",)", &stop);
        const bool withStep = stop == ',';
        const std::string s = withStep ? Collect(j, ")", nullptr) : std::string();
        i_ = j;
        const std::string hb = name + "B";
        const std::string hs = name + "S";
        Emit(OpVariable, name), Emit(OpAssign), Splice(a), EmitEnd();
        Emit(OpVariable, hb), Emit(OpAssign), Splice(b), EmitEnd();
        Emit(OpVariable, hs), Emit(OpAssign);
        if (withStep)
            Splice(s);
        else
            Emit(OpConstant, "1");
        EmitEnd();
        // if H > HB then HS = - HS: a start above the bound counts down, so for (i = 5, 1) gives
        // 5, 4, 3, 2, 1.
        Emit(OpIf), Emit(OpVariable, name), Emit(OpGreater), Emit(OpVariable, hb), Emit(OpThen),
            Emit(OpVariable, hs), Emit(OpAssign), Emit(OpSub), Emit(OpVariable, hs), EmitEnd();
        const std::size_t at = f_.Code.size();
        PlaceLabel(name);
        Emit(OpVariable, v), Emit(OpAssign), Emit(OpVariable, name), EmitEnd();
        loops_.push_back({name, at, static_cast<int>(blocks_.size()), LoopKind::For, v});
        return;
    }

    const std::string name = HiddenName("Ifor");
    const std::string e = Collect(j, ")", nullptr);
    i_ = j;
    Emit(OpVariable, name), Emit(OpAssign), Splice(e), EmitEnd();
    Emit(OpVariable, name), Emit(OpFirst), EmitEnd();
    const std::size_t at = f_.Code.size();
    PlaceLabel(name);
    loops_.push_back({name, at, static_cast<int>(blocks_.size()), LoopKind::IFor, std::string()});
}

// The instructions after a loop's body that step it and jump back to its label.
void Compiler::EmitTail(const LoopRecord& r) {
    const std::string& h = r.label;
    switch (r.kind) {
        case LoopKind::KeyEach: {
            const std::string idx = h + "I";
            Emit(OpVariable, idx), Emit(OpAddAssign), Emit(OpConstant, "1"), EmitEnd();
            // Jumps back while I < H.Size; afterwards H and V are set to 0.
            Emit(OpIf), Emit(OpVariable, idx), Emit(OpLess), Emit(OpVariable, h),
                Emit(OpMember, "Size"), Emit(OpThen), Emit(OpGoto, h), EmitEnd();
            Emit(OpVariable, h), Emit(OpAssign), Emit(OpConstant, "0"), EmitEnd();
            Emit(OpVariable, r.variable), Emit(OpAssign), Emit(OpConstant, "0"), EmitEnd();
            break;
        }
        case LoopKind::Each:
        case LoopKind::IFor: {
            Emit(OpVariable, h), Emit(OpNext), EmitEnd();
            // After Next, jumps back to the label while EOF is false.
            Emit(OpIf), Emit(OpNot), Emit(OpVariable, h), Emit(OpMember, "EOF"), Emit(OpThen),
                Emit(OpGoto, h), EmitEnd();
            Emit(OpVariable, h), Emit(OpAssign), Emit(OpConstant, "0"), EmitEnd();
            break;
        }
        case LoopKind::For: {
            const std::string hb = h + "B";
            const std::string hs = h + "S";
            Emit(OpVariable, h), Emit(OpAddAssign), Emit(OpVariable, hs), EmitEnd();
            // The step's sign picks the test: with step 3 from 1 to 10 the values are 1, 4, 7 and
            // 10, and then 13 fails H <= HB.
            Emit(OpIf), Emit(OpVariable, hs), Emit(OpLess), Emit(OpConstant, "0"), Emit(OpThen);
            const std::size_t begin = f_.Code.size();
            Emit(OpBegin);
            Emit(OpIf), Emit(OpVariable, h), Emit(OpGreaterEqual), Emit(OpVariable, hb),
                Emit(OpThen), Emit(OpGoto, h), EmitEnd();
            // The inner block is already complete, so its begin is patched here directly instead
            // of through blocks_.
            f_.Code[begin].Operand = Intern(Here());
            Emit(OpEnd);
            Emit(OpElse), Emit(OpIf), Emit(OpVariable, h), Emit(OpLessEqual), Emit(OpVariable, hb),
                Emit(OpThen), Emit(OpGoto, h), EmitEnd();
            break;
        }
        default:
            break;
    }
}

}  // namespace

void SetCompilerWarningSink(CompilerTextSink sink) { WarningSink() = std::move(sink); }
// Read through CompilerConsole, which gates the condition, open-block, stray-end and label-name
// warnings.
void SetCompilerConsole(bool present) { ConsolePresent() = present; }
bool CompilerConsole() { return ConsolePresent(); }

// Compiles into local parts and moves them in only after Run returns, so a failed compilation
// leaves Code, Labels and Pool unchanged.
void CFuncVar::Compile(const std::string& source) {
    CompiledParts result;
    Compiler compiler(result, BuildEntries(source));
    compiler.Run();
    Code = std::move(result.Code);
    Labels = std::move(result.Labels);
    Pool = std::move(result.Pool);
    Tables.reset();
}

// Any exception from compiling, of any type, is raised again as a script error carrying
// CurrentErrorMessage() and kCompileError.
std::unique_ptr<CFuncVar> CFuncVar::Create(const std::string& name, const std::string& source) {
    auto script = std::make_unique<CFuncVar>(name);
    try {
        script->Compile(source);
    } catch (...) {
        RaiseScriptError(CurrentErrorMessage(), kCompileError);
    }
    return script;
}
