// The file-access layer of the dBase engine. The engine reaches its table
// and memo files only through TFileHandle objects made by NewFileHandle
// and through the class operations of TFileHandle, which both go to the
// class that FileClass names, so the whole file access can be replaced.
// Every operation reports failure through its result, with errno telling
// why; none throws.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class TFileHandle;

// A class reference of the layer: makes file objects of one class and
// carries that class's operations on files by name.
class TFileClass {
public:
    constexpr TFileClass() = default;
    virtual ~TFileClass() = default;
    virtual std::unique_ptr<TFileHandle> Make() const = 0;
    virtual bool FileExists(const std::string& name) const = 0;
    virtual bool RenameFile(const std::string& oldName, const std::string& newName) const = 0;
    virtual bool DeleteFile(const std::string& name) const = 0;
    virtual int64_t FileSizeOf(const std::string& name) const = 0;
    // Puts the closed, finished file FINISHED in the place of TARGET in one
    // step, TARGET's old content gone, FINISHED flushed to the disk first;
    // fails while a handle holds either. A missing TARGET is created.
    virtual bool ReplaceFile(const std::string& finished, const std::string& target) const = 0;
};

// Open modes.
constexpr int fmRead = 0;
constexpr int fmWrite = 1;
constexpr int fmReadWrite = 2;

class TFileHandle {
public:
    // The file-name part of the open file's path, and the path as given to
    // Open or CreateFile; both empty while no file is open.
    std::string Name;
    std::string FullName;

    TFileHandle() = default;
    TFileHandle(const TFileHandle&) = delete;
    TFileHandle& operator=(const TFileHandle&) = delete;
    virtual ~TFileHandle() = default;

    // Opens an existing file for exclusive use, closing the open one first;
    // Name and FullName are set whether or not the open succeeds.
    virtual bool Open(const std::string& name, int mode) = 0;
    virtual bool IsOpen() const = 0;
    // As Open, but creates the file or empties an existing one, for
    // reading and writing.
    virtual bool CreateFile(const std::string& name) = 0;
    // Bytes transferred at the current position (0 at the end of the
    // file), -1 on failure. A short read leaves the rest of the buffer.
    virtual int Read(void* buffer, int count) = 0;
    virtual int Write(const void* buffer, int count) = 0;
    // Writes at POS; the current position afterwards is unknown.
    virtual int WriteAt(int64_t pos, const void* buffer, int count) = 0;
    // WriteAt that tells whether all COUNT bytes went out; a short write
    // without an error of its own is a full disk and leaves errno ENOSPC.
    bool WriteAllAt(int64_t pos, const void* buffer, int count);
    // Origin 0 start, 1 current, 2 end; the new position or -1. A position
    // past the end is allowed; a write there fills the gap with zeros.
    virtual int32_t Seek(int32_t offset, int origin) = 0;
    virtual int64_t Seek64(int64_t offset, int origin) = 0;
    virtual void Close() = 0;
    virtual int64_t Size() = 0;
    // Cuts or extends the file to SIZE bytes.
    virtual bool Truncate(int64_t size) = 0;
    // Sends what was written to the disk.
    virtual bool Flush() = 0;
    // Puts the closed, finished file FINISHED in the place of the file this
    // handle has open, in one step, FINISHED flushed to the disk first. This
    // handle's lock keeps every other opener out until then; afterwards it
    // holds the old content, which no name reaches. Refused as ReplaceFile
    // is, this handle's own lock aside.
    virtual bool ReplaceOpenFile(const std::string& finished) = 0;

    // Class operations: forwarded to the class FileClass names.
    static bool FileExists(const std::string& name);
    static bool RenameFile(const std::string& oldName, const std::string& newName);
    static bool DeleteFile(const std::string& name);
    static int64_t FileSizeOf(const std::string& name);
    static bool ReplaceFile(const std::string& finished, const std::string& target);
};

// Files of the operating system. Names are code page 1251 paths with "\"
// or "/" separators, resolved without regard to letter case.
class TFile : public TFileHandle {
public:
    // The operating system's handle; -1 while no file is open.
    int Handle = -1;

    ~TFile() override;

    bool Open(const std::string& name, int mode) override;
    bool IsOpen() const override;
    bool CreateFile(const std::string& name) override;
    int Read(void* buffer, int count) override;
    int Write(const void* buffer, int count) override;
    int WriteAt(int64_t pos, const void* buffer, int count) override;
    int32_t Seek(int32_t offset, int origin) override;
    int64_t Seek64(int64_t offset, int origin) override;
    void Close() override;
    int64_t Size() override;
    bool Truncate(int64_t size) override;
    bool Flush() override;
    bool ReplaceOpenFile(const std::string& finished) override;

    // Only regular files count; a rename never replaces its target and,
    // like a delete, fails while another handle holds the file.
    static bool FileExists(const std::string& name);
    static bool RenameFile(const std::string& oldName, const std::string& newName);
    static bool DeleteFile(const std::string& name);
    // -1 when there is no such file.
    static int64_t FileSizeOf(const std::string& name);
    static bool ReplaceFile(const std::string& finished, const std::string& target);

    static const TFileClass& Class();
};

// The class the layer makes its file objects of; initially TFile.
extern const TFileClass* FileClass;

std::unique_ptr<TFileHandle> NewFileHandle();
