// Putting a rebuilt table in the place of the old one so that a run killed
// at any moment loses neither.
//
// A whole-table operation starts a swap before it builds the new table
// beside the old one: the swap file Base + ".swap" is made and held open,
// and names the new table (by what its name adds to Base). Its lock tells every other process that the
// operation is alive, so only the files of a run that is gone are ever
// touched; a pid in a name would not tell a reused pid, nor a process on
// another computer sharing the folder. Once the new table is complete, on
// the disk and closed, the swap file records the commit and the new files
// replace the old ones one at a time, each in one step (memo file first).
//
// The next open of the table, and the next whole-table operation, end a
// swap that no process holds: without its commit the new table's files go
// (the old pair was never touched); with it the replacement is finished.
// So the table's name gives the whole old pair, the whole new pair, or a
// state that the next open completes.
#pragma once

#include <memory>
#include <string>

class TDBF_Data;
class TFileHandle;

// What the commit does with the memo file.
enum class MemoSwap {
    Replace,  // the new table's memo file replaces the old one
    Keep,     // the old memo file stays with the new table file
    Drop,     // the new table has no memo file: the old one goes
};

class TableSwap {
public:
    // Starts the swap of BASE with the new table FRESH (not made yet), a
    // name that begins with BASE; MEMO is what the commit will do with the
    // memo file.
    // Raises EInOutError when a file the commit replaces cannot be replaced
    // (CheckReplaceable), the swap file cannot be made, or another process's
    // swap of the table is under way.
    TableSwap(const std::string& Base, const std::string& Fresh, MemoSwap Memo);
    TableSwap(const TableSwap&) = delete;
    TableSwap& operator=(const TableSwap&) = delete;
    // A swap not committed removes the new table's files; the swap file
    // goes either way (a commit whose replacement failed is finished by
    // the next open).
    ~TableSwap();

    // FRESH is complete and closed: flushes it, records the commit and
    // puts its files in the place of BASE's. OLD is BASE open read-only, as
    // it has been since it was read: its hold on the table file keeps every
    // other opener out until the new files are in place (its memo file is
    // closed first, to be replaced; the table file is always opened first).
    // Raises EInOutError when a file cannot be replaced or the commit cannot
    // be recorded (nothing changed then), or a replacement fails (the next
    // open finishes it).
    void Commit(TDBF_Data& Old);

private:
    std::string Base, Fresh;
    MemoSwap Memo;
    std::unique_ptr<TFileHandle> File;
    bool Committed = false;
};

// Ends the swap that a run now gone left on BASE; does nothing when there
// is none or its process is alive.
void RecoverSwap(const std::string& Base);

// Raises EInOutError, naming the file and why, when the table file, the
// memo file (unless MEMO keeps it) or the folder of BASE cannot be
// replaced or changed.
void CheckReplaceable(const std::string& Base, MemoSwap Memo);
